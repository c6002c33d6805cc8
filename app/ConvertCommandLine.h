#pragma once

#include <QStringList>

#include <cstdio>

// "Telvarin --konvertieren EINGABE AUSGABE": converts a recording of any format into the
// format the output's extension names, without a window or a display.
namespace ConvertCommandLine {

// True when the program was started to convert (its first argument is the option).
bool Requested(int argc, char** argv);
// How it is called and what it does, German.
QString Usage();
// `arguments` as QCoreApplication::arguments() gives them. Returns the exit code: 0 done,
// 1 the input could not be read or the output not written (an existing output stays as it
// was), 2 wrong arguments; what the user is told goes to `err` in German.
int Run(const QStringList& arguments, std::FILE* err);

} // namespace ConvertCommandLine
