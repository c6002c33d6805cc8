/*
 * Checks how BuildCanMessage turns a driver frame into a TCanMessage: the time, the flags and the
 * data bytes. Frame supplies the input, with eight distinct bytes whatever length its flags give.
 */
#include "core/CanMessage.h"

#include <gtest/gtest.h>

namespace {

TCanMsg Frame(uint32_t flags, uint32_t sec = 0, uint32_t usec = 0)
{
    TCanMsg frame;
    frame.Id = 0x123;
    frame.Flags = flags;
    for (int i = 0; i < 8; ++i)
        frame.Data[i] = static_cast<uint8_t>(0xA0 + i);
    frame.TimeSec = sec;
    frame.TimeUSec = usec;
    return frame;
}

} // namespace

TEST(CanMessage, TimeIsMillisecondsAndWrapsAt32Bits)
{
    struct Case { uint32_t sec, usec, time; };
    // Microseconds are cut, not rounded: 999999 gives 999 ms. 4294967 s and 296 ms make 4294967296
    // ms, which is 2^32 and wraps to 0.
    for (const Case c : {Case{0, 999999, 999}, Case{1, 0, 1000}, Case{4294967, 296000, 0}, Case{4294967, 295999, 4294967295u}}) {
        TCanMessage msg;
        BuildCanMessage(Frame(0, c.sec, c.usec), msg);
        EXPECT_EQ(msg.Time, c.time) << c.sec << " s " << c.usec << " us";
    }
}

TEST(CanMessage, FlagsAndDataFollowTheDriverFrame)
{
    TCanMessage msg;
    msg.IntervalCount = 7;   // a reused buffer must come out as a fresh record
    msg.IntervalSum = 9;
    BuildCanMessage(Frame(0xC3), msg);
    EXPECT_EQ(msg.Id, 0x123u);
    EXPECT_EQ(msg.Flags, ExtendedFlag | RemoteFlag);
    EXPECT_EQ(msg.Dlc, 3);
    EXPECT_EQ(msg.Data[2], 0xA2);
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(msg.Data[i], 0) << i;
    EXPECT_EQ(msg.IntervalCount, 0u);
    EXPECT_EQ(msg.IntervalSum, 0u);

    // The same msg again: length 2 must clear the byte 0xA2 that the call before left in Data[2].
    BuildCanMessage(Frame(0x80 | 0x02), msg);
    EXPECT_EQ(msg.Flags, ExtendedFlag);
    EXPECT_EQ(msg.Data[2], 0);
}

TEST(CanMessage, LengthAboveEightKeepsDlcButCopiesEightBytes)
{
    // The word behind msg shows whether a length of 15 made the copy run past its end.
    struct Guarded { TCanMessage msg; uint32_t after = 0xDEADBEEF; } guarded;
    BuildCanMessage(Frame(0x0F), guarded.msg);
    EXPECT_EQ(guarded.msg.Dlc, 15);
    EXPECT_EQ(guarded.msg.Data[7], 0xA7);
    EXPECT_EQ(guarded.after, 0xDEADBEEF);
}
