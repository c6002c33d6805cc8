/*
 * Drives the two halves of change marking by hand: TIdList::Receive works out which data bits a
 * new frame altered, and TChangeHighlight turns such a bit mask into levels that fade with time.
 * The tests supply the clock themselves: Changed notes bits, the next Beat stamps them with its
 * own time, and later beats lower the levels and report the bytes that need drawing again. Entries
 * are plain indexes, so Insert has to shift the fades along with the list, and Restart has to come
 * first to set the number of entries.
 */
#include "lists/ChangeHighlight.h"
#include "lists/IdList.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

// The length follows from the list, so Dlc and the copied bytes cannot disagree. The list must fit
// into message.Data.
TCanMessage Message(uint32_t id, uint32_t time, std::initializer_list<uint8_t> data)
{
    TCanMessage message;
    message.Id = id;
    message.Time = time;
    message.Dlc = uint8_t(data.size());
    std::copy(data.begin(), data.end(), message.Data);
    return message;
}

// What a beat reported: entry -> bytes to show anew.
using TReported = std::map<size_t, uint8_t>;

// Runs one beat and collects its callbacks. The masks are joined with |=, so an entry reported
// twice in one beat keeps both sets of bytes. In a mask bit n stands for byte n: 0x80 is byte 7.
// The returned time for the next beat goes to next, and is empty when nothing is left to fade.
TReported BeatAt(TChangeHighlight& highlight, int64_t ms, std::optional<int64_t>* next = nullptr)
{
    TReported reported;
    const auto due = highlight.Beat(ms, [&](size_t entry, uint8_t bytes) { reported[entry] |= bytes; });
    if (next)
        *next = due;
    return reported;
}

} // namespace

TEST(ChangeHighlightTest, TheIdListTellsWhichShownBitsAFrameChanged)
{
    struct TCase {
        const char* Name;
        TCanMessage Next;
        uint64_t Bits;
    };
    // Byte n of the frame fills bits 8n to 8n+7 of the mask. 0x12 to 0x13 differs by 0x01 and 0x34
    // to 0xB4 by 0x80, together 0x8001. The added third byte is marked whole although its value is
    // 0, since it was not shown before.
    const TCase cases[] = {
        {"the same bytes", Message(0x123, 10, {0x12, 0x34}), 0},
        {"bits of both bytes", Message(0x123, 10, {0x13, 0xB4}), 0x8001},
        {"a longer frame: the new byte whole", Message(0x123, 10, {0x12, 0x34, 0x00}), 0xFF0000},
        {"a shorter frame: nothing for the byte gone", Message(0x123, 10, {0x10}), 0x02},
        {"the same time again", Message(0x123, 0, {0x12, 0x35}), 0x0100},
    };
    for (const TCase& c : cases) {
        TIdList ids;
        // A marker value: it has to survive the first frame, which shows that Receive leaves bits
        // untouched when there is nothing to compare with.
        uint64_t bits = 0xDEAD;
        ids.Receive(Message(0x123, 0, {0x12, 0x34}), nullptr, nullptr, &bits);
        EXPECT_EQ(bits, 0xDEADu) << "the first frame is no change";
        EXPECT_EQ(ids.Receive(c.Next, nullptr, nullptr, &bits), TIdList::TResult::Updated);
        EXPECT_EQ(bits, c.Bits) << c.Name;
    }
}

// A change shows at full strength from the beat after it, loses a step every StepMs and is
// gone after FadeMs; changing again lights it anew.
TEST(ChangeHighlightTest, AChangeFadesInStepsAndAnotherLightsItAnew)
{
    TChangeHighlight highlight;
    highlight.Restart(1);
    // An earlier beat at 900 ms, so that the fade below is seen to count from the beat at 1000 ms
    // that follows the change and not from the last one before it.
    BeatAt(highlight, 900);
    highlight.Changed(0, 0x0100);   // bit 0 of byte 1
    EXPECT_EQ(highlight.BitLevel(0, 8), TChangeHighlight::Steps) << "before the beat that shows it";

    struct TStep {
        int64_t BeatMs;
        int Level;
        bool Reported;
        std::optional<int64_t> Next;
    };
    // The level is 16 less the whole 125 ms steps since 1000 ms: at 1999 ms, 999 / 125 gives 7,
    // hence 9. A late beat skips levels but reports once, and a beat within the same step, as at
    // 1100 ms, reports nothing. The next time is the coming step boundary, not the beat plus 125.
    const TStep steps[] = {
        {1000, 16, true, 1125},  {1100, 16, false, 1125}, {1125, 15, true, 1250}, {1999, 9, true, 2000},
        {2000, 8, true, 2125},   {2874, 2, true, 2875},   {2875, 1, true, 3000},  {3000, 0, true, std::nullopt},
        {5000, 0, false, std::nullopt},
    };
    for (const TStep& step : steps) {
        std::optional<int64_t> next;
        const TReported reported = BeatAt(highlight, step.BeatMs, &next);
        EXPECT_EQ(highlight.BitLevel(0, 8), step.Level) << step.BeatMs;
        EXPECT_EQ(highlight.ByteLevel(0, 1), step.Level) << step.BeatMs;
        EXPECT_EQ(highlight.BitLevel(0, 9), 0) << step.BeatMs;
        EXPECT_EQ(highlight.ByteLevel(0, 0), 0) << step.BeatMs;
        EXPECT_EQ(reported, (step.Reported ? TReported{{0, 0x02}} : TReported{})) << step.BeatMs;
        EXPECT_EQ(next, step.Next) << step.BeatMs;
    }
    // A bit that keeps changing stays at full strength.
    for (int64_t ms = 5100; ms < 5600; ms += 40) {
        // The level is already full here, yet the byte is reported on each beat, because the new
        // change restarts its time.
        highlight.Changed(0, 0x0100);
        std::optional<int64_t> next;
        EXPECT_EQ(BeatAt(highlight, ms, &next), (TReported{{0, 0x02}})) << ms;
        EXPECT_EQ(highlight.BitLevel(0, 8), TChangeHighlight::Steps) << ms;
        EXPECT_EQ(next, ms + TChangeHighlight::StepMs) << ms;
    }
}

