/*
 * Checks the send list from its CSV text through to the frames and log lines it produces. Rows
 * built by MakeRow go through WriteSendList and ReadSendList and are compared as text by Describe,
 * so a failed check prints the row's values. TransmitFrame then turns rows into frames, and
 * AutoSendTick is driven with made-up times instead of a clock, which makes the timing tests
 * repeatable. The tick keeps its state in the rows themselves (Countdown and DueUs), so successive
 * RunTicks calls on one vector continue the same run. The last tests feed transmit results to a
 * TRefusalLog in a fixed order and compare the lines it returns.
 */
#include "lists/SendList.h"
#include "lists/SendListFile.h"

#include <gtest/gtest.h>

namespace {

// Written lists must start with exactly these bytes. The read tests put it in front of their lines
// only because the reader drops the first line.
const QByteArray Header = "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval;Flag\r\n";

// Bytes not listed keep the TSendRow default, which the comparisons expect to be zero. The list
// must not be longer than Data, since std::copy checks no bound.
TSendRow MakeRow(uint32_t id, uint8_t dlc, std::initializer_list<uint8_t> data, uint8_t flags = 0, uint32_t interval = 0)
{
    TSendRow row;
    row.Id = id;
    row.Dlc = dlc;
    std::copy(data.begin(), data.end(), row.Data);
    row.Flags = flags;
    // A loaded row starts with its countdown equal to its interval, so rows built here can be
    // compared directly with rows from ReadSendList.
    row.Interval = row.Countdown = interval;
    return row;
}

// Covers the fields a list file can set, plus the countdown derived from the interval. DueUs and
// IdRefusals are left out, so a difference in those would not show up here.
std::string Describe(const TSendRow& row)
{
    std::string text = std::to_string(row.Id) + " dlc " + std::to_string(row.Dlc) + " data";
    // Going through uint8_t and std::to_string prints numbers; streaming the bytes would print
    // characters.
    for (uint8_t byte : row.Data)
        text.append(" ").append(std::to_string(byte));
    return text + " flags " + std::to_string(row.Flags) + " interval " + std::to_string(row.Interval) + " countdown "
           + std::to_string(row.Countdown);
}

} // namespace

// ---- Writing ---------------------------------------------------------------

TEST(SendListFileTest, WritesHeaderAndOneCrLfLinePerRowWithTheAutoBitCleared)
{
    const std::vector<TSendRow> rows = {MakeRow(0x123, 2, {0x11, 0x22}, SendFlags::Auto | 2, 100),
                                        MakeRow(0xFFFFFFFF, 255, {1, 2, 3, 4, 5, 6, 7, 255}, 0xFF, 4294967295u)};
    // Only the Auto bit, value 4, is removed from the flags: 0xFF becomes 251, and Auto | 2
    // becomes 2. Rem. is written as 0 and Zeit as an empty field. A DLC of 255 is written as it
    // stands, not limited to 8.
    EXPECT_EQ(WriteSendList(rows), Header + "291;2;17;34;0;0;0;0;0;0;0;;100;2\r\n"
                                            "4294967295;255;1;2;3;4;5;6;7;255;0;;4294967295;251\r\n");
    EXPECT_EQ(WriteSendList({}), Header);
}

TEST(SendListFileTest, WrittenListReadsBackWithEveryAutoSwitchOff)
{
    // The values sit where a narrower or signed type would spoil them: an identifier of 0x80000000
    // and an interval of 3000000000 both exceed a signed 32-bit integer. A DLC of 12 and the flag
    // bits 0xF0 have to survive as well.
    const std::vector<TSendRow> rows = {MakeRow(0x1FFFFFFF, 8, {9, 8, 7, 6, 5, 4, 3, 2}, SendFlags::Auto | 3, 60000),
                                        MakeRow(5, 12, {}, 1, 0), MakeRow(0x80000000, 0, {}, 0xF0, 3000000000u)};
    const TSendListContent read = ReadSendList(WriteSendList(rows));
    ASSERT_FALSE(read.BadValue);
    ASSERT_EQ(read.Rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TSendRow expected = rows[i];
        // The auto switch is the one thing the round trip may change, so it is cleared in the
        // expected row before comparing.
        expected.Flags &= ~SendFlags::Auto;
        EXPECT_EQ(Describe(read.Rows[i]), Describe(expected));
    }
}

