#pragma once

#include "core/CanDevice.h"
#include "core/MonotonicClock.h"
#include "traces/TraceFormat.h"

#include <QTimer>
#include <memory>
#include <vector>

// An adapter that plays a recording: the recorded frames come in at their recorded pace
// (the first at once), with their recorded time stamps, in batches as a real adapter
// delivers them. The file is read as it plays. What Telvarin transmits comes back as
// received, unless listen-only, as on the simulator's bus.
class TReplayDevice : public TCanDevice {
    Q_OBJECT
public:
    TReplayDevice(QString fileName, const TMonotonicClock& time);

    bool Open(int speedIndex) override;
    void Start(bool listenOnly) override;
    void Reset() override;
    TTransmitResult Transmit(const TCanMsg& frame) override;
    void Close() override;

    // Frames delivered in one batch at most; a program that fell behind catches up over
    // the next batches instead of growing one without bound.
    static constexpr size_t MaxBatch = 8192;
    // Transmitted frames waiting to come back; a full buffer refuses the next one.
    static constexpr size_t TransmitBufferSize = 256;

private:
    void Play();
    void ReadPending();
    // The counts of what was skipped, then `lastLine` with the file name and the frames played.
    void ReportCounts(const QString& lastLine);
    int64_t PlayingUs() const;       // since the start of playing
    int64_t RecordedNowUs() const;   // the recording's time that has been reached

    QString FileName;
    std::unique_ptr<TTraceReader> Reader;
    const TMonotonicClock& Time;
    int64_t StartUs = 0;
    QTimer PlayTimer;
    std::vector<TCanMsg> Batch;      // reused for every delivery
    std::vector<TCanMsg> LoopBack;   // transmitted, not yet delivered back
    TCanMsg Pending;                 // the next recorded frame
    int64_t PendingTimeUs = 0;       // its recorded time
    int64_t PendingDueUs = 0;        // when it is due, counted from the start of playing
    int64_t AnnouncedDueUs = -1;     // the long wait last told to the log
    int64_t FirstTimeUs = 0;
    int64_t LastTimeUs = 0;
    bool HavePending = false;
    bool Opened = false;
    bool MalformedReported = false;
    int64_t Played = 0;
};
