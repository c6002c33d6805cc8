/*
 * Checks the arithmetic behind frame times: the spread of intervals, the interval of each frame to
 * the previous one with its identifier, and the conversion of millisecond stamps to wall-clock
 * text. Most tests run a table of inputs with worked results. A common theme is time that does not
 * run forward: a restarted time base yields no interval, while a wrapped stamp still converts
 * correctly.
 */
#include "lists/IdList.h"
#include "lists/TraceTimes.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <vector>

namespace {

TCanMessage Message(uint32_t id, uint32_t time, uint8_t flags = 0)
{
    TCanMessage message;
    message.Id = id;
    message.Time = time;
    message.Flags = flags;
    return message;
}

} // namespace

TEST(IntervalStatsTest, LastShortestLongestAndJitterOfTheIntervals)
{
    struct TCase {
        std::vector<uint32_t> Intervals;
        uint32_t Last, Min, Max;
        double Jitter;
    };
    // Jitter is the standard deviation over all intervals, divided by n and not n - 1. For 8 and
    // 12 the mean is 10 and the root of (4 + 4) / 2 is 2. For 100, 0 and 50 it is the root of 5000
    // / 3, about 40.82. A single interval has jitter 0, not an empty result.
    const TCase cases[] = {
        {{10}, 10, 10, 10, 0.0},
        {{10, 10, 10, 10}, 10, 10, 10, 0.0},
        {{8, 12}, 12, 8, 12, 2.0},
        {{2, 4, 4, 4, 5, 5, 7, 9}, 9, 2, 9, 2.0},
        {{100, 0, 50}, 50, 0, 100, 40.824829},
        // A long steady run with one late frame: no precision lost to large sums.
        {std::vector<uint32_t>(1'000'000, 4'000'000'000u), 4'000'000'000u, 4'000'000'000u, 4'000'000'000u, 0.0},
    };
    for (const TCase& c : cases) {
        TIntervalStats stats;
        for (uint32_t interval : c.Intervals)
            stats.Add(interval);
        EXPECT_EQ(stats.LastMs(), c.Last);
        EXPECT_EQ(stats.MinMs(), c.Min);
        EXPECT_EQ(stats.MaxMs(), c.Max);
        ASSERT_TRUE(stats.JitterMs());
        EXPECT_NEAR(*stats.JitterMs(), c.Jitter, 1e-5) << c.Intervals.size();
    }
    // Before the first interval all four results are empty, which differs from a measured 0.
    const TIntervalStats none;
    EXPECT_FALSE(none.LastMs() || none.MinMs() || none.MaxMs() || none.JitterMs());
}

// The spread stays with its identifier when others are inserted before it, and a time
// base that restarts counts no interval.
TEST(IntervalStatsTest, TheIdListKeepsTheSpreadBesideEachIdentifier)
{
    TIdList ids;
    uint16_t changed = 0;
    ids.Receive(Message(0x200, 100));
    ids.Receive(Message(0x200, 110));
    ids.Receive(Message(0x100, 115));   // moves 0x200 to the second place
    // Identifier 0x200 collects 10 and 20 here, nothing for the step back to 5, then 30 from 5 to
    // 35: last 30, shortest 10, longest 30. Each call writes the change flags afresh, so the bit
    // set here is gone after the restart.
    ids.Receive(Message(0x200, 130), nullptr, &changed);
    EXPECT_TRUE(changed & TIdList::IntervalsChanged);
    ids.Receive(Message(0x200, 5), nullptr, &changed);
    EXPECT_FALSE(changed & TIdList::IntervalsChanged);
    ids.Receive(Message(0x200, 35));
    EXPECT_FALSE(ids.Intervals(0).LastMs());
    EXPECT_EQ(ids.Intervals(1).LastMs(), 30u);
    EXPECT_EQ(ids.Intervals(1).MinMs(), 10u);
    EXPECT_EQ(ids.Intervals(1).MaxMs(), 30u);
    ids.Clear();
    // Clear() also forgets the last time, otherwise 500 - 35 would count as an interval.
    ids.Receive(Message(0x200, 500));
    EXPECT_FALSE(ids.Intervals(0).LastMs());
}

TEST(TraceTimesTest, EachFrameKnowsTheTimeSinceItsIdentifiersPreviousFrame)
{
    struct TCase {
        TCanMessage Frame;
        std::optional<uint32_t> Interval;
    };
    // Other frames in between do not matter: 0x200 goes from 1003 to 1043, giving 40. After the
    // step back to 2, the next frame counts from there: 7 - 2 = 5.
    const TCase cases[] = {
        {Message(0x100, 1000), std::nullopt},
        {Message(0x200, 1003), std::nullopt},
        {Message(0x100, 1010), 10},
        {Message(0x100, 1010, ExtendedFlag), std::nullopt},   // same time: the time base restarted
        {Message(0x100, 1025, ExtendedFlag), 15},             // formats share an identifier's slot
        {Message(0x04, 1030, ErrorFlag), std::nullopt},       // an error frame has no identifier
        {Message(0x200, 1043), 40},
        {Message(0x04, 1050), std::nullopt},                   // error classes are no identifier
        {Message(0x100, 2), std::nullopt},
        {Message(0x100, 7), 5},
    };
    TTraceIntervals intervals;
    for (const TCase& c : cases)
        ASSERT_TRUE(intervals.Append(c.Frame));
    ASSERT_EQ(intervals.Count(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(intervals[i], cases[i].Interval) << i;
    // An index past the end gives an empty result.
    EXPECT_FALSE(intervals[std::size(cases)]);
    intervals.Clear();
    intervals.Append(Message(0x200, 1100));
    EXPECT_FALSE(intervals[0]);
}

TEST(TraceTimesTest, TheFirstFrameAnchorsTheStampsToTheWallClock)
{
    const int64_t wall = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250)).toMSecsSinceEpoch();
    struct TCase {
        uint32_t AnchorTime;
        uint32_t FrameTime;
        const char* Text;
    };
    // The signed distance from the anchor is added to the wall time: 6015 - 5000 adds 1.015 s,
    // 4999 takes off 1 ms. Across the 32-bit wrap, 0x10 - 0xFFFFFF00 is 0x110, so 272 ms are added
    // and .250 becomes .522.
    const TCase cases[] = {
        {5000, 5000, "05.03.2024 14:07:09.250"},
        {5000, 6015, "05.03.2024 14:07:10.265"},
        {5000, 4999, "05.03.2024 14:07:09.249"},
        {5000, 5000 + 86'400'000, "06.03.2024 14:07:09.250"},
        {0xFFFFFF00u, 0x10u, "05.03.2024 14:07:09.522"},   // the stamp wrapped
    };
    for (const TCase& c : cases) {
        TWallTime time;
        EXPECT_FALSE(time.Anchored());
        time.Anchor(c.AnchorTime, wall);
        EXPECT_TRUE(time.Anchored());
        EXPECT_EQ(TWallTime::Text(time.WallMs(c.FrameTime)), c.Text) << c.FrameTime;
    }
}
