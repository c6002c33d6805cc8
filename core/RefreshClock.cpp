/*
 * Spaces ticks with a single-shot timer that Request() arms and BatchDone() may cut short.
 */
#include "core/RefreshClock.h"

#include <algorithm>

TRefreshClock::TRefreshClock(const TMonotonicClock& time, QObject* parent)
    : QObject(parent)
    , Time(time)
{
    Beat.setSingleShot(true);
    Beat.setTimerType(Qt::PreciseTimer);   // a coarse timer may move the beat away from the frames' wakeup
    connect(&Beat, &QTimer::timeout, this, &TRefreshClock::Fire);
}

void TRefreshClock::Request()
{
    if (Beat.isActive())
        return;
    const int64_t now = NowMs();
    // After a beat at 100, a request at 110 waits 30 ms; one at 200 waits 0.
    DueMs = LastBeatMs ? std::max(*LastBeatMs + PeriodMs, now) : now;
    Beat.start(int(DueMs - now));
}

void TRefreshClock::BatchDone()
{
    if (Beat.isActive() && DueMs - NowMs() <= EarlyMs) {
        Beat.stop();
        Fire();
    }
}

void TRefreshClock::Fire()
{
    // Set before Tick, so a request made by a receiver counts from this beat.
    LastBeatMs = NowMs();
    emit Tick();
}
