/*
 * Tests the Vector ASC trace format in both directions: frames are turned into text by Written and
 * compared with literal files, and literal files are read back and compared frame by frame.
 * Reading goes through the fixture's Read, which stores the text in a temporary folder and hands
 * the path to ReadTrace; the resulting ReadBack carries the frames, an error text and the reader
 * with its counters. That reader is empty when a file is refused, so the tests assert it before
 * asking for counts. Expected times are UTC seconds while the files hold local dates, which ties
 * these numbers to the fixture's zone. The last test checks the same frames against can-utils
 * where it is installed.
 */
#include "traces/AscTrace.h"
#include "tests/DriverFrames.h"
#include "tests/LocalZone.h"
#include "tests/TestFiles.h"
#include "tests/TraceFiles.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <linux/can/error.h>

namespace {

using namespace DriverFlags;
using namespace std::string_view_literals;

// The dates of an ASC file are local time: the tests run in a zone with summer time.
class AscTraceTest : public testing::Test {
protected:
    // The name matters only to tests that vary it: one stores ASC text under a .log name and still
    // expects it to be read as ASC.
    ReadBack Read(const std::string& content, const char* name = "trace.asc")
    {
        // fromStdString keeps the full length, so content with NUL bytes reaches the file whole; a
        // conversion from a C string would end at the first NUL. Calls with the same name share
        // one path, so a loop must be done with one file before it writes the next.
        return ReadTrace(WriteTestFile(Folder.filePath(name), QByteArray::fromStdString(content)));
    }

