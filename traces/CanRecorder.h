#pragma once

#include "core/CanDevice.h"
#include "traces/TraceFormat.h"

#include <QFile>
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

// Live recording: appends every received frame to a trace as it arrives. The bytes are
// gathered in a buffer that is written when full and at least every FlushIntervalMs, so
// memory stays the same however long it runs and the file is readable all along.
// Not a whole-file save: what was written before a failure stays in the file, up to the
// end of its last whole frame. While it records it may be the driver's reception tap and
// live on the driver's reading thread; it is used on one thread at a time. Its flush timer
// stops when it moves to another thread and starts again with the next frame there.
class TCanRecorder : public TReceptionTap {
    Q_OBJECT
public:
    TCanRecorder();
    ~TCanRecorder() override;

    // Creates (or replaces) the file, in a format that has a writer; false gives ErrorText.
    bool Start(const QString& fileName, TTraceFormat format = TTraceFormat::Candump);
    // One call per received batch.
    void Record(const TCanMsg* frames, int count)
    {
        if (File.isOpen())
            Append(frames, count);
    }
    void Received(const TCanMsg* frames, int count) override { Record(frames, count); }
    // Writes what is buffered and the format's closing part and closes the file; the
    // number of frames in the file.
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

protected:
    bool event(QEvent* event) override;

private:
    // Where the bytes of whole frames end in Buffer, and how many frames lie before.
    struct TWholeEnd {
        size_t Offset;
        int64_t Frames;
    };

    void Append(const TCanMsg* frames, int count);
    void NoteWhole(int frames);
    bool Flush();
    bool WriteFinalOpening();
    void KeepWholeFrames(size_t reached);
    void Fail();

    QFile File;
    QTimer FlushTimer;
    std::unique_ptr<TTraceWriter> Writer;
    std::string Buffer;
    std::vector<TWholeEnd> WholeEnds;   // of what Buffer holds
    int64_t Buffered = 0;   // whole frames in Buffer
    int64_t Written = 0;    // frames in the file
    int64_t FileSize = 0;   // bytes of those frames
    QString Error;
};
