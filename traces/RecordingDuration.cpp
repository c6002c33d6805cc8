/*
 * Sums the time steps between a trace's frames in Scan and announces the total through a queued
 * Tell. The destructor must set Stop before joining, or it would wait for the whole file.
 */
#include "traces/RecordingDuration.h"

#include "traces/TraceFormat.h"

TRecordingDuration::TRecordingDuration(const QString& fileName)
    : Reading([this, fileName] { Scan(fileName); })
{
}

TRecordingDuration::~TRecordingDuration()
{
    Stop = true;
    Reading.join();
}

void TRecordingDuration::Scan(const QString& fileName)
{
    QString error;
    const std::unique_ptr<TTraceReader> reader = OpenTrace(fileName, error);
    TCanMsg frame;
    int64_t timeUs, last = 0, due = 0;
    bool first = true;
    while (reader && !Stop.load(std::memory_order_relaxed) && reader->Next(frame, timeUs)) {
        // Times 5, 9, 2, 4 give 4 + 0 + 2 = 6.
        if (!first)
            due += std::max<int64_t>(0, timeUs - last);
        first = false;
        last = timeUs;
    }
    if (Stop)
        return;
    // Stays 0 if the file did not open.
    DurationUs = due;
    // Posted events of an object being destroyed are dropped with it.
    QMetaObject::invokeMethod(this, &TRecordingDuration::Tell, Qt::QueuedConnection);
}

void TRecordingDuration::Tell()
{
    emit Found(DurationUs);
}
