/*
 * Leads the user through one signal export: a check for loaded databases, the choice of recording
 * and table file, then decoding into that file. Cancelling either dialog ends it silently, while a
 * failure is shown in a box. The last choices are remembered as long as the object lives.
 */
#include "app/SignalExportCommand.h"

#include "app/RecordingCommands.h"
#include "core/FileSave.h"
#include "databases/SignalDatabase.h"
#include "app/SignalExport.h"
#include "traces/TraceFormat.h"
#include "ui/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

TSignalExportCommand::TSignalExportCommand(QWidget* window, TPrompts& prompts, const TSignalDatabase& databases)
    : QObject(window)
    , Window(window)
    , Prompts(prompts)
    , Databases(databases)
{
}

void TSignalExportCommand::Run()
{
    // Without a database every table would be empty; a greyed item would not say why.
    if (Databases.IsEmpty()) {
        Prompts.InfoBox(Window, QStringLiteral("Es ist keine Datenbank geladen. Laden Sie zuerst eine DBC-Datenbank "
                                               "(Datei › Datenbank laden...)."));
        return;
    }
    const std::unique_ptr<TTraceReader> reader =
        AskForRecording(Prompts, Window, QStringLiteral("Signale exportieren: Aufzeichnung"), LastRecording);
    if (!reader)
        return;
    const QFileInfo recordingFile(LastRecording);
    // The first proposal lies beside the recording: "fahrt.1.asc" gives "fahrt.1_Signale.csv", as
    // only the last suffix is cut. Later the last table is offered instead.
    const QString proposed = LastTable.isEmpty()
        ? recordingFile.dir().filePath(recordingFile.completeBaseName() + QStringLiteral("_Signale.csv"))
        : LastTable;
    const QString table = Prompts.SaveFileName(
        Window, {QStringLiteral("Signale exportieren"), QStringLiteral("csv"), proposed,
                 QStringLiteral("Signaltabelle (*.csv)|*.csv|Alle Dateien (*.*)|*.*")});
    if (table.isEmpty())
        return;
    // Remembered before saving, so a failed attempt is offered again too.
    LastTable = table;
    TFileSave file(table);
    // Built anew for each run, because it holds pointers into the databases, which may have
    // changed since the last one.
    TSignalExport signalExport(Databases);
    // The order matters: Commit is reached only when the file opened and the whole table was
    // written.
    const bool saved = file.Open()
        && signalExport.Write(*reader, [&file](const char* data, size_t size) { return file.Write(data, qint64(size)); })
        && file.Commit();
    if (!saved)
        Prompts.ErrorBox(Window, reader->ErrorText().isEmpty() ? SaveErrorMessage(table, file.ErrorText()) : reader->ErrorText());
}
