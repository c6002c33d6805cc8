#pragma once

#include "traces/CanRecorder.h"

#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QWidget;
class TCanDriver;
class TConnection;
class TPrompts;
class TTraceReader;
struct TReplayProgress;

// Asks for a recording to read (any trace format) and opens it. Null when the user
// cancelled, or when it cannot be read, after an error box. `lastFile` is proposed and
// keeps the choice.
std::unique_ptr<TTraceReader> AskForRecording(TPrompts& prompts, QWidget* window, const QString& title, QString& lastFile);

// "Aufzeichnung abspielen..." and "Aufzeichnen...": the file dialogs, starting and
// stopping, and what the user is told. The recording itself is TCanRecorder's, written as
// the driver's reception tap on its reading thread; the replay is the connection's.
class TRecordingCommands : public QObject {
    Q_OBJECT
public:
    // `recordAction` shows by its check mark whether a recording runs.
    TRecordingCommands(QWidget* window, TPrompts& prompts, TConnection& connection, TCanDriver& driver, QAction* recordAction);
    ~TRecordingCommands() override;

    // Connects a recording in place of an adapter; it plays through the same reception.
    // Null when it does not play.
    std::shared_ptr<TReplayProgress> Replay();
    // Starts a recording, or stops the one that runs.
    void ToggleRecording();
    void Stop();
    bool Recording() const { return Running; }
    // The file recorded or replayed last.
    const QString& LastFileName() const { return LastFile; }

signals:
    void LogLine(const QString& text);

private:
    void Failed(const QString& errorText);
    // Back from the reading thread; false when it was not recording.
    bool Detach();

    QWidget* Window;
    TPrompts& Prompts;
    TConnection& Connection;
    TCanDriver& Driver;
    QAction* RecordAction;
    TCanRecorder Recorder;
    bool Running = false;   // the recorder is the driver's tap
    QString LastFile;   // recorded or replayed, offered by the next dialog; not stored
};
