/*
 * Runs the signal export from the command line: checks the arguments, opens databases and
 * recording, and streams the table through TSignalExport to the output. Errors go to a separate
 * stream, so the table stays free of messages. The exit code tells wrong usage from a failed run.
 */
#include "app/SignalCommandLine.h"

#include "app/CommandLineInput.h"
#include "app/CommandLineOutput.h"
#include "core/FileSave.h"
#include "databases/SignalDatabase.h"
#include "app/SignalExport.h"
#include "traces/TraceFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace SignalCommandLine {

namespace {

constexpr char Option[] = "--signale";

} // namespace

bool Requested(int argc, char** argv)
{
    return argc > 1 && std::strcmp(argv[1], Option) == 0;
}

QString Usage()
{
    return QStringLiteral("Aufruf: Telvarin --signale DATENBANK.dbc [MEHR.dbc ...] AUFZEICHNUNG\n"
                          "Dekodiert die Signale einer Aufzeichnung (%1) mit den "
                          "Datenbanken und schreibt sie als Tabelle mit Semikolons auf die Standardausgabe.")
        .arg(ReadableTraceNames());
}

int Run(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    // Skips the program name and the option; at least one database and the recording must remain.
    const QStringList files = arguments.mid(2);
    const bool wrong = files.size() < 2 || std::any_of(files.begin(), files.end(), [](const QString& file) {
                           return file.startsWith(QLatin1String("--"));
                       });
    if (wrong) {
        SayLine(err, Usage());
        return 2;
    }
    TSignalDatabase database;
    // The last file is the recording, all before it are databases.
    const std::unique_ptr<TTraceReader> reader = OpenCommandLineInput(files.first(files.size() - 1), files.last(), database, err);
    if (!reader)
        return 1;
    int writeError = 0;
    TSignalExport table(database);
    const bool written = table.Write(*reader, [&](const char* data, size_t size) {
        // Cleared first so that a short write that sets no errno is not explained by an older
        // error.
        errno = 0;
        if (std::fwrite(data, 1, size, out) == size)
            return true;
        writeError = errno;
        return false;
    });
    // fwrite may only have filled the stream's buffer; a full disk can first show up here.
    if (written && std::fflush(out) != 0)
        writeError = errno;
    if (written && writeError == 0)
        return 0;
    // A reading error also ends the export, so the reader's text goes before the write error.
    SayLine(err, !reader->ErrorText().isEmpty()
                 ? reader->ErrorText()
                 : QStringLiteral("Die Tabelle kann nicht ausgegeben werden: %1").arg(FileErrorText(writeError, TFileAccess::Write)));
    return 1;
}

} // namespace SignalCommandLine