    // Held as a member so that the zone is in force for the whole test body, both while dates are
    // written and while they are read. The expected seconds below assume Berlin, one hour ahead of
    // UTC in winter and two in summer.
    TLocalZone Zone;
    // gtest builds a new fixture for each test and QTemporaryDir deletes its folder when
    // destroyed, so no file carries over from one test to the next.
    QTemporaryDir Folder;
};

// What an ErrorFrame line is expected to read back as. The line names no error class or data, so a
// general bus error with length 8 and no given details stands for it.
TCanMsg BusError(uint32_t sec, uint32_t usec)
{
    return Frame(CAN_ERR_BUSERROR, Error | 8, {}, sec, usec);
}

TEST_F(AscTraceTest, WritesAsPythonCanAndReadsTheSameFramesBack)
{
    // The first frame lies a microsecond before this moment, so the recording crosses midnight
    // UTC, and its last frame 26 hours later crosses local midnight too. Times in the file must go
    // on growing past 86400 seconds instead of starting again.
    constexpr uint32_t Midnight = 1765843200;   // 2025-12-16 00:00:00 UTC, 01:00 in Berlin
    // The low bits of the flags hold the length code. Code 15 with eight data bytes is a case of
    // its own: the line shows F as the length but lists eight bytes, and reading must bring back
    // 15, not 8.
    const std::vector<TCanMsg> frames = {
        Frame(0x18FEF100, Extended | 5, {0xF3, 0, 0xFF, 0x10, 0x80}, Midnight - 1, 999999),
        Frame(0x3F0, Remote, {}, Midnight, 0),
        Frame(0x7FF, Remote | 8, {}, Midnight, 1),
        Frame(0x88, Error | 8, {0, 0, 4, 0, 0, 0, 0, 0}, Midnight, 500000),
        Frame(0x123, 8, {1, 2, 3, 4, 5, 6, 7, 8}, Midnight + 3 * 3600 + 25 * 60, 123456),
        Frame(0x100, 15, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, Midnight + 3 * 3600 + 25 * 60, 123456),
        Frame(0, Extended, {}, Midnight + 26 * 3600, 0),
    };
    // Dated at the first frame's millisecond, so that date and seconds give every time exactly.
    const std::string expected = "date Tue Dec 16 12:59:59.999 AM 2025\n"
                                 "base hex  timestamps absolute\n"
                                 "internal events logged\n"
                                 "// UTC offset of the dates: +01:00\n"
                                 "Begin Triggerblock Tue Dec 16 12:59:59.999 AM 2025\n"
                                 "   0.000000 Start of measurement\n"
                                 "   0.000999 1  18FEF100x       Rx   d 5 F3 00 FF 10 80\n"
                                 "   0.001000 1  3F0             Rx   r 0\n"
                                 "   0.001001 1  7FF             Rx   r 8\n"
                                 "   0.501000 1  ErrorFrame\n"
                                 "12300.124456 1  123             Rx   d 8 01 02 03 04 05 06 07 08\n"
                                 "12300.124456 1  100             Rx   d F 11 22 33 44 55 66 77 88\n"
                                 "93600.001000 1  0x              Rx   d 0\n"
                                 "End TriggerBlock\n";
    // Compared as a whole, so column widths count as well. The date keeps .999 of the first
    // frame's .999999 and the line carries the other 0.000999; the frame at midnight exactly is
    // then at 0.001000, and the one 12300.123456 seconds after midnight at 12300.124456.
    EXPECT_EQ(Written(TTraceFormat::Asc, frames), expected);

    const ReadBack back = Read(expected);
    ASSERT_TRUE(back.Reader) << back.Error.toStdString();
    EXPECT_EQ(back.Reader->Format(), TTraceFormat::Asc);
    EXPECT_EQ(back.Reader->MalformedCount(), 0);
    EXPECT_EQ(back.Reader->SkippedCount(), 1);   // "Start of measurement"
    EXPECT_EQ(back.Reader->CountNotes(), QStringList{QStringLiteral("1 Objekte anderer Art übersprungen")});
    // An assertion rather than an expectation, because the loop below indexes both lists by the
    // same number.
    ASSERT_EQ(back.Frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        // An error frame's details have no place in the file: it comes back as a bus error.
        ExpectSameFrame(back.Frames[i], frames[i].Flags & Error ? BusError(frames[i].TimeSec, frames[i].TimeUSec) : frames[i]);
    }
}

TEST_F(AscTraceTest, ReadsWhatOtherToolsWrite)
{
    // Each case is a complete file with the frames and the number of skipped lines it must give.
    // The dates differ in clock and precision, and the expected seconds are UTC: 10:06:30.571 am
    // in January is 09:06:30.571 UTC, and a line at 1.015991 therefore gives 1578387991.586991.
    const struct {
        const char* Writer;
        std::string Content;
        std::vector<TCanMsg> Frames;
        // Lines that are understood but hold no frame. In the first case these are the version
        // comment, the start of measurement, the statistic, the chip status and the TxRq line,
        // which is five; header lines and the trigger block's begin and end are not counted.
        int64_t Skipped;
    } cases[] = {
        {"a measurement program: 12-hour clock, details after the frames, statistics and status",
         "date Tue Jan 07 10:06:30.571 am 2020\r\n"
         "base hex  timestamps absolute\r\n"
         "no internal events logged\r\n"
         "// version 13.0.0\r\n"
         "Begin TriggerBlock Tue Jan 07 10:06:30.571 am 2020\r\n"
         "   0.000000 Start of measurement\r\n"
         "   0.001000 1  Statistic: D 0 R 0 XD 0 XR 0 E 0 O 0 B 0.00%\r\n"
         "   0.010000 CAN 1 Status:chip status error active\r\n"
         "   1.015991 2  12Ax            Tx   d 2 A1 B2  Length = 228000 BitCount = 117 ID = 298x\r\n"
         "   1.100000 1  345             Rx   r  Length = 0 BitCount = 0 ID = 837\r\n"
         "   1.200000 1  ErrorFrame ECC: 10100010\r\n"
         "   1.300000 1  345             TxRq d 1 00\r\n"
         "   2.000000 1  7FF             Rx   d 0 \r\n"
         "End TriggerBlock\r\n",
         {Frame(0x12A, Extended | 2, {0xA1, 0xB2}, 1578387991, 586991), Frame(0x345, Remote, {}, 1578387991, 671000),
          BusError(1578387991, 771000), Frame(0x7FF, 0, {}, 1578387992, 571000)},
         5},
        {"can-utils' log2asc: 24-hour clock without trigger block, remote frames without length, four decimals",
         "date Mon Dec 15 23:59:59 2025\n"
         "base hex  timestamps absolute\n"
         "no internal events logged\n"
         "   0.000000 1  18FEF100x       Rx   d 5 F3 00 FF 10 80\n"
         "   0.0001 2  7FF             Rx   r\n"
         "   0.2500 1  1ABCDEFx        Rx   r 3\n",
         {Frame(0x18FEF100, Extended | 5, {0xF3, 0, 0xFF, 0x10, 0x80}, 1765839599, 0), Frame(0x7FF, Remote, {}, 1765839599, 100),
          Frame(0x1ABCDEF, Extended | Remote | 3, {}, 1765839599, 250000)},
         0},
        {"decimal numbers, each time counted from the line before, the trigger block's date counts",
         "date Thu Mar 04 09:00:00.000 AM 2021\n"
         "base dec  timestamps relative\n"
         "internal events logged\n"
         "Begin Triggerblock Fri Mar 05 01:02:03.250 PM 2021\n"
         "   0.500000 Start of measurement\n"
         "   0.250000 1  291             Rx   d 3 1 255 16\n"
         "   1.000000 1  536870911x      Tx   r 8\n",
         {Frame(0x123, 3, {1, 255, 16}, 1614945724, 0), Frame(0x1FFFFFFF, Extended | Remote | 8, {}, 1614945725, 0)}, 1},
    };
    // In the relative case a skipped line still moves the clock: the block starts at second 3.250,
    // the start of measurement adds 0.5 and the first frame 0.25, so that frame is at second 4.000
    // exactly. Ignoring the skipped line's time would put both frames half a second early.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Writer);
        const ReadBack back = Read(c.Content);
        ASSERT_TRUE(back.Reader) << back.Error.toStdString();
        // The first malformed note is printed on failure, since the count alone does not tell
        // which line was rejected.
        EXPECT_EQ(back.Reader->MalformedCount(), 0) << back.Reader->FirstMalformedNote().toStdString();
        EXPECT_EQ(back.Reader->SkippedCount(), c.Skipped);
        ASSERT_EQ(back.Frames.size(), c.Frames.size());
        for (size_t i = 0; i < c.Frames.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectSameFrame(back.Frames[i], c.Frames[i]);
        }
    }
}

