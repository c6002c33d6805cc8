/*
 * Runs the dialogs for replaying and recording, and couples the recorder to the driver. Running is
 * true exactly while the recorder is set as the driver's reception tap; Detach ends both together.
 * A recording ends through Stop, through Failed when writing breaks off, or in the destructor, and
 * each detaches the tap before anything else is done with the recorder's file.
 */
#include "app/RecordingCommands.h"

#include "app/Connection.h"
#include "traces/ReplayDevice.h"
#include "bus/CanDriver.h"
#include "traces/TraceFormat.h"
#include "ui/Prompts.h"

#include <QAction>

std::unique_ptr<TTraceReader> AskForRecording(TPrompts& prompts, QWidget* window, const QString& title, QString& lastFile)
{
    // The choice is kept even if opening then fails, so the next dialog starts from the same file.
    const QString fileName = prompts.OpenFileName(window, {title, QStringLiteral("log"), lastFile, TraceOpenFilter()});
    if (fileName.isEmpty())
        return nullptr;
    lastFile = fileName;
    QString error;
    std::unique_ptr<TTraceReader> reader = OpenTrace(fileName, error);
    if (!reader)
        prompts.ErrorBox(window, error);
    return reader;
}

TRecordingCommands::TRecordingCommands(QWidget* window, TPrompts& prompts, TConnection& connection, TCanDriver& driver,
                                       QAction* recordAction)
    : Window(window)
    , Prompts(prompts)
    , Connection(connection)
    , Driver(driver)
    , RecordAction(recordAction)
{
    connect(&Recorder, &TCanRecorder::Failed, this, &TRecordingCommands::Failed);
}

TRecordingCommands::~TRecordingCommands()
{
    // Disconnected first, so that a write failing in Stop cannot call Failed on an object being
    // destroyed. The tap goes next, before the recorder it points to is stopped.
    Recorder.disconnect(this);
    Detach();
    Recorder.Stop();
}

bool TRecordingCommands::Detach()
{
    if (!Running)
        return false;
    Driver.SetReceptionTap(nullptr);
    Running = false;
    return true;
}

std::shared_ptr<TReplayProgress> TRecordingCommands::Replay()
{
    // Tested in this order, no dialog appears while connected. The opened reader serves as a check
    // that the file can be read and is gone after this condition; the connection gets the file's
    // name.
    if (Connection.Connected() || !AskForRecording(Prompts, Window, QStringLiteral("Aufzeichnung abspielen"), LastFile))
        return nullptr;
    auto progress = std::make_shared<TReplayProgress>();
    if (Connection.Replay(LastFile, {false, 0, progress}) != TConnection::TConnectResult::Connected)
        return nullptr;
    return progress;
}

void TRecordingCommands::ToggleRecording()
{
    if (Running) {
        Stop();
        return;
    }
    QString chosenFilter;
    QString fileName = Prompts.SaveFileName(
        Window, {QStringLiteral("Aufzeichnen"), QStringLiteral("log"), LastFile,
                 TraceSaveFilter(true) + QStringLiteral("Alle Dateien (*.*)|*.*"), &chosenFilter});
    if (!fileName.isEmpty()) {
        // Neither a recordable extension nor filter: a candump log, as the name is.
        const TTraceFormatInfo* format = ChosenTraceFormat(fileName, chosenFilter, true);
        LastFile = fileName;
        // The tap is set after Start has succeeded, so frames reach a recorder that has its file.
        if (Recorder.Start(fileName, format ? format->Format : TTraceFormat::Candump)) {
            Driver.SetReceptionTap(&Recorder);
            Running = true;
            emit LogLine(QStringLiteral("Aufzeichnung in \"%1\" gestartet").arg(fileName));
        } else {
            Prompts.ErrorBox(Window, QStringLiteral("Die Aufzeichnung \"%1\" kann nicht angelegt werden: %2")
                                         .arg(fileName, Recorder.ErrorText()));
        }
    }
    // Set on every way through the dialog: a cancelled choice or a failed start takes off the
    // check mark that the click may have put there.
    RecordAction->setChecked(Running);
}

void TRecordingCommands::Stop()
{
    // Without a running recording there is nothing to stop or report, so a second call does no
    // harm.
    if (!Detach())
        return;
    const QString fileName = Recorder.FileName();
    // Detach came before, so the driver hands no further frame to the recorder while it closes the
    // file.
    const int64_t count = Recorder.Stop();
    RecordAction->setChecked(false);
    // A failed last write is reported by Failed.
    if (Recorder.ErrorText().isEmpty())
        emit LogLine(QStringLiteral("Aufzeichnung in \"%1\" beendet: %2 Nachrichten geschrieben").arg(fileName).arg(count));
}

void TRecordingCommands::Failed(const QString& errorText)
{
    // The result is ignored on purpose: when the last write fails inside Stop, the tap is already
    // gone, yet the user must still be told.
    Detach();
    RecordAction->setChecked(false);
    const QString fileName = Recorder.FileName();
    emit LogLine(QStringLiteral("Aufzeichnung in \"%1\" abgebrochen: %2 Nachrichten geschrieben")
                     .arg(fileName).arg(Recorder.FrameCount()));
    Prompts.ErrorBox(Window, QStringLiteral("Die Aufzeichnung \"%1\" kann nicht geschrieben werden: %2\r\n"
                                            "Die Aufzeichnung wurde beendet; was bis dahin geschrieben war, bleibt in der Datei.")
                                 .arg(fileName, errorText));
}
