#include "core/RefreshClock.h"
#include "tests/ManualClock.h"
#include "tests/TimersDue.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A refresh clock on time the test moves; each beat noted at the time it came.
struct BeatLog {
    TManualClock Time;
    TRefreshClock Clock{Time};
    std::vector<int64_t> Beats;

    BeatLog()
    {
        QObject::connect(&Clock, &TRefreshClock::Tick, [this] { Beats.push_back(Time.Us / 1000); });
    }
};

} // namespace

// Beats are 40 ms apart while requests keep coming, and one beat answers all requests
// made meanwhile; after a pause a request is answered at once. A batch of frames that
// ends just before a beat is due takes it along; one that ends earlier does not hurry it.
TEST(RefreshClockTest, ABatchTakesTheBeatAlongOnlyWhenItIsAlmostDue)
{
    BeatLog log;
    log.Clock.Request();   // the first beat is due at once
    log.Clock.Request();
    log.Clock.BatchDone();
    EXPECT_EQ(log.Beats, std::vector<int64_t>({0}));

    struct TStep {
        int64_t AtMs;
        bool Request;
        int64_t BeatAtMs;   // -1: none
    };
    const TStep steps[] = {
        {10, true, -1},     // due at 40
        {20, true, -1},     // shares the pending beat
        {TRefreshClock::PeriodMs - TRefreshClock::EarlyMs - 1, false, -1},
        {TRefreshClock::PeriodMs - TRefreshClock::EarlyMs, false, TRefreshClock::PeriodMs - TRefreshClock::EarlyMs},
        {50, false, -1},    // nothing asked for
        {500, true, 500},   // after a pause: at once
        {510, true, -1},
        {540, false, 540},  // 40 ms after the beat before
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.AtMs);
        log.Time.SetMs(step.AtMs);
        const size_t before = log.Beats.size();
        if (step.Request)
            log.Clock.Request();
        log.Clock.BatchDone();
        if (step.BeatAtMs < 0) {
            EXPECT_EQ(log.Beats.size(), before);
        } else {
            ASSERT_EQ(log.Beats.size(), before + 1);
            EXPECT_EQ(log.Beats.back(), step.BeatAtMs);
        }
    }
}

// Without a batch the timer brings the beat, once; a beat a batch took along leaves no
// timer behind that would paint a second time.
TEST(RefreshClockTest, TheTimerBringsABeatOnceUnlessABatchTookItAlong)
{
    BeatLog log;
    log.Clock.Request();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Beats.size() == 1; }, 10000));

    log.Clock.Request();
    log.Clock.Request();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Beats.size() == 2; }, 10000));
    ASSERT_TRUE(RunTimersDueWithin(2 * TRefreshClock::PeriodMs));
    EXPECT_EQ(log.Beats.size(), 2u);

    log.Time.SetMs(TRefreshClock::PeriodMs);
    log.Clock.Request();
    log.Clock.BatchDone();
    ASSERT_EQ(log.Beats.size(), 3u);
    ASSERT_TRUE(RunTimersDueWithin(2 * TRefreshClock::PeriodMs));
    EXPECT_EQ(log.Beats.size(), 3u);
}