// ---- Reading ---------------------------------------------------------------

struct ReadCase {
    // Becomes part of the test's name, so it has to be unique in the table and use only letters,
    // digits and underscores, as GoogleTest requires.
    const char* Name;
    QByteArray Lines;                   // after the header
    // When a value is bad, these are the rows completed before the faulty line.
    std::vector<TSendRow> Rows;
    // Holds the text of the field that stopped the load; without a value, the whole input was
    // read.
    std::optional<QString> BadValue;
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of a dump
// of the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.Name; }

class SendListReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SendListReadTest, FieldsLandByPosition)
{
    const ReadCase& c = GetParam();
    const TSendListContent read = ReadSendList(Header + c.Lines);
    EXPECT_EQ(read.BadValue, c.BadValue);
    // Has to be an ASSERT, because the loop below indexes both vectors up to the expected size.
    ASSERT_EQ(read.Rows.size(), c.Rows.size());
    for (std::size_t i = 0; i < c.Rows.size(); ++i)
        EXPECT_EQ(Describe(read.Rows[i]), Describe(c.Rows[i])) << "row " << i;
}

// Counting from 0, field 0 is the identifier, 1 the DLC, 2 to 9 the data, 12 the interval and 13
// the flags. Numbers must fit 32 bits before being cut to the field's width: 300 in a data field
// gives 300 - 256 = 44, while 4294967296 stops the load. Fields 10 and 11 are ignored as values
// but still have to be numbers, which is why "R" in field 10 is reported; from the sixteenth field
// on, even letters do no harm.
const ReadCase ReadCases[] = {
    {"IdOnly", "5\r\n", {MakeRow(5, 0, {})}, {}},
    {"EmptyFieldsReadAsZero", "1;2;;4\r\n", {MakeRow(1, 2, {0, 4})}, {}},
    {"FullLine", "291;2;17;34;0;0;0;0;0;0;0;;100;2\r\n", {MakeRow(291, 2, {17, 34}, 2, 100)}, {}},
    {"FlagKeepsEveryBitSoAutoCanBeLoaded", "1;;;;;;;;;;;;7;255\r\n", {MakeRow(1, 0, {}, 255, 7)}, {}},
    {"BytesKeepTheLowEightBits", "1;264;300;511\r\n", {MakeRow(1, 8, {44, 255})}, {}},
    {"RemAndZeitAndFieldFifteenAreIgnored", "1;0;0;0;0;0;0;0;0;0;9;5000;10;2;77\r\n", {MakeRow(1, 0, {}, 2, 10)}, {}},
    {"FieldsAfterTheFifteenthAreIgnored", "1;0;0;0;0;0;0;0;0;0;0;0;0;0;0;abc;x\r\n", {MakeRow(1, 0, {})}, {}},
    {"EmptyLineGivesAZeroRow", "1\r\n\r\n2\r\n", {MakeRow(1, 0, {}), MakeRow(0, 0, {}), MakeRow(2, 0, {})}, {}},
    {"LastLineWithoutLineEnd", "1\r\n2", {MakeRow(1, 0, {}), MakeRow(2, 0, {})}, {}},
    {"LineFeedAlone", "1\n2\n", {MakeRow(1, 0, {}), MakeRow(2, 0, {})}, {}},
    {"LargestUnsignedValue", "4294967295;;;;;;;;;;;;4294967295\r\n", {MakeRow(0xFFFFFFFF, 0, {}, 0, 0xFFFFFFFF)}, {}},
    {"HexadecimalAndSign", "$1F;0x08;x10;+5;-1\r\n", {MakeRow(0x1F, 8, {0x10, 5, 0xFF})}, {}},
    {"NegativeIdWrapsToThirtyTwoBits", "-1\r\n", {MakeRow(0xFFFFFFFF, 0, {})}, {}},
    {"LetterStopsTheLoadKeepingEarlierRows", "1;2\r\n3;q4\r\n5\r\n", {MakeRow(1, 2, {})}, QString("q4")},
    {"BeyondThirtyTwoBits", "4294967296\r\n", {}, QString("4294967296")},
    {"HexadecimalBeyondThirtyTwoBits", "7;$100000000\r\n", {}, QString("$100000000")},
    {"TrailingBlank", "7 \r\n", {}, QString("7 ")},
    {"LetterInAnIgnoredField", "7;0;0;0;0;0;0;0;0;0;R\r\n", {}, QString("R")},
    {"Windows1252TextInTheMessage", "1\r\n\xe4\r\n", {MakeRow(1, 0, {})}, QString::fromUtf8("ä")},
    // "Ä" cut after the first of its two UTF-8 bytes is no UTF-8: read as Windows-1252.
    {"CutUtf8SequenceAtTheEnd", "1;2;\xc3", {}, QString::fromUtf8("Ã")},
    {"WholeUtf8SequenceAtTheEnd", "1;2;\xc3\x84", {}, QString::fromUtf8("Ä")},
};

