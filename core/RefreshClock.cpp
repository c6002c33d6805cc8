#include "core/RefreshClock.h"

#include <algorithm>

TRefreshClock::TRefreshClock(QObject* parent)
    : QObject(parent)
{
    Beat.setSingleShot(true);
    Beat.setTimerType(Qt::PreciseTimer);   // a coarse timer may move the beat away from the frames' wakeup
    connect(&Beat, &QTimer::timeout, this, &TRefreshClock::Fire);
}

void TRefreshClock::Request()
{
    if (Beat.isActive())
        return;
    const qint64 sinceBeat = SinceBeat.isValid() ? SinceBeat.elapsed() : PeriodMs;
    Beat.start(int(std::max<qint64>(PeriodMs - sinceBeat, 0)));
}

void TRefreshClock::BatchDone()
{
    if (Beat.isActive() && Beat.remainingTime() <= EarlyMs) {
        Beat.stop();
        Fire();
    }
}

void TRefreshClock::Fire()
{
    SinceBeat.start();
    emit Tick();
}
