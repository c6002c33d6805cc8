#pragma once

#include <QStringList>

#include <cstdio>

// "Telvarin --uebersicht AUFZEICHNUNG [--datenbank DATEI.dbc ...]": what a recording holds,
// one line per bus and identifier, on `out`, without a window or a display.
namespace OverviewCommandLine {

// True when the program was started for the overview (its first argument is the option).
bool Requested(int argc, char** argv);
// How it is called and what it does, German.
QString Usage();
// `arguments` as QCoreApplication::arguments() gives them. Returns the exit code: 0 done,
// 1 a file could not be read or the table not written, 2 wrong arguments; the reason goes
// to `err` in German, and after the table one line with the frames, the duration and the
// busiest second.
int Run(const QStringList& arguments, std::FILE* out, std::FILE* err);

} // namespace OverviewCommandLine
