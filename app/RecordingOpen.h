#pragma once

#include "traces/ReplayDevice.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QWidget;
class TConnection;
class TPrompts;
class TTraceReader;

// "Aufzeichnung öffnen...": reads a recording at once, as fast as the windows take it, in
// place of an adapter, so that its frames take the road of received ones into every
// receiving window. The status bar shows how far it has come; "Abbrechen" (or Esc) ends it
// and keeps what the windows got.
class TRecordingOpen : public QObject {
    Q_OBJECT
public:
    // What memory allows: the bytes the windows may still take, and what they keep of a frame.
    struct TMemory {
        std::function<int64_t()> Available;
        std::function<int64_t()> PerFrame;
    };

    // The progress panel goes into `bar`, hidden until a recording is read.
    TRecordingOpen(QWidget* window, QStatusBar& bar, TPrompts& prompts, TConnection& connection, TMemory memory);

    void Open();
    void Cancel();
    bool Reading() const { return Progress != nullptr; }
    // The windows got `count` frames of it.
    void Delivered(int count);
    // Ends the progress once everything read was delivered, or the recording was closed.
    void Check();

    QProgressBar* Bar;
    QLabel* CountLabel;
    QPushButton* CancelButton;
    QAction* CancelAction;   // Esc, enabled while reading
    TMemory Memory;          // tests give their own

private:
    // False when the user would rather not open it; `keepFrom` the byte before which frames
    // are passed over so that the newest fit.
    bool FitIntoMemory(TTraceReader& reader, int64_t& keepFrom);
    void ShowProgress();

    QWidget* Window;
    TPrompts& Prompts;
    TConnection& Connection;
    QWidget* Panel;
    std::shared_ptr<TReplayProgress> Progress;   // while reading
    int64_t Received = 0;
    QString LastFile;
};

// The bytes the system can still give (MemAvailable of /proc/meminfo), less what the rest
// of the program may need; 0 when unknown.
int64_t AvailableMemory();
// The frames of a recording: counted when it is short, else as its first frames foretell.
int64_t EstimatedFrames(TTraceReader& reader);