TEST_F(AscTraceTest, DatesAreLocalTimeInEitherClockAndEnglishWhateverTheLocale)
{
    // The clock is chosen by the AM or PM mark: with it the hour runs from 1 to 12, without it
    // from 0 to 23. So 12 AM is 00:00 and 12 PM is noon, while 13 PM, 0 AM and a bare 24 are
    // refused. German month names are accepted too, with the umlaut in UTF-8 or Latin-1.
    const struct {
        const char* Text;
        // A negative value can serve as the mark because a date before the epoch is refused as
        // well: midnight on 1 January 1970 in Berlin is 23:00 UTC the day before.
        int64_t TimeUs;   // -1: no date
    } cases[] = {
        {"Mon Dec 15 11:59:59.999 PM 2025", 1765839599'999000},
        {"Mon Dec 15 23:59:59 2025", 1765839599'000000},
        {"mon dec 15 12:00:00 am 2025", 1765753200'000000},
        {"Mon Dec 15 12:00:00 PM 2025", 1765796400'000000},
        {"Mi Okt 15 10:00:00.5 2025", 1760515200'500000},          // summer time
        {"Sa M\xC3\xA4r 01 08:09:10 2025", 1740812950'000000},
        {"Sa M\xE4r 01 08:09:10 2025", 1740812950'000000},
        {"Sun  Jul 06\t01:02:03.123456 PM 2025", 1751799723'123456},
        {"Mon Foo 15 10:00:00 2025", -1},
        {"Mon Dec 32 10:00:00 2025", -1},
        {"Mon Dec 15 13:00:00 PM 2025", -1},
        {"Mon Dec 15 00:00:00 AM 2025", -1},
        {"Mon Dec 15 24:00:00 2025", -1},
        {"Mon Dec 15 10:00 2025", -1},
        {"Mon Dec 15 10:00:00.1234567 2025", -1},
        {"Mon Dec 15 10:00:00 2025 x", -1},
        {"Mon Dec 15 10:00:00", -1},
        {"Thu Jan 01 12:00:00 AM 1970", -1},   // before the epoch here
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        int64_t timeUs = -1;
        // The return value alone tells whether there is a date; what a failed parse leaves in
        // timeUs is not checked.
        EXPECT_EQ(Asc::ParseDate(c.Text, timeUs), c.TimeUs >= 0);
        if (c.TimeUs >= 0) {
            EXPECT_EQ(timeUs, c.TimeUs);
        }
    }
    // Milliseconds are cut off, not rounded: 123456 µs gives .123, and 999 µs in the next line
    // gives .000. The writer depends on this, as a date rounded up would lie after the first frame
    // and make its offset negative.
    EXPECT_EQ(Asc::FormatDate(1751800923'123456), "Sun Jul 06 01:22:03.123 PM 2025");
    EXPECT_EQ(Asc::FormatDate(1765753200'000999), "Mon Dec 15 12:00:00.000 AM 2025");
    EXPECT_EQ(Asc::FormatDate(1765796400'050000), "Mon Dec 15 12:00:00.050 PM 2025");
}

// Local time names two moments in the hour the clock repeats in autumn; the comment with
// the UTC offset tells which, and dates by the file's offset, whatever the reader's zone.
TEST_F(AscTraceTest, TheUtcOffsetCommentDatesTheRepeatedAutumnHour)
{
    // Clocks go back from 03:00 to 02:00 that night, so both moments read 02:30. Only the offset,
    // +02:00 or +01:00, separates them.
    constexpr uint32_t SummerTime = 1729989000;   // 27.10.2024 02:30 CEST, 00:30 UTC
    constexpr uint32_t WinterTime = 1729992600;   // the same clock reading an hour later, CET
    for (const uint32_t second : {SummerTime, WinterTime}) {
        SCOPED_TRACE(second);
        // The second frame is an hour later. Starting in summer time, it falls on the second
        // 02:30, yet it is not ambiguous in the file because it is stored as seconds since the
        // start. The 250 µs of the first frame do not fit the date's milliseconds and must come
        // back through its line.
        const std::vector<TCanMsg> frames = {Frame(0x100, 1, {1}, second, 250), Frame(0x101, 1, {2}, second + 3600, 0)};
        const std::string content = Written(TTraceFormat::Asc, frames);
        // The same date text is expected for both moments; the next check looks for the offset
        // that differs, and for its place directly before the trigger block.
        EXPECT_NE(content.find("date Sun Oct 27 02:30:00.000 AM 2024\n"), std::string::npos) << content;
        EXPECT_NE(content.find(second == SummerTime ? "\n// UTC offset of the dates: +02:00\nBegin Triggerblock Sun Oct 27 02:30:00.000 AM 2024\n"
                                                    : "\n// UTC offset of the dates: +01:00\nBegin Triggerblock Sun Oct 27 02:30:00.000 AM 2024\n"),
                  std::string::npos) << content;
        const ReadBack back = Read(content);
        ASSERT_TRUE(back.Reader) << back.Error.toStdString();
        EXPECT_EQ(back.Reader->SkippedCount(), 1);   // "Start of measurement"; the comment is the header's
        ASSERT_EQ(back.Frames.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
            ExpectSameFrame(back.Frames[i], frames[i]);
    }
    // An offset that is not a whole hour and belongs to neither of Berlin's shows that the comment
    // wins over the reader's zone: 02:30 at -03:30 is 06:00 UTC. It is also indented, which must
    // not hide it.
    const ReadBack far = Read("date Sun Oct 27 02:30:00.000 AM 2024\n"
                              "base hex  timestamps absolute\n"
                              "  // UTC offset of the dates: -03:30\n"
                              "Begin Triggerblock Sun Oct 27 02:30:00.000 AM 2024\n"
                              "   1.000000 1  100             Rx   d 0\n"
                              "// UTC offset of the dates: +1:00\n"   // not Telvarin's form: a comment like any
                              "   2.000000 1  101             Rx   d 0\n");
    ASSERT_TRUE(far.Reader) << far.Error.toStdString();
    // The one skipped line is the comment with +1:00. The -03:30 comment is taken as part of the
    // header and not counted.
    EXPECT_EQ(far.Reader->SkippedCount(), 1);
    ASSERT_EQ(far.Frames.size(), 2u);
    EXPECT_EQ(far.Frames[0].TimeSec, 1730008801u);   // 06:00 UTC and a second
    // One second after the first frame, so the comment between them left the offset in force
    // unchanged.
    EXPECT_EQ(far.Frames[1].TimeSec, 1730008802u);
}

// Every good frame before and after a bad place is played; what is no frame is counted.
TEST_F(AscTraceTest, SkipsAndCountsWhatIsNoClassicFrame)
{
    // One line per case, all put into a single file between two good frames. The order matters:
    // the note checked at the end names the first malformed case by its line number, so a case
    // added before it moves that number.
    const struct {
        // A view with a length, so that the case with a NUL inside, written with the sv suffix,
        // keeps what follows the NUL. As a plain C string it would end after the identifier and
        // test a shorter line instead.
        std::string_view Line;
        TTextLine Kind;
        // The last case needs 2148 lines: each adds nearly 2^32 seconds, or about 4.295e15 µs, and
        // 2147 of them stay below the signed 64-bit limit of about 9.223e18 while 2148 exceed it.
        // Adding without a range check would overflow there.
        int Times = 1;   // the line so many times over
    } cases[] = {
        {"   0.2 CANFD   1 Rx        123                                   1 0 3  3 11 22 33   130000  130     3000 0 0 0 0 0",
         TTextLine::Unsupported},
        {"   0.2 CANFD   1 Rx   ErrorFrame", TTextLine::Unsupported},
        {"// a comment", TTextLine::Other},
        {"   0.2 Start of measurement", TTextLine::Other},
        {"   0.2 1  Statistic: D 0 R 0 XD 0 XR 0 E 0 O 0 B 0.00%", TTextLine::Other},
        {"   0.2 1  123             TxRq d 0", TTextLine::Other},
        {"   0.2 1  123             Rx   d 2 01", TTextLine::Malformed},            // a byte short
        {"   0.2 1  123             Rx   d 2 01 0", TTextLine::Malformed},          // cut inside a byte
        {"   0.2 1  123             Rx   d 1 100", TTextLine::Malformed},
        {"   0.2 1  123             Rx   d G 01", TTextLine::Malformed},
        {"   0.2 1  123             Rx   x 1 01", TTextLine::Malformed},
        {"   0.2 1  800             Rx   d 0", TTextLine::Malformed},               // beyond 11 bits
        {"   0.2 1  20000000x       Rx   d 0", TTextLine::Malformed},               // beyond 29 bits
        {"   0.2 1  12G             Rx   d 0", TTextLine::Malformed},
        {"   0.2 1  123             Rx", TTextLine::Malformed},
        {"   0.2 1  123", TTextLine::Malformed},
        {"   0.2 1", TTextLine::Malformed},
        {"   0.2", TTextLine::Malformed},
        {"   0. 1  123             Rx   d 0", TTextLine::Malformed},
        {"   4294967296.0 1  123   Rx   d 0", TTextLine::Malformed},                // seconds beyond 32 bits
        {"date Mon Dec 15 10:00 2025", TTextLine::Malformed},
        {"base oct", TTextLine::Malformed},
        {"Begin Triggerblock yesterday", TTextLine::Malformed},
        {"garbage", TTextLine::Malformed},
        {"   0.2 1  123\0            Rx   d 0"sv, TTextLine::Malformed},
        {"\x7F" "ELF\x02\x01\x01", TTextLine::Malformed},
        // Relative times adding up beyond 64 bits of microseconds, and beyond what a frame can carry.
        {"   4294967295.999999 1  123  Rx   d 0", TTextLine::Malformed, 2148},
    };
    // Relative times make each line depend on those before it, which is what lets the repeated
    // last case add up.
    std::string content = "date Mon Dec 15 23:59:59 2025\nbase hex  timestamps relative\n   0.100000 1  100  Rx   d 1 01\n";
    for (const auto& c : cases)
        for (int i = 0; i < c.Times; ++i)
            content += std::string(c.Line) + "\n";
    // By now the running time is beyond what a frame can hold, so the last good frame is readable
    // only because this line starts the count again.
    content += "Begin Triggerblock\n   0.300000 1  101  Rx   d 1 02\n";   // a new block counts from its date again
    const ReadBack back = Read(content);
    ASSERT_TRUE(back.Reader) << back.Error.toStdString();
    ASSERT_EQ(back.Frames.size(), 2u);
    EXPECT_EQ(back.Frames[0].Id, 0x100u);
    EXPECT_EQ(back.Frames[1].Id, 0x101u);
    // 0.3 seconds after the date in the first line. The malformed date and the malformed trigger
    // block in between have therefore not replaced that date, and the identifier 101 read as hex
    // shows that the bad base line changed nothing either.
    EXPECT_EQ(FrameTimeUs(back.Frames[1]), 1765839599'300000);
    // Adds up repetitions, not cases: two unsupported lines, four others, and 20 + 2148 = 2168
    // malformed ones.
    const auto count = [&cases](TTextLine kind) {
        int64_t lines = 0;
        for (const auto& c : cases)
            lines += c.Kind == kind ? c.Times : 0;
        return lines;
    };
    EXPECT_EQ(back.Reader->UnsupportedCount(), count(TTextLine::Unsupported));
    EXPECT_EQ(back.Reader->SkippedCount(), count(TTextLine::Other));
    EXPECT_EQ(back.Reader->MalformedCount(), count(TTextLine::Malformed));
    EXPECT_EQ(back.Reader->FirstMalformedNote(),
              QStringLiteral("Zeile 10 ist fehlerhaft und wird übersprungen:    0.2 1  123             Rx   d 2 01"));
}

// Binary garbage, a line of megabytes and a last line cut short: every good frame around them is read.
TEST_F(AscTraceTest, AHostileFileLosesOnlyItsBadPlaces)
{
    std::string content = "date Mon Dec 15 23:59:59 2025\nbase hex  timestamps absolute\n";
    int id = 0x100;
    // The identifier is captured by reference and goes on counting across calls, so the three
    // groups hold 0x100 to 0x108 and a lost or doubled frame shows up as a wrong identifier.
    const auto frames = [&content, &id](int count) {
        for (int i = 0; i < count; ++i, ++id)
            content += "   1.000000 1  " + QByteArray::number(id, 16).toStdString() + "  Rx   d 2 AB CD\n";
    };
    frames(3);
    // A fixed seed makes the noise the same in every run, so a failure can be repeated. The
    // unsigned arithmetic wraps by definition.
    uint32_t noise = 12345;
    for (int i = 0; i < 256 * 1024; ++i) {
        noise = noise * 1103515245 + 12345;
        content += char(noise >> 16);
    }
    // Ends the noise, so that the next good frame begins on a line of its own and is not swallowed
    // by the last bad one.
    content += '\n';
    frames(3);
    // Three MiB of digits without a line break: the text gives no early sign of being wrong, and
    // the reader has to get past it to the next line without losing the frames there.
    content += std::string(3 << 20, '7') + "\n";
    frames(3);
    // Announces eight bytes but stops inside the last one, with no line break. Identifier 200 must
    // not appear among the frames, not even with seven bytes.
    content += "   2.000000 1  200  Rx   d 8 01 02 03 04 05 06 07 0";
    const ReadBack back = Read(content, "feindlich.log");
    ASSERT_TRUE(back.Reader) << back.Error.toStdString();
    EXPECT_EQ(back.Reader->Format(), TTraceFormat::Asc);
    ASSERT_EQ(back.Frames.size(), 9u);
    for (size_t i = 0; i < back.Frames.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameFrame(back.Frames[i], Frame(uint32_t(0x100 + i), 2, {0xAB, 0xCD}, 1765839600, 0));
    }
    // Only a lower bound, for the noise, the long line and the cut one: the noise contains line
    // breaks of its own and so counts as many lines.
    EXPECT_GE(back.Reader->MalformedCount(), 3);
    EXPECT_EQ(back.Reader->FirstMalformedPlace(), 6);
    EXPECT_TRUE(back.Reader->ErrorText().isEmpty());
}

// Recognition looks for a date or base line in either case, past blank lines and comments.
// Comments alone are not enough, and the keyword must be a whole word, so "dated" does not count.
TEST_F(AscTraceTest, IsRecognisedByItsHeaderAfterComments)
{
    const struct {
        std::string_view Head;
        bool Asc;
    } cases[] = {
        {"date Mon Dec 15 23:59:59 2025\n", true},
        {"\r\n// written by a script\n  // and more\nDATE Mon Dec 15 23:59:59 2025\n", true},
        {"base hex  timestamps absolute\n", true},
        {"// only a comment", false},
        {"dated\n", false},
        {"(1.0) can0 123#11\n", false},
        {"timestamp,arbitration_id,extended,remote,error,dlc,data\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Head);
        EXPECT_EQ(IsAscTrace(c.Head), c.Asc);
    }
    // A header alone is no recording.
    const ReadBack empty = Read(Written(TTraceFormat::Asc, {}), "leer.asc");
    // The counterpart of the other tests' assertion: a refused file leaves no reader, only the
    // reason in Error.
    EXPECT_FALSE(empty.Reader);
    EXPECT_TRUE(empty.Error.contains(QStringLiteral("ist keine Aufzeichnung")));
}

// A frame's time counted from the first frame's, as tools that date a file differently agree on it.
std::vector<TCanMsg> FromFirst(std::vector<TCanMsg> frames)
{
    // An empty list has no first frame to look at and comes back empty. The seconds are widened
    // before the multiplication, which would overflow 32 bits after 4294 seconds.
    const int64_t firstUs = frames.empty() ? 0 : int64_t(frames[0].TimeSec) * 1'000'000 + frames[0].TimeUSec;
    for (TCanMsg& frame : frames) {
        // Needs a list in which no frame is earlier than the first: a negative difference would
        // turn into a huge number in the unsigned fields. From 1765843199.999999 to
        // 1765843200.000000 the result is 1 µs.
        const int64_t us = int64_t(frame.TimeSec) * 1'000'000 + frame.TimeUSec - firstUs;
        frame.TimeSec = uint32_t(us / 1'000'000);
        frame.TimeUSec = uint32_t(us % 1'000'000);
    }
    return frames;
}

// Returns void because gtest's fatal assertions need that. They leave only this function, so after
// a failed run the caller goes on and fails again when it reads the output.
void RunTool(const QString& tool, const QString& input, const QString& output, const QStringList& more = {})
{
    QProcess run;
    run.start(tool, QStringList{QStringLiteral("-I"), input, QStringLiteral("-O"), output} + more);
    // Also false when the program could not be started, so the exit code below is only read from a
    // run that has ended.
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
}

// can-utils' pair both ways: its ASC read by Telvarin, Telvarin's ASC made a candump log by it.
TEST_F(AscTraceTest, AgreesWithCanUtilsBothWays)
{
    const QString log2asc = QStandardPaths::findExecutable(QStringLiteral("log2asc"));
    const QString asc2log = QStandardPaths::findExecutable(QStringLiteral("asc2log"));
    // The test is skipped rather than failed when either tool is missing, as it needs both
    // directions.
    if (log2asc.isEmpty() || asc2log.isEmpty())
        GTEST_SKIP() << "can-utils not installed";
    // The error frame is already the general bus error, since details would be lost in ASC and the
    // comparison below makes no exception for it. The first frame's 999999 µs force a carry in
    // nearly every difference.
    const std::vector<TCanMsg> frames = {
        Frame(0x044, 5, {0x2A, 0x36, 0x6C, 0x2B, 0xBA}, 1765843199, 999999),
        Frame(0x18FEF100, Extended | 8, {0xF3, 0, 0xFF, 1, 2, 3, 4, 5}, 1765843200, 0),
        Frame(0x3F0, Remote, {}, 1765843200, 1),
        Frame(0x7FF, Remote | 8, {}, 1765843200, 250000),
        Frame(0x1ABCDEF, Extended | Remote | 3, {}, 1765843201, 0),
        BusError(1765843201, 500000),
        Frame(0x7FF, 0, {}, 1765843200 + 3 * 3600, 123456),
        Frame(0, Extended | 1, {0x80}, 1765843200 + 26 * 3600, 999999),
    };
    // The first frame becomes 0 and the second 1 µs; the last, 26 hours after midnight with 999999
    // µs, becomes 93601 seconds exactly.
    const std::vector<TCanMsg> expected = FromFirst(frames);

    // Telvarin's ASC through asc2log.
    const QString ascPath = WriteTestFile(Folder.filePath("telvarin.asc"), QByteArray::fromStdString(Written(TTraceFormat::Asc, frames)));
    const QString backPath = Folder.filePath("asc2log.log");
    RunTool(asc2log, ascPath, backPath);
    // log2asc's ASC of Telvarin's candump log.
    const QString logPath = WriteTestFile(Folder.filePath("telvarin.log"), QByteArray::fromStdString(Written(TTraceFormat::Candump, frames)));
    const QString theirAsc = Folder.filePath("log2asc.asc");
    // log2asc takes the interfaces to convert as arguments after its options.
    RunTool(log2asc, logPath, theirAsc, {QStringLiteral("can0")});

    // Both files go through the same reader, one a candump log made from the ASC written here, the
    // other an ASC made from the candump log written here. Each therefore checks one writer and
    // one reader against an independent program.
    for (const QString& path : {backPath, theirAsc}) {
        SCOPED_TRACE(path.toStdString());
        const ReadBack back = ReadTrace(path);
        ASSERT_TRUE(back.Reader) << back.Error.toStdString();
        EXPECT_EQ(back.Reader->MalformedCount(), 0) << back.Reader->FirstMalformedNote().toStdString();
        // Compared by distance from the first frame: a tool that dates its file in whole seconds
        // shifts every frame by the same amount, which is no disagreement.
        const std::vector<TCanMsg> read = FromFirst(back.Frames);
        ASSERT_EQ(read.size(), expected.size());
        for (size_t i = 0; i < read.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectSameFrame(read[i], expected[i]);
        }
    }
}

} // namespace
