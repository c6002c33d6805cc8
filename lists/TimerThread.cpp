#include "lists/TimerThread.h"

#include <QCoreApplication>
#include <algorithm>
#include <utility>

TTimerThread::TTimerThread(QObject* window)
    : Window(window)
{
    setObjectName(QStringLiteral("TimerThread"));   // the name debuggers show
    Clock.start();
    start();
}

TTimerThread::~TTimerThread()
{
    requestInterruption();
    wait();
}

uint32_t TTimerThread::TakeTick()
{
    // Cleared first: a tick posted from now on is handled after this one.
    TickPending.store(false);
    const qint64 now = Clock.elapsed();
    const qint64 passed = now - std::exchange(LastTickMs, now);
    return uint32_t(std::clamp<qint64>(passed, 0, MaxCatchUpMs));
}

void TTimerThread::run()
{
    while (!isInterruptionRequested()) {
        msleep(1);
        if (!TickPending.exchange(true))
            QCoreApplication::postEvent(Window, new QEvent(WM_TIMERTICK));
    }
}
