#include "bus/ReceptionQueue.h"
#include "core/CanDevice.h"
#include "tests/DriverFrames.h"

#include <gtest/gtest.h>

using namespace DeviceStatus;
using TReport = TReceptionQueue::TReport;

namespace {

// Frame number `n`: its number in the data and in the time stamp, so that order, gaps and
// doubles show.
TCanMsg Numbered(uint32_t n)
{
    TCanMsg frame = Frame(0x100 + n % 64, 4, {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    frame.TimeSec = 1000 + n / 1000;
    frame.TimeUSec = n % 1000 * 1000;
    return frame;
}

uint32_t NumberOf(const TCanMsg& frame)
{
    return frame.Data[0] | frame.Data[1] << 8 | frame.Data[2] << 16 | uint32_t(frame.Data[3]) << 24;
}

// Whether `frames` are the numbered frames from..from+count, each once, in order, with their time.
::testing::AssertionResult AreNumbered(const std::vector<TCanMsg>& frames, uint32_t from, size_t count)
{
    if (frames.size() != count)
        return ::testing::AssertionFailure() << frames.size() << " frames instead of " << count;
    for (size_t i = 0; i < count; ++i) {
        const TCanMsg expected = Numbered(from + uint32_t(i));
        const TCanMsg& got = frames[i];
        if (NumberOf(got) != NumberOf(expected) || got.Id != expected.Id || got.TimeSec != expected.TimeSec
            || got.TimeUSec != expected.TimeUSec)
            return ::testing::AssertionFailure() << "frame " << i << " is number " << NumberOf(got);
    }
    return ::testing::AssertionSuccess();
}

std::vector<TCanMsg> NumberedFrames(uint32_t from, size_t count)
{
    std::vector<TCanMsg> frames;
    for (size_t i = 0; i < count; ++i)
        frames.push_back(Numbered(from + uint32_t(i)));
    return frames;
}

} // namespace

// ---- The queue ---------------------------------------------------------------

TEST(ReceptionQueue, HandsOnFramesAndReportsInTheOrderTheyCame)
{
    TReceptionQueue queue(8);
    std::vector<TCanMsg> frames;
    frames.reserve(8);
    std::vector<TReport> reports;
    uint64_t first = 0;
    // Round the ring twice, so that its end is crossed.
    uint32_t next = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::vector<TCanMsg> batch = NumberedFrames(next, 5);
        queue.PushFrames(batch.data(), 3, 0);
        queue.PushStatus(Pack(CanRunning, ErrorPassive));
        queue.PushFrames(batch.data() + 3, 2, 0);
        queue.PushLine(QStringLiteral("Zeile"));

        EXPECT_TRUE(queue.Take(frames, 4, reports, first)) << "one frame and the line wait";
        EXPECT_EQ(first, next);
        EXPECT_TRUE(AreNumbered(frames, next, 4));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].Kind, TReport::Status);
        EXPECT_EQ(reports[0].AtFrame, next + 3);
        EXPECT_EQ(reports[0].Value, Pack(CanRunning, ErrorPassive));

        EXPECT_FALSE(queue.Take(frames, 4, reports, first));
        EXPECT_EQ(first, next + 4);
        EXPECT_TRUE(AreNumbered(frames, next + 4, 1));
        ASSERT_EQ(reports.size(), 1u) << "a report after the last frame comes with it";
        EXPECT_EQ(reports[0].Kind, TReport::Line);
        EXPECT_EQ(reports[0].AtFrame, next + 5);
        EXPECT_EQ(reports[0].Text, QStringLiteral("Zeile"));
        next += 5;
    }
    EXPECT_FALSE(queue.Take(frames, 4, reports, first));
    EXPECT_TRUE(frames.empty() && reports.empty());
}

// What does not fit is counted to the frame, at the place it was lost; nothing already queued
// is given up for it.
TEST(ReceptionQueue, CountsExactlyWhatDoesNotFit)
{
    TReceptionQueue queue(10);
    std::vector<TCanMsg> frames;
    std::vector<TReport> reports;
    uint64_t first = 0;
    const std::vector<TCanMsg> batch = NumberedFrames(0, 30);
    queue.PushFrames(batch.data(), 7, 0);
    queue.PushFrames(batch.data() + 7, 5, 0);    // 3 fit, 2 lost
    queue.PushFrames(batch.data() + 12, 4, 0);   // all lost, at the same place
    EXPECT_TRUE(queue.Take(frames, 6, reports, first));
    EXPECT_TRUE(AreNumbered(frames, 0, 6));
    EXPECT_TRUE(reports.empty());
    queue.PushFrames(batch.data() + 16, 8, 0);   // room for 6 again
    EXPECT_FALSE(queue.Take(frames, 20, reports, first));
    std::vector<TCanMsg> expected = NumberedFrames(6, 4);
    const std::vector<TCanMsg> after = NumberedFrames(16, 6);
    expected.insert(expected.end(), after.begin(), after.end());
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(NumberOf(frames[i]), NumberOf(expected[i])) << i;
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].Kind, TReport::Lost);
    EXPECT_EQ(reports[0].AtFrame, 10u);
    EXPECT_EQ(reports[0].Value, 6u);
    EXPECT_EQ(reports[1].Kind, TReport::Lost);
    EXPECT_EQ(reports[1].AtFrame, 16u);
    EXPECT_EQ(reports[1].Value, 2u);
    EXPECT_FALSE(queue.Take(frames, 20, reports, first));
    EXPECT_TRUE(frames.empty() && reports.empty());
}

// The taker is woken once for what comes while it is away, and again once it has taken all.
TEST(ReceptionQueue, WakesTheTakerOncePerTake)
{
    TReceptionQueue queue(4);
    std::vector<TCanMsg> frames;
    std::vector<TReport> reports;
    uint64_t first = 0;
    const TCanMsg frame = Numbered(1);
    EXPECT_TRUE(queue.PushFrames(&frame, 1, 0));
    EXPECT_FALSE(queue.PushStatus(Pack(CanRunning, Ok)));
    EXPECT_FALSE(queue.PushFrames(&frame, 1, 0));
    EXPECT_TRUE(queue.Take(frames, 1, reports, first)) << "it goes on by itself";
    EXPECT_FALSE(queue.PushLine(QStringLiteral("x")));
    EXPECT_FALSE(queue.Take(frames, 4, reports, first));
    EXPECT_TRUE(queue.PushFrames(&frame, 1, 0));
    queue.Clear();
    EXPECT_TRUE(queue.PushFrames(&frame, 1, 0));
}
