#include "core/CanRecorder.h"

#include "core/CandumpLine.h"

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
    File.setFileName(fileName);
    // Unbuffered: every write reaches the system at once, so a failure is seen at once.
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        Error = File.errorString();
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
        const qint64 wrote = File.write(Buffer.data() + done, qint64(Used - done));
        if (wrote <= 0) {
            Error = File.errorString();
            return false;
        }
        done += size_t(wrote);
    }
    Used = 0;
    Written += Buffered;
    Buffered = 0;
    return true;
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
