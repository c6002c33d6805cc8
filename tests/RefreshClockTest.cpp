#include "core/RefreshClock.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

// Beats are 40 ms apart while requests keep coming, and one beat answers all requests
// made meanwhile; after a pause a request is answered at once. A batch of frames that
// ends just before a beat is due takes it along; one that ends earlier does not hurry it.
TEST(RefreshClockTest, BeatsAPeriodApartAtOnceAfterAPauseOrWithABatchJustBeforeIt)
{
    TRefreshClock clock;
    QElapsedTimer time;
    time.start();
    std::vector<qint64> beats;
    QObject::connect(&clock, &TRefreshClock::Tick, [&] { beats.push_back(time.elapsed()); });

    clock.Request();
    clock.Request();
    ASSERT_TRUE(QTest::qWaitFor([&] { return beats.size() == 1; }, 1000));
    EXPECT_LT(beats[0], TRefreshClock::PeriodMs / 2);

    clock.Request();
    clock.Request();
    ASSERT_TRUE(QTest::qWaitFor([&] { return beats.size() == 2; }, 1000));
    EXPECT_GE(beats[1] - beats[0], TRefreshClock::PeriodMs - 1);

    clock.Request();
    clock.BatchDone();
    EXPECT_EQ(beats.size(), 2u);
    while (beats.size() == 2 && time.elapsed() < beats[1] + 1000)
        clock.BatchDone();   // no event loop runs: only a batch can bring the beat
    ASSERT_EQ(beats.size(), 3u);
    EXPECT_GE(beats[2] - beats[1], TRefreshClock::PeriodMs - TRefreshClock::EarlyMs - 1);

    QTest::qWait(2 * TRefreshClock::PeriodMs);
    EXPECT_EQ(beats.size(), 3u);   // the batch's beat took the place of the timer's
}
