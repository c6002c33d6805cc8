/*
 * Turns a command line into a printed table of one recording. Run sorts the arguments into
 * databases and recordings, opens the input, lets TTraceOverview read the frames and writes the
 * table to `out`. Reasons, summary and the note on skipped input go to `err`, so `out` carries
 * nothing but the table.
 */
#include "app/OverviewCommandLine.h"

#include "app/CommandLineInput.h"
#include "app/CommandLineOutput.h"
#include "app/TraceOverview.h"
#include "core/FileSave.h"
#include "databases/SignalDatabase.h"
#include "traces/TraceFormat.h"

#include <cerrno>
#include <cstring>

namespace OverviewCommandLine {

namespace {

constexpr char Option[] = "--uebersicht";
const QString DatabaseOption = QStringLiteral("--datenbank");

} // namespace

bool Requested(int argc, char** argv)
{
    // argc is tested first because argv[1] may not exist. The match is exact and for the first
    // argument alone.
    return argc > 1 && std::strcmp(argv[1], Option) == 0;
}

QString Usage()
{
    return QStringLiteral("Aufruf: Telvarin --uebersicht AUFZEICHNUNG [--datenbank DATEI.dbc ...]\n"
                          "Schreibt eine Übersicht der Aufzeichnung (%1) auf die Standardausgabe: je Bus und ID "
                          "Anzahl, Länge und Abstände in ms, die Namen der Nachrichten aus den Datenbanken.")
        .arg(ReadableTraceNames());
}

int Run(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    QStringList databases;
    QStringList recordings;
    bool wrong = false;
    for (qsizetype i = 2; i < arguments.size() && !wrong; ++i) {
        // A database option takes the next argument with it, so "--datenbank a.dbc x.log" gives
        // one database and one recording. With nothing or another option after it, it falls to the
        // next branch and counts as wrong.
        if (arguments[i] == DatabaseOption && i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--")))
            databases << arguments[++i];
        else if (arguments[i].startsWith(QLatin1String("--")))
            wrong = true;
        else
            recordings << arguments[i];
    }
    if (wrong || recordings.size() != 1) {
        SayLine(err, Usage());
        return 2;
    }
    TSignalDatabase database;
    const std::unique_ptr<TTraceReader> reader = OpenCommandLineInput(databases, recordings.first(), database, err);
    if (!reader)
        return 1;
    TTraceOverview overview;
    if (!overview.Read(*reader)) {
        SayLine(err, reader->ErrorText());
        return 1;
    }
    const std::string table = overview.Table(database);
    // Cleared so that a value left by an earlier call cannot be reported as the reason.
    errno = 0;
    // The stream may buffer, so a full disk can show up at the flush although fwrite took every
    // byte.
    if (std::fwrite(table.data(), 1, table.size(), out) != table.size() || std::fflush(out) != 0) {
        SayLine(err, QStringLiteral("Die Übersicht kann nicht ausgegeben werden: %1").arg(FileErrorText(errno, TFileAccess::Write)));
        return 1;
    }
    SayLine(err, overview.Summary());
    SaySkipped(err, *reader);
    return 0;
}

} // namespace OverviewCommandLine