INSTANTIATE_TEST_SUITE_P(Lines, SendListReadTest, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The first line is dropped without being parsed, so "abc" there does not stop the load and the 9
// after it still becomes a row.
TEST(SendListFileTest, FirstLineIsSkippedWhateverItHolds)
{
    EXPECT_TRUE(ReadSendList("").Rows.empty());
    EXPECT_TRUE(ReadSendList(Header).Rows.empty());
    EXPECT_TRUE(ReadSendList("abc").Rows.empty());
    ASSERT_EQ(ReadSendList("abc\r\n9").Rows.size(), 1u);
    EXPECT_EQ(ReadSendList("abc\r\n9").Rows[0].Id, 9u);
}

TEST(SendListFileTest, VeryLongLineReadsItsFirstFifteenFields)
{
    QByteArray line = "1;2;3";
    // About a million separators push "junk" far beyond the fifteenth field, so it must neither be
    // reported nor slow the load by being split into fields.
    line += QByteArray(1 << 20, ';');
    line += "junk";
    const TSendListContent read = ReadSendList(Header + line);
    ASSERT_FALSE(read.BadValue);
    ASSERT_EQ(read.Rows.size(), 1u);
    EXPECT_EQ(Describe(read.Rows[0]), Describe(MakeRow(1, 2, {3})));

    const TSendListContent longNumber = ReadSendList(Header + QByteArray(100000, '7'));
    ASSERT_TRUE(longNumber.BadValue);
    // The reader hands back the bad value in full; shortening it is left to BadValueMessage.
    EXPECT_EQ(longNumber.BadValue->size(), 100000);
}

TEST(SendListFileTest, MessageShowsAtMostAFewDozenCharactersOfTheBadValue)
{
    // Forty characters is the longest value shown whole. One more, and the first forty are
    // followed by an ellipsis.
    const QString forty(40, QLatin1Char('x'));
    EXPECT_EQ(BadValueMessage("q4"), "'q4' is not a valid integer value");
    EXPECT_EQ(BadValueMessage(forty), "'" + forty + "' is not a valid integer value");
    EXPECT_EQ(BadValueMessage(forty + "y"), "'" + forty + "…' is not a valid integer value");
    EXPECT_EQ(BadValueMessage(QString(1 << 20, QLatin1Char('7'))),
              "'" + QString(40, QLatin1Char('7')) + "…' is not a valid integer value");
}

// ---- Rows and frames -------------------------------------------------------

TEST(SendRowTest, RemoteMarkCyclesZeroTwoThreeAndLeavesOtherBits)
{
    // The mark lives in the two lowest bits. A mark of 1 joins the cycle at 2, and the remaining
    // bits, including Auto (4) within 0xF4, must come through unchanged: 0xF7 gives 0xF4.
    EXPECT_EQ(NextRemoteMark(0), 2);
    EXPECT_EQ(NextRemoteMark(2), 3);
    EXPECT_EQ(NextRemoteMark(3), 0);
    EXPECT_EQ(NextRemoteMark(1), 2);
    EXPECT_EQ(NextRemoteMark(0xF4 | 3), 0xF4);
    EXPECT_EQ(NextRemoteMark(0xF4 | 1), 0xF4 | 2);
}

TEST(SendRowTest, FrameTakesRemoteFromBitOneAndTheIdentifierModeOfTheMoment)
{
    // In the expected flags the low bits carry the length 3, 0x40 marks a remote frame and 0x80 an
    // extended identifier. Marks 2 and 3 both have bit 1 set, so both give 0x43 with a standard
    // identifier.
    const struct {
        uint8_t Mark;
        bool Extended;
        uint32_t Flags;
    } cases[] = {{0, false, 3}, {1, false, 3}, {2, false, 3 | 0x40}, {3, false, 3 | 0x40}, {0, true, 3 | 0x80}, {2, true, 3 | 0xC0}};
    for (const auto& c : cases) {
        // Auto is set in each case to show that this bit of the row does not leak into the frame's
        // flags.
        const TCanMsg frame = TransmitFrame(MakeRow(0x1ABCDEF, 3, {1, 2, 3, 4, 5, 6, 7, 8}, c.Mark | SendFlags::Auto), c.Extended);
        EXPECT_EQ(frame.Id, 0x1ABCDEFu);
        EXPECT_EQ(frame.Flags, c.Flags) << int(c.Mark) << " " << c.Extended;
        // Bytes beyond the DLC are sent as zero although the row holds values there, and remote
        // frames keep their data bytes too.
        EXPECT_EQ(std::vector<uint8_t>(frame.Data, frame.Data + 8), std::vector<uint8_t>({1, 2, 3, 0, 0, 0, 0, 0}));
    }
}

TEST(SendRowTest, DlcAboveEightGoesOutAsEightBytes)
{
    // Both sides of the limit are covered: 8 is passed on, and 15, 16 and 255 must not spill into
    // the flag bits above the length.
    for (uint8_t dlc : {8, 9, 15, 16, 255}) {
        const TCanMsg frame = TransmitFrame(MakeRow(1, dlc, {1, 2, 3, 4, 5, 6, 7, 8}), false);
        EXPECT_EQ(frame.Flags, 8u) << int(dlc);
        EXPECT_EQ(frame.Data[7], 8);
    }
}

// ---- Scheduler tick --------------------------------------------------------

namespace {

// Microseconds in a millisecond: ticks and DueUs count in microseconds, intervals and countdowns
// in milliseconds.
constexpr int64_t Ms = 1000;

// Ticks `rows` at the given times (µs); the times (ms) at which each row went out.
std::vector<std::vector<double>> RunTicks(std::vector<TSendRow>& rows, const std::vector<int64_t>& tickUs, bool enabled = true)
{
    // One list of times per row, empty for a row that was not sent. A time appears more than once
    // when a late tick catches up, because the tick's own time is recorded and not the due time.
    std::vector<std::vector<double>> sent(rows.size());
    for (const int64_t now : tickUs)
        AutoSendTick(rows, enabled, now, [&](std::size_t index) { sent[index].push_back(double(now) / double(Ms)); });
    return sent;
}

// A tick at every millisecond from `fromMs` to `toMs`.
std::vector<int64_t> EveryMs(int64_t fromMs, int64_t toMs)
{
    // Both ends are included, so 0 to 999 gives 1000 ticks.
    std::vector<int64_t> ticks;
    for (int64_t ms = fromMs; ms <= toMs; ++ms)
        ticks.push_back(ms * Ms);
    return ticks;
}

TSendRow AutoRow(uint32_t interval, uint32_t countdown)
{
    TSendRow row = MakeRow(1, 0, {}, SendFlags::Auto, interval);
    // MakeRow sets the countdown to the interval; replacing it lets a test start a row with 0,
    // which is due at the first tick.
    row.Countdown = countdown;
    return row;
}

} // namespace

TEST(AutoSendTickTest, RowGoesOutEveryIntervalFromWhenItsCountdownRunsOut)
{
    // An interval of 0 behaves like 1 at these ticks, one send per tick. With interval and
    // countdown both 10, the sends fall at 10, 20 and so on to 990, which makes 99; with 500 only
    // one fits, as 1000 lies after the last tick.
    const struct {
        uint32_t Interval;
        uint32_t Countdown;
        std::vector<double> FirstMs;
        std::size_t CountIn1000;
    } cases[] = {
        {0, 0, {0, 1, 2, 3}, 1000},
        {1, 0, {0, 1, 2, 3}, 1000},
        {2, 0, {0, 2, 4, 6}, 500},
        {100, 0, {0, 100, 200, 300}, 10},
        {10, 10, {10, 20, 30, 40}, 99},     // interval just typed or loaded: one interval first
        {500, 500, {500}, 1},
    };
    for (const auto& c : cases) {
        std::vector<TSendRow> rows = {AutoRow(c.Interval, c.Countdown)};
        const std::vector<double> sent = RunTicks(rows, EveryMs(0, 999))[0];
        EXPECT_EQ(sent.size(), c.CountIn1000) << c.Interval;
        // Limits the range to what was really sent, so too few sends give a failed comparison
        // instead of reading past the end.
        const std::size_t shown = std::min(sent.size(), c.FirstMs.size());
        EXPECT_EQ(std::vector<double>(sent.begin(), sent.begin() + shown), c.FirstMs) << c.Interval;
    }
}

// Ticks come when the thread and the window get to them: the due times stay on the row's
// grid, and what a late tick owes it sends, so the mean interval is the interval.
TEST(AutoSendTickTest, IrregularTicksNeitherDriftNorLoseDueTimes)
{
    std::vector<int64_t> ticks;
    // A fixed seed and unsigned wrap-around give the same uneven ticks in each run, so a failure
    // can be repeated.
    uint32_t random = 12345;
    for (int64_t now = 0; now < 10'000 * Ms;) {
        ticks.push_back(now);
        random = random * 1103515245u + 12345u;
        now += 300 + int64_t((random >> 8) % 40'000);   // 0.3 to 40.3 ms
    }
    const double lastMs = double(ticks.back()) / double(Ms);
    for (const uint32_t interval : {1u, 7u, 10u, 100u, 1000u}) {
        std::vector<TSendRow> rows = {AutoRow(interval, 0)};
        const std::vector<double> sent = RunTicks(rows, ticks)[0];
        // Due times are 0, interval, 2 × interval and so on up to the last tick. If that came at
        // 9990.5 ms, an interval of 100 would give 99 + 1 = 100 sends. The count holds as long as
        // no gap between ticks is longer than CatchUpWindowUs, since nothing owed is skipped then.
        ASSERT_EQ(sent.size(), std::size_t(lastMs / interval) + 1) << interval;
        for (std::size_t k = 0; k < sent.size(); ++k)
            ASSERT_GE(sent[k], double(k * interval)) << interval << " send " << k;   // never early
        // The next due time is a whole multiple of the interval, whatever the lateness of the
        // ticks before it.
        EXPECT_EQ(rows[0].DueUs, int64_t(sent.size() * interval) * Ms) << interval;
    }
}

// A tick later than the catch-up window (the window was blocked) sends what is due once and
// goes on at the row's next due time on its grid: no burst after a stall.
TEST(AutoSendTickTest, AStallIsNotMadeUpButTheGridIsKept)
{
    // Taken from the constant so the cases follow a change of the window, but it must stay a
    // multiple of the interval 10 for the expected due times to lie on the grid.
    const int64_t windowMs = CatchUpWindowUs / Ms;
    const struct {
        // The tick at 0 leaves 10 as the next due time. At 35 the row owes 10, 20 and 30, so three
        // go out and 40 is next. The oldest owed send goes out however late it is; the window
        // decides whether the due times after it follow.
        int64_t StallTickMs;
        std::size_t SendsThen;
        int64_t NextDueMs;
    } cases[] = {
        {5, 0, 10},
        {10, 1, 20},
        {35, 3, 40},
        {10 + windowMs, 1 + std::size_t(windowMs / 10), 10 + windowMs + 10},
        {20 + windowMs, 2 + std::size_t(windowMs / 10), 20 + windowMs + 10},   // 20 is just within the window
        {21 + windowMs, 1, 20 + windowMs + 10},                                // 20 is too old
        {2005, 1, 2010},
    };
    for (const auto& c : cases) {
        std::vector<TSendRow> rows = {AutoRow(10, 0)};
        // Sends the row once at 0 and so fixes its grid before the late tick.
        RunTicks(rows, {0});
        EXPECT_EQ(RunTicks(rows, {c.StallTickMs * Ms})[0].size(), c.SendsThen) << c.StallTickMs;
        EXPECT_EQ(rows[0].DueUs, c.NextDueMs * Ms) << c.StallTickMs;
    }
}

// A row stops running when its Auto bit or the master switch goes off; it keeps the time it
// had left (rounded up to whole milliseconds) and goes on from there when switched on again.
TEST(AutoSendTickTest, StoppedRowsKeepTheTimeTheyHadLeft)
{
    std::vector<TSendRow> rows = {AutoRow(3, 0), AutoRow(4, 0)};
    EXPECT_EQ(RunTicks(rows, {0}), std::vector<std::vector<double>>({{0}, {0}}));
    // Row 1 was due at 4 ms and is switched off at the tick at 1.5 ms, leaving 2.5 ms, which is
    // rounded up to 3.
    rows[1].Flags = 0;
    EXPECT_EQ(RunTicks(rows, {1'500}), std::vector<std::vector<double>>({{}, {}}));
    EXPECT_EQ(rows[1].Countdown, 3u);   // 2.5 ms left
    EXPECT_FALSE(rows[1].DueUs);

    EXPECT_EQ(RunTicks(rows, {2 * Ms}, false), std::vector<std::vector<double>>({{}, {}}));
    EXPECT_EQ(rows[0].Countdown, 1u);
    // Ticks while the master switch is off must not use up the stored countdown.
    EXPECT_EQ(RunTicks(rows, EveryMs(3, 50), false), std::vector<std::vector<double>>({{}, {}}));
    EXPECT_EQ(rows[0].Countdown, 1u);

    rows[1].Flags = SendFlags::Auto;
    // The stored times count from the tick at 60: row 0 had 1 ms left and goes out at 61, then
    // every 3 ms; row 1 had 3 left and goes out at 63, then every 4.
    EXPECT_EQ(RunTicks(rows, EveryMs(60, 70)), std::vector<std::vector<double>>({{61, 64, 67, 70}, {63, 67}}));
}

TEST(AutoSendTickTest, RowsDueTogetherGoOutInListOrderOncePerDueTime)
{
    // Row 1 has no Auto bit and must not appear in the order at all.
    std::vector<TSendRow> rows = {AutoRow(3, 0), MakeRow(9, 0, {}), AutoRow(1, 0), AutoRow(5, 0)};
    std::vector<std::size_t> order;
    const auto record = [&](std::size_t index) { order.push_back(index); };
    AutoSendTick(rows, true, 0, record);
    EXPECT_EQ(order, std::vector<std::size_t>({0, 2, 3}));
    order.clear();
    AutoSendTick(rows, true, 3 * Ms, record);   // row 2 owes three due times, row 0 one
    // Order follows the list, not the due times: row 0 goes first although row 2 was already due
    // at 1 ms. Row 3 is not due until 5.
    EXPECT_EQ(order, std::vector<std::size_t>({0, 2, 2, 2}));
    order.clear();
    AutoSendTick(rows, true, 3 * Ms, record);   // nothing more at the same time
    EXPECT_TRUE(order.empty());
}

// ---- Refusals in the log ---------------------------------------------------

TEST(RefusalLogTest, AdapterRefusalsAreToldWhenTheyStartAndWithTheirCountWhenTheyEnd)
{
    using enum TTransmitResult;
    TRefusalLog log;
    std::vector<TSendRow> rows(2);
    const TCanMsg frame = TransmitFrame(rows[0], false);
    // Adapter refusals are counted across rows: the three full-buffer results come from rows 0, 1
    // and 0, and a send taken from row 1 ends them. When one reason replaces another, the old one
    // is closed with its count before the new one is announced.
    const struct {
        std::size_t Row;
        TTransmitResult Result;
        QStringList Lines;
    } steps[] = {
        {0, Taken, {}},
        {0, BufferFull, {"Sendepuffer voll: Nachrichten werden verworfen"}},
        {1, BufferFull, {}},
        {0, BufferFull, {}},
        {1, Taken, {"Sendepuffer wieder frei, 3 Nachrichten verworfen"}},
        {0, ListenOnly, {"Lauschmodus: Nachrichten werden nicht gesendet"}},
        {1, ListenOnly, {}},
        {0, NotConnected, {"Lauschmodus beendet, 2 Nachrichten nicht gesendet", "Nicht verbunden: Nachrichten werden nicht gesendet"}},
        {0, Taken, {"Verbunden, 1 Nachricht nicht gesendet"}},
        {1, Taken, {}},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(log.Note(rows[step.Row], step.Row, frame, step.Result), step.Lines) << int(step.Result);
        // Refusals by the adapter are counted in the log, so the row's own counter must stay at
        // zero.
        EXPECT_EQ(rows[step.Row].IdRefusals, 0u);
    }
    EXPECT_EQ(log.AdapterRefusals(), 0u);
}

// An identifier too large for its format is the row's own fault: other rows going out do
// not end its refusals, and it does not end theirs.
TEST(RefusalLogTest, IdentifierRefusalsAreToldPerRow)
{
    using enum TTransmitResult;
    TRefusalLog log;
    // 2048 is one above the largest standard identifier, 5 is valid, and 0xFFFFFFFF exceeds even
    // the extended range.
    std::vector<TSendRow> rows = {MakeRow(2048, 0, {}), MakeRow(5, 0, {}), MakeRow(0xFFFFFFFF, 0, {})};
    const TCanMsg standard = TransmitFrame(rows[0], false);
    const TCanMsg extended = TransmitFrame(rows[2], true);
    QStringList lines;
    for (int i = 0; i < 3; ++i) {
        lines += log.Note(rows[0], 0, standard, IdOutOfRange);
        // Row 1 meets a full buffer in the second round only, so an adapter refusal starts and
        // ends while the other two rows are still being refused.
        lines += log.Note(rows[1], 1, standard, i == 1 ? BufferFull : Taken);
        lines += log.Note(rows[2], 2, extended, IdOutOfRange);
    }
    lines += log.Note(rows[0], 0, standard, Taken);
    // Any result other than IdOutOfRange used here shows that the identifier now fits: ListenOnly
    // first ends row 2's three refusals and then starts an adapter refusal, giving two lines from
    // one call.
    lines += log.Note(rows[2], 2, extended, ListenOnly);
    EXPECT_EQ(lines, QStringList({
        "Senden Nr.: 0 nicht möglich: Identifier 2048 ($800) zu groß. Im Modus \"Standard ID\" ist ein Identifier höchstens 2047 ($7FF).",
        "Senden Nr.: 2 nicht möglich: Identifier 4294967295 ($FFFFFFFF) zu groß. "
        "Im Modus \"Erweiterte ID\" ist ein Identifier höchstens 536870911 ($1FFFFFFF).",
        "Sendepuffer voll: Nachrichten werden verworfen",
        "Sendepuffer wieder frei, 1 Nachricht verworfen",
        "Senden Nr.: 0 wieder möglich, 3 Nachrichten nicht gesendet",
        "Senden Nr.: 2 wieder möglich, 3 Nachrichten nicht gesendet",
        "Lauschmodus: Nachrichten werden nicht gesendet",
    }));
}
