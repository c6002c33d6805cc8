/*
 * Opens what a mode without a window reads, the signal databases first and then the recording, and
 * prints the reader's notes on skipped content.
 */
#include "app/CommandLineInput.h"

#include "app/CommandLineOutput.h"
#include "databases/SignalDatabase.h"
#include "traces/TraceFormat.h"

std::unique_ptr<TTraceReader> OpenCommandLineInput(const QStringList& databases, const QString& recording,
                                                   TSignalDatabase& database, std::FILE* err)
{
    for (const QString& path : databases) {
        QString error;
        QStringList notes;
        // The first unreadable file ends the loading. Databases added before it stay in
        // `database`, so a null answer means its content is incomplete.
        if (!database.AddFile(path, error, notes)) {
            SayLine(err, error);
            return nullptr;
        }
    }
    QString error;
    std::unique_ptr<TTraceReader> reader = OpenTrace(recording, error);
    // The reason is already printed when null is returned; the caller need only end with its error
    // code.
    if (!reader)
        SayLine(err, error);
    return reader;
}

void SaySkipped(std::FILE* err, const TTraceReader& reader)
{
    if (!reader.FirstMalformedNote().isEmpty())
        SayLine(err, reader.FirstMalformedNote());
    for (const QString& note : reader.CountNotes())
        SayLine(err, note);
}
