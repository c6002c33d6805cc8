#include "core/RefreshClock.h"

TRefreshClock::TRefreshClock(QObject* parent)
    : QObject(parent)
{
    BeatTimer.setSingleShot(true);
    BeatTimer.setInterval(PeriodMs);
    BeatTimer.setTimerType(Qt::PreciseTimer);   // a coarse timer may move the beat away from the frames' wakeup
    connect(&BeatTimer, &QTimer::timeout, this, &TRefreshClock::Tick);
}

void TRefreshClock::Request()
{
    if (!BeatTimer.isActive())
        BeatTimer.start();
}

void TRefreshClock::BatchDone()
{
    if (BeatTimer.isActive() && BeatTimer.remainingTime() <= EarlyMs) {
        BeatTimer.stop();
        emit Tick();
    }
}
