#pragma once

#include <QStringList>

#include <cstdio>

// "Telvarin --signale DATENBANK.dbc [MEHR.dbc ...] AUFZEICHNUNG": decodes a recording with
// the databases and writes the signal table to `out`, without a window or a display.
namespace SignalCommandLine {

// True when the program was started for the signal table (its first argument is the option).
bool Requested(int argc, char** argv);
// How it is called and what it does, German.
QString Usage();
// `arguments` as QCoreApplication::arguments() gives them. Returns the exit code: 0 done,
// 1 a file could not be read or the table not written, 2 wrong arguments; the reason goes
// to `err` in German.
int Run(const QStringList& arguments, std::FILE* out, std::FILE* err);

} // namespace SignalCommandLine
