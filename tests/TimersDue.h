#pragma once

#include <QObject>
#include <QTest>
#include <QTimer>

// Runs the event loop until every timer that falls due within `ms` from now has fired.
// Timers fire in the order they fall due, so a marker due after them comes after them
// however slow the machine is: what they did (or did not do) is then there to see.
inline bool RunTimersDueWithin(int ms)
{
    QObject context;
    bool reached = false;
    QTimer::singleShot(ms + 1, Qt::PreciseTimer, &context, [&reached] { reached = true; });
    return QTest::qWaitFor([&reached] { return reached; }, ms + 10000);
}
