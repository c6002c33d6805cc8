#pragma once

#include <QString>

#include <cstdio>

// What the program was started for, told by its first argument before any application
// object exists, so that the modes without a window need no display.
namespace CommandLine {

enum class TMode {
    Window,    // no argument: the program with its window
    Help,      // "--hilfe" or "--help"
    Signals,   // "--signale" (SignalCommandLine)
    Convert,   // "--konvertieren" (ConvertCommandLine)
    Overview,  // "--uebersicht" (OverviewCommandLine)
    Wrong,     // anything else
};

TMode ModeOf(int argc, char** argv);
// The usage of every mode, German: each mode's own text, one after the other.
QString Usage();
// "--hilfe": the usage on `out`, exit code 0.
int Help(std::FILE* out);
// An argument no mode takes: says which, then the usage, on `err`; exit code 2.
int WrongArgument(const char* argument, std::FILE* err);

} // namespace CommandLine
