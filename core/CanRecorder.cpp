#include "core/CanRecorder.h"

#include "core/CandumpLine.h"
#include "core/FileSave.h"

#include <algorithm>
#include <cerrno>

TCanRecorder::TCanRecorder()
    : Buffer(BufferSize)
{
    FlushTimer.setInterval(FlushIntervalMs);
    connect(&FlushTimer, &QTimer::timeout, this, [this] {
        if (!Flush())
            Fail();
    });
}

TCanRecorder::~TCanRecorder()
{
    Stop();
}

bool TCanRecorder::Start(const QString& fileName)
{
    Stop();
    Error.clear();
    Written = Buffered = 0;
    Used = 0;
    FileSize = 0;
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

void TCanRecorder::Append(const TCanMsg* frames, int count)
{
    for (int i = 0; i < count; ++i) {
        if (BufferSize - Used < Candump::MaxFormattedLine && !Flush()) {
            Fail();
            return;
        }
        Used += Candump::FormatLine(Buffer.data() + Used, frames[i], Candump::InterfaceName);
        ++Buffered;
    }
}

bool TCanRecorder::Flush()
{
    if (!File.isOpen())
        return true;
    size_t done = 0;
    while (done < Used) {
        errno = 0;
        const qint64 wrote = File.write(Buffer.data() + done, qint64(Used - done));
        if (wrote <= 0) {
            Error = FileErrorText(errno, TFileAccess::Write);
            KeepWholeLines(done);
            return false;
        }
        done += size_t(wrote);
    }
    Used = 0;
    Written += Buffered;
    Buffered = 0;
    FileSize += int64_t(done);
    return true;
}

// After a failed write the file may end in the first part of a line, which could read
// back as a frame that was never received (a cut "R8" is a remote frame of length 0).
// The file is cut back to its last whole line, and those lines are what was written.
void TCanRecorder::KeepWholeLines(size_t reached)
{
    const char* begin = Buffer.data();
    const char* end = begin + reached;
    const auto lastFeed = std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(begin), '\n');
    const size_t whole = size_t(lastFeed.base() - begin);
    Written += std::count(begin, begin + whole, '\n');
    FileSize += int64_t(whole);
    if (whole < reached)
        File.resize(FileSize);
}

void TCanRecorder::Fail()
{
    FlushTimer.stop();
    File.close();
    Used = 0;
    Buffered = 0;
    QMetaObject::invokeMethod(this, [this, error = Error] { emit Failed(error); }, Qt::QueuedConnection);
}

int64_t TCanRecorder::Stop()
{
    if (!File.isOpen())
        return Written;
    FlushTimer.stop();
    if (!Flush())
        Fail();
    else
        File.close();
    return Written;
}
