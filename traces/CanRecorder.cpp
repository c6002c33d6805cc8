#include "traces/CanRecorder.h"

#include "core/FileSave.h"

#include <QEvent>
#include <algorithm>
#include <cerrno>

TCanRecorder::TCanRecorder()
    : File(this), FlushTimer(this)   // children: they move with the recorder
{
    Buffer.reserve(BufferSize + 4096);
    WholeEnds.reserve(BufferSize / 16);
    FlushTimer.setInterval(FlushIntervalMs);
    connect(&FlushTimer, &QTimer::timeout, this, [this] {
        NoteWhole(Writer->Flush(Buffer));
        if (!Flush())
            Fail();
    });
}

TCanRecorder::~TCanRecorder()
{
    Stop();
}

bool TCanRecorder::Start(const QString& fileName, TTraceFormat format)
{
    Stop();
    Error.clear();
    Written = Buffered = 0;
    Buffer.clear();
    WholeEnds.clear();
    FileSize = 0;
    Writer = TraceFormatInfo(format).MakeWriter();
    File.setFileName(fileName);
    // Unbuffered: every write reaches the system at once, so a failure is seen at once.
    errno = 0;
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        Error = FileErrorText(FailedFileError(fileName), TFileAccess::Write);
        return false;
    }
    FlushTimer.start();
    return true;
}

bool TCanRecorder::event(QEvent* event)
{
    // A running timer that moves along is started anew on the other thread only later, when
    // it may have been stopped there already.
    if (event->type() == QEvent::ThreadChange)
        FlushTimer.stop();
    return TReceptionTap::event(event);
}

void TCanRecorder::Append(const TCanMsg* frames, int count)
{
    if (!FlushTimer.isActive())
        FlushTimer.start();
    for (int i = 0; i < count; ++i) {
        NoteWhole(Writer->Write(frames[i], Buffer));
        if (Buffer.size() >= BufferSize && !Flush()) {
            Fail();
            return;
        }
    }
}

void TCanRecorder::NoteWhole(int frames)
{
    if (frames > 0) {
        Buffered += frames;
        WholeEnds.push_back({Buffer.size(), Buffered});
    }
}

bool TCanRecorder::Flush()
{
    if (!File.isOpen())
        return true;
    size_t done = 0;
    while (done < Buffer.size()) {
        errno = 0;
        const qint64 wrote = File.write(Buffer.data() + done, qint64(Buffer.size() - done));
        if (wrote <= 0) {
            Error = FileErrorText(errno, TFileAccess::Write);
            KeepWholeFrames(done);
            return false;
        }
        done += size_t(wrote);
    }
    Buffer.clear();
    WholeEnds.clear();
    Written += Buffered;
    Buffered = 0;
    FileSize += int64_t(done);
    return true;
}

// After a failed write the file may end in the first part of a frame, which could read
// back as a frame that was never received (a cut "R8" is a remote frame of length 0).
// The file is cut back to the end of its last whole frame, and those frames are what
// was written.
void TCanRecorder::KeepWholeFrames(size_t reached)
{
    const auto after = std::upper_bound(WholeEnds.begin(), WholeEnds.end(), reached,
                                        [](size_t offset, const TWholeEnd& end) { return offset < end.Offset; });
    const TWholeEnd whole = after == WholeEnds.begin() ? TWholeEnd{0, 0} : *std::prev(after);
    Written += whole.Frames;
    FileSize += int64_t(whole.Offset);
    if (whole.Offset < reached)
        File.resize(FileSize);
}

void TCanRecorder::Fail()
{
    FlushTimer.stop();
    File.close();
    Buffer.clear();
    WholeEnds.clear();
    Buffered = 0;
    QMetaObject::invokeMethod(this, [this, error = Error] { emit Failed(error); }, Qt::QueuedConnection);
}

int64_t TCanRecorder::Stop()
{
    if (!File.isOpen())
        return Written;
    FlushTimer.stop();
    NoteWhole(Writer->Flush(Buffer));
    Writer->Finish(Buffer);
    if (!Flush() || !WriteFinalOpening())
        Fail();
    else
        File.close();
    return Written;
}

// Until now the file began with what the writer knew at the start (a header without
// counts), which reads as well; a failure here leaves it so, and the frames stay.
bool TCanRecorder::WriteFinalOpening()
{
    const std::string opening = Writer->FinalOpening();
    if (opening.empty())
        return true;
    errno = 0;
    if (File.seek(0) && File.write(opening.data(), qint64(opening.size())) == qint64(opening.size()))
        return true;
    Error = FileErrorText(errno, TFileAccess::Write);
    return false;
}
