/*
 * Copies a recording frame by frame from a reader to a writer chosen by the output's extension.
 * The arguments and the output format are checked before a file is opened, and the result counts
 * only once Commit succeeds. An early return drops the unfinished output.
 */
#include "app/ConvertCommandLine.h"

#include "app/CommandLineInput.h"
#include "app/CommandLineOutput.h"
#include "traces/TraceFormat.h"
#include "traces/TraceSave.h"

#include <cstring>

namespace ConvertCommandLine {

namespace {

constexpr char Option[] = "--konvertieren";

QString WritableExtensions()
{
    QStringList extensions;
    // Formats that can only be read have no MakeWriter and are left out of the list.
    for (const TTraceFormatInfo& info : TraceFormats())
        if (info.MakeWriter)
            extensions << QStringLiteral(".%1 (%2)").arg(QLatin1String(info.Extension), QLatin1String(info.Name));
    return extensions.join(QLatin1String(", "));
}

int WrongArguments(std::FILE* err, const QString& reason)
{
    // Without a reason the usage stands alone.
    if (!reason.isEmpty())
        SayLine(err, reason);
    SayLine(err, Usage());
    return 2;
}

} // namespace

QString Usage()
{
    return QStringLiteral("Aufruf: Telvarin --konvertieren EINGABE AUSGABE\n"
                          "Wandelt eine Aufzeichnung (%1) in das Format, das die Endung der Ausgabe nennt: %2.")
        .arg(ReadableTraceNames(), WritableExtensions());
}

bool Requested(int argc, char** argv)
{
    return argc > 1 && std::strcmp(argv[1], Option) == 0;
}

int Run(const QStringList& arguments, std::FILE* err)
{
    // Drops the program name and the option, so that a proper call leaves exactly the input and
    // the output.
    const QStringList files = arguments.mid(2);
    // A name starting with two dashes is taken for a misplaced option, not for a file.
    if (files.size() != 2 || files[0].startsWith(QLatin1String("--")) || files[1].startsWith(QLatin1String("--")))
        return WrongArguments(err, {});
    const QString& input = files[0];
    const QString& output = files[1];
    const TTraceFormatInfo* format = WritableTraceFormat(output);
    if (!format)
        return WrongArguments(err, QStringLiteral("Die Endung von \"%1\" nennt kein Format, das geschrieben werden kann.").arg(output));

    QString error;
    const std::unique_ptr<TTraceReader> reader = OpenTrace(input, error);
    if (!reader) {
        SayLine(err, error);
        return 1;
    }
    TTraceSave save(output, *format);
    bool written = save.Open();
    TCanMsg frame;
    int64_t timeUs;
    // Stops at the end of the input, at a reading error or at a failed write; the checks below
    // tell these apart. If opening failed, no frame is read.
    while (written && reader->Next(frame, timeUs))
        written = save.Write(frame);
    // Must come before Commit: otherwise a recording that broke off in the middle would be saved
    // as if it were complete.
    if (!reader->ErrorText().isEmpty()) {
        SayLine(err, reader->ErrorText());   // the output is dropped unfinished with `save`
        return 1;
    }
    // Covers a failed open, a failed write and a failed commit, since `written` carries the first
    // two here.
    if (!written || !save.Commit()) {
        SayLine(err, SaveErrorMessage(output, save.ErrorText()));
        return 1;
    }
    // Skipped places are reported but do not change the exit code.
    SaySkipped(err, *reader);
    return 0;
}

} // namespace ConvertCommandLine
