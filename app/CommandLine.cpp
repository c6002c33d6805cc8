/*
 * Chooses the program's mode from raw C strings, which needs no Qt application object, and answers
 * the help and wrong-argument cases itself. The signal, conversion and overview modules each
 * decide whether the call is theirs and supply their own part of the usage text.
 */
#include "app/CommandLine.h"

#include "app/CommandLineOutput.h"
#include "app/ConvertCommandLine.h"
#include "app/OverviewCommandLine.h"
#include "app/SignalCommandLine.h"

#include <QStringList>
#include <cstring>

namespace CommandLine {

namespace {

bool IsHelp(const char* argument)
{
    return std::strcmp(argument, "--hilfe") == 0 || std::strcmp(argument, "--help") == 0;
}

} // namespace

TMode ModeOf(int argc, char** argv)
{
    // The first entry is the program's own name, so fewer than two means no argument was given.
    if (argc < 2)
        return TMode::Window;
    if (IsHelp(argv[1]))
        return TMode::Help;
    // The first module to claim the call gets it. What none claims ends as Wrong, so a mistyped
    // option gives an error and not the window.
    if (SignalCommandLine::Requested(argc, argv))
        return TMode::Signals;
    if (ConvertCommandLine::Requested(argc, argv))
        return TMode::Convert;
    if (OverviewCommandLine::Requested(argc, argv))
        return TMode::Overview;
    return TMode::Wrong;
}

QString Usage()
{
    // A new mode adds its own usage here, in the order of ModeOf.
    return QStringList({QStringLiteral("Aufruf: Telvarin\n"
                                       "Startet das Programm mit seinem Fenster; ohne weitere Argumente."),
                        QStringLiteral("Aufruf: Telvarin --hilfe (oder --help)\n"
                                       "Zeigt diese Hilfe."),
                        SignalCommandLine::Usage(),
                        ConvertCommandLine::Usage(),
                        OverviewCommandLine::Usage(),
                        QStringLiteral("Rückgabewert der Aufrufe ohne Fenster: 0 erledigt, 1 eine Datei kann nicht "
                                       "gelesen oder geschrieben werden, 2 falsche Argumente.")})
        .join(QLatin1String("\n\n"));
}

int Help(std::FILE* out)
{
    SayLine(out, Usage());
    return 0;
}

int WrongArgument(const char* argument, std::FILE* err)
{
    // The argument arrives in the system's local encoding. Its line feed and the one SayLine adds
    // leave a blank line before the usage.
    SayLine(err, QStringLiteral("Unbekanntes Argument „%1“.\n").arg(QString::fromLocal8Bit(argument)));
    SayLine(err, Usage());
    return 2;
}

} // namespace CommandLine
