#include "core/RefreshClock.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

// One beat answers every request made while it is pending. A batch of frames that ends
// just before the beat is due takes it along; one that ends earlier does not hurry it.
TEST(RefreshClockTest, BeatsOnceAfterThePeriodOrWithABatchJustBeforeIt)
{
    TRefreshClock clock;
    int ticks = 0;
    QObject::connect(&clock, &TRefreshClock::Tick, [&] { ++ticks; });
    QElapsedTimer sinceRequest;

    clock.Request();
    sinceRequest.start();
    clock.Request();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 1; }, 1000));
    EXPECT_GE(sinceRequest.elapsed(), TRefreshClock::PeriodMs - 1);

    clock.Request();
    sinceRequest.restart();
    clock.BatchDone();
    EXPECT_EQ(ticks, 1);
    while (ticks == 1 && sinceRequest.elapsed() < 1000)
        clock.BatchDone();   // no event loop runs: only a batch can bring the beat
    EXPECT_EQ(ticks, 2);
    EXPECT_GE(sinceRequest.elapsed(), TRefreshClock::PeriodMs - TRefreshClock::EarlyMs - 1);

    QTest::qWait(2 * TRefreshClock::PeriodMs);
    EXPECT_EQ(ticks, 2);   // the batch's beat took the place of the timer's
}
