#pragma once

#include "core/CanDevice.h"
#include "core/MonotonicClock.h"
#include "traces/ReplayClock.h"
#include "traces/TraceFormat.h"

#include <QTimer>
#include <atomic>
#include <memory>
#include <vector>

// How far a recording read at once has come; the reading thread writes it, the window's
// thread shows it.
struct TReplayProgress {
    std::atomic<int64_t> Position{0};   // bytes of the file read
    std::atomic<int64_t> PlayedUs{0};   // the recording's time of the last frame delivered, from its first
    std::atomic<int64_t> Size{0};
    std::atomic<int64_t> Frames{0};     // delivered
    std::atomic<bool> Done{false};      // set with the last batch
};

// How a recording comes in: at its recorded pace, or at once, as fast as the windows take
// it, never faster (nothing is lost). At once, frames before the byte `KeepFrom` are read
// and passed over: the newest frames alone, when not all fit into memory.
struct TReplayPace {
    bool AtOnce = false;
    int64_t KeepFrom = 0;
    std::shared_ptr<TReplayProgress> Progress;
};

// An adapter that plays a recording: the recorded frames come in at their recorded pace
// (the first at once), with their recorded time stamps, in batches as a real adapter
// delivers them. The file is read as it plays. What Telvarin transmits comes back as
// received, unless listen-only, as on the simulator's bus. The pace can change, pause, go
// a frame at a time, jump and start again at the end; every control runs on the device's
// thread.
class TReplayDevice : public TCanDevice {
    Q_OBJECT
public:
    TReplayDevice(QString fileName, const TMonotonicClock& time, TReplayPace pace = {});

    bool Open(int speedIndex) override;
    void Start(bool listenOnly) override;
    void Reset() override;
    TTransmitResult Transmit(const TCanMsg& frame) override;
    void Close() override;
    void RoomFreed() override;

    // A multiple of the recorded pace; 0: as fast as the windows take it.
    void SetSpeed(double speed);
    void SetPaused(bool paused);
    // While paused: the next frame.
    void Step();
    // On from the recording's time `positionUs` (from its first frame): what lies before it
    // comes as fast as the windows take it, from the start when it lies behind.
    void Seek(int64_t positionUs);
    // At the end, from the start again.
    void SetLoop(bool loop) { Loop = loop; }

    // Frames delivered in one batch at most; a program that fell behind catches up over
    // the next batches instead of growing one without bound.
    static constexpr size_t MaxBatch = 8192;
    // Transmitted frames waiting to come back; a full buffer refuses the next one.
    static constexpr size_t TransmitBufferSize = 256;

private:
    void Play();
    // As fast as the windows take it: at the speed "max", and up to a place jumped to.
    void ReadFast();
    void Kick();
    bool Fast() const { return SeekUs >= 0 || (MaxSpeed && !Clock.IsPaused()); }
    void Deliver();
    // The pending frame into the batch, and the next one read.
    void TakePending();
    bool Rewind();
    void AtEnd();
    void ReportMalformed();
    void ReadPending();
    // The counts of what was skipped, then `lastLine` with the file name and the frames played.
    void ReportCounts(const QString& lastLine);
    int64_t RecordedNowUs() const;   // the recording's time that has been reached

    QString FileName;
    std::unique_ptr<TTraceReader> Reader;
    const TMonotonicClock& Time;
    TReplayPace Pace;
    TReplayClock Clock;
    QTimer PlayTimer;
    std::vector<TCanMsg> Batch;      // reused for every delivery
    std::vector<TCanMsg> LoopBack;   // transmitted, not yet delivered back
    TCanMsg Pending;                 // the next recorded frame
    int64_t PendingTimeUs = 0;       // its recorded time
    int64_t PendingDueUs = 0;        // when it is due: the recording's time from its first frame, never going back
    int64_t SeekUs = -1;             // the place jumped to, while the frames before it come
    bool MaxSpeed = false;
    bool Loop = false;
    int64_t AnnouncedDueUs = -1;     // the long wait last told to the log
    int64_t FirstTimeUs = 0;
    int64_t LastTimeUs = 0;
    bool HavePending = false;
    bool Opened = false;
    bool MalformedReported = false;
    int64_t Played = 0;
    int64_t PassedOver = 0;   // older frames than the newest that fit
};
