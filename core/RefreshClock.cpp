#include "core/RefreshClock.h"

TRefreshClock::TRefreshClock(QObject* parent)
    : QObject(parent)
{
    Beat.setSingleShot(true);
    Beat.setInterval(PeriodMs);
    connect(&Beat, &QTimer::timeout, this, &TRefreshClock::Tick);
}

void TRefreshClock::Request()
{
    if (!Beat.isActive())
        Beat.start();
}
