#pragma once

#include "core/MonotonicClock.h"

#include <QObject>
#include <QTimer>
#include <optional>

// The beat at which what arrived from the bus is brought onto the screen: at most 25
// times a second (every 40 ms, which a reader sees as immediate). A request is answered
// by the next beat, 40 ms after the one before or at once after a pause; requests made
// while a beat is pending share it. Everything that repaints on the same beat is painted
// in one pass of the window, not one pass each.
class TRefreshClock : public QObject {
    Q_OBJECT
public:
    static constexpr int PeriodMs = 40;
    static constexpr int EarlyMs = 2;

    explicit TRefreshClock(const TMonotonicClock& time = TMonotonicClock::System(), QObject* parent = nullptr);

    void Request();
    // After a batch of frames: a beat due within EarlyMs comes now, in the wakeup that
    // brought the frames, instead of in a wakeup of its own just after it.
    void BatchDone();
    // The program's time the beat counts by.
    int64_t NowMs() const { return Time.NowUs() / 1000; }

signals:
    void Tick();

private:
    void Fire();

    const TMonotonicClock& Time;
    QTimer Beat;
    int64_t DueMs = 0;                 // of the pending beat
    std::optional<int64_t> LastBeatMs;
};
