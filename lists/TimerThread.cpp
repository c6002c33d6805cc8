/*
 * Posts a wake-up event from a loop of short sleeps, unless the previous one is still pending.
 */
#include "lists/TimerThread.h"

#include <QCoreApplication>

TTimerThread::TTimerThread(QObject* window)
    : Window(window)
{
    setObjectName(QStringLiteral("TimerThread"));   // the name debuggers show
    start();
}

TTimerThread::~TTimerThread()
{
    requestInterruption();
    wait();
}

void TTimerThread::run()
{
    while (!isInterruptionRequested()) {
        msleep(1);
        // Setting the flag and reading its old value are one step, so a TakeTick() from the other
        // thread cannot fall in between.
        if (!TickPending.exchange(true))
            QCoreApplication::postEvent(Window, new QEvent(WM_TIMERTICK));
        ++PassCount;
    }
}
