#pragma once

#include "core/CanMessage.h"

#include <QFile>
#include <QObject>
#include <QTimer>
#include <vector>

// Live recording: appends every received frame to a candump log as it arrives. Lines
// are gathered in a fixed buffer that is written when full and at least every second,
// so memory stays the same however long it runs and the file is readable all along.
// Not a whole-file save: what was written before a failure stays in the file, up to its
// last whole line.
class TCanRecorder : public QObject {
    Q_OBJECT
public:
    TCanRecorder();
    ~TCanRecorder() override;

    // Creates (or replaces) the file; false gives ErrorText.
    bool Start(const QString& fileName);
    // One call per received batch.
    void Record(const TCanMsg* frames, int count)
    {
        if (File.isOpen())
            Append(frames, count);
    }
    // Writes what is buffered and closes the file; the number of frames in the file.
    int64_t Stop();

    bool IsRecording() const { return File.isOpen(); }
    QString FileName() const { return File.fileName(); }
    int64_t FrameCount() const { return Written; }
    QString ErrorText() const { return Error; }

    static constexpr size_t BufferSize = 64 * 1024;
    static constexpr int FlushIntervalMs = 500;

signals:
    // A write failed and the recording has stopped; emitted once control is back in
    // the event loop, never from inside Record.
    void Failed(const QString& errorText);

private:
    void Append(const TCanMsg* frames, int count);
    bool Flush();
    void KeepWholeLines(size_t reached);
    void Fail();

    QFile File;
    QTimer FlushTimer;
    std::vector<char> Buffer;
    size_t Used = 0;
    int64_t Buffered = 0;   // frames in Buffer
    int64_t Written = 0;    // frames in the file
    int64_t FileSize = 0;   // bytes of those frames' lines
    QString Error;
};