// A byte shows its most recently changed bit; a bit keeps its own time.
TEST(ChangeHighlightTest, EachBitKeepsItsOwnTimeAndAByteShowsItsNewest)
{
    TChangeHighlight highlight;
    highlight.Restart(1);
    highlight.Changed(0, 0x01);
    BeatAt(highlight, 0);
    highlight.Changed(0, 0x80);
    EXPECT_EQ(BeatAt(highlight, 1000), (TReported{{0, 0x01}}));
    // Lit at 0 ms, bit 0 has lost 1000 / 125 = 8 steps, while bit 7 was stamped by this very beat.
    EXPECT_EQ(highlight.BitLevel(0, 0), 8);
    EXPECT_EQ(highlight.BitLevel(0, 7), 16);
    EXPECT_EQ(highlight.ByteLevel(0, 0), 16);
    BeatAt(highlight, 2000);
    EXPECT_EQ(highlight.BitLevel(0, 0), 0);
    EXPECT_EQ(highlight.ByteLevel(0, 0), 8);
}

// Entries inserted before a fading entry move it down; Restart forgets every change.
TEST(ChangeHighlightTest, InsertedEntriesMoveTheFadesAfterThemAndRestartForgetsThem)
{
    TChangeHighlight highlight;
    highlight.Restart(3);
    highlight.Changed(1, 0xFF);
    highlight.Changed(2, uint64_t(1) << 63);
    EXPECT_EQ(BeatAt(highlight, 0), (TReported{{1, 0x01}, {2, 0x80}}));

    // Room is made before the inserts, and its result is checked since the Insert calls that
    // follow report no failure.
    ASSERT_TRUE(highlight.MakeRoom(5));
    highlight.Insert(0);   // before both
    // The indexes already count the first insert: the fades at 1 and 2 have become 2 and 3, and
    // this one pushes the second on to 4.
    highlight.Insert(3);   // between them
    EXPECT_EQ(highlight.ByteLevel(0, 0), 0);
    EXPECT_EQ(highlight.ByteLevel(1, 0), 0);
    EXPECT_EQ(highlight.ByteLevel(2, 0), 16);
    EXPECT_EQ(highlight.ByteLevel(3, 7), 0);
    EXPECT_EQ(highlight.BitLevel(4, 63), 16);
    EXPECT_EQ(BeatAt(highlight, 125), (TReported{{2, 0x01}, {4, 0x80}}));

    // One fades out, its pool place goes to the next entry that changes.
    highlight.Changed(2, 0x01);
    BeatAt(highlight, 250);
    // Bit 0 of entry 2 was lit again at 250 ms and stands at 1 after 15 steps. Entry 4 ran out at
    // 2000 ms and is reported one last time, so that its mark gets removed.
    EXPECT_EQ(BeatAt(highlight, 2125), (TReported{{2, 0x01}, {4, 0x80}}));
    EXPECT_EQ(highlight.BitLevel(4, 63), 0);
    highlight.Changed(0, 0x10);
    highlight.Insert(1);
    // The old fade, now at entry 3, is still within its fifteenth step at 2130 ms and so is not
    // reported. The change noted for entry 0 before the insert stays there.
    EXPECT_EQ(BeatAt(highlight, 2130), (TReported{{0, 0x01}}));
    EXPECT_EQ(highlight.ByteLevel(0, 0), 16);
    EXPECT_EQ(highlight.ByteLevel(3, 0), 1);

    highlight.Restart(6);
    for (size_t entry = 0; entry < 6; ++entry)
        EXPECT_EQ(highlight.ByteLevel(entry, 0), 0) << entry;
    // Starts with a value, so that the check below proves the beat emptied it.
    std::optional<int64_t> next = 0;
    EXPECT_EQ(BeatAt(highlight, 2140, &next), TReported{});
    EXPECT_FALSE(next);
}
