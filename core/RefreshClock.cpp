#include "core/RefreshClock.h"

TRefreshClock::TRefreshClock(QObject* parent)
    : QObject(parent)
{
    Beat.setSingleShot(true);
    Beat.setInterval(PeriodMs);
    Beat.setTimerType(Qt::PreciseTimer);   // a coarse timer may move the beat away from the frames' wakeup
    connect(&Beat, &QTimer::timeout, this, &TRefreshClock::Tick);
}

void TRefreshClock::Request()
{
    if (!Beat.isActive())
        Beat.start();
}

void TRefreshClock::BatchDone()
{
    if (Beat.isActive() && Beat.remainingTime() <= EarlyMs) {
        Beat.stop();
        emit Tick();
    }
}
