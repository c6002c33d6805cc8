/*
 * Tests the TRC format in both directions: version 2.1 as written, and versions 1.1, 1.3, 2.0 and
 * 2.1 as read. Frames carry absolute times, while a TRC file holds a start time in days and gives
 * each line an offset in milliseconds, so the tables pair the two forms. Written calls the writer
 * directly, and the reading tests pass text through a temporary file and ReadTrace. The last two
 * tests cover headers that make the whole file unreadable, and bad lines that are only skipped and
 * counted.
 */
#include "traces/TraceFormat.h"
#include "tests/DriverFrames.h"
#include "tests/TestFiles.h"
#include "tests/TraceFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace DriverFlags;

// Runs one fresh writer over the frames and returns its text. Finish comes after the last frame.
// Without frames it is the only call that gets the output, so the header of an empty trace has to
// come from there.
std::string Written(const std::vector<TCanMsg>& frames)
{
    const std::unique_ptr<TTraceWriter> writer = TraceFormatInfo(TTraceFormat::Trc).MakeWriter();
    std::string out;
    for (const TCanMsg& frame : frames)
        EXPECT_EQ(writer->Write(frame, out), 1);
    writer->Finish(out);
    return out;
}

// The start time counts days, with 1970-01-01 as day 25569. The first frame of the table comes one
// microsecond before 1765843200 s, which is 20438 whole days, so the value lies just under 25569 +
// 20438 = 46007. A microsecond is about 0.0000000000116 days, so the twelve decimals are needed to
// keep it.
constexpr char WrittenHeader[] = ";$FILEVERSION=2.1\r\n"
                                 ";$STARTTIME=46006.999999999988\r\n"
                                 ";$COLUMNS=N,O,T,B,I,d,R,L,D\r\n"
                                 ";\r\n"
                                 ";   Geschrieben von Telvarin\r\n"
                                 ";   Nummer, Zeit seit dem Start [ms], Typ, Bus, ID [hex], Rx/Tx, reserviert, DLC, Daten [hex]\r\n"
                                 ";---+-- ------+------ +- +- --+----- +- +- +--- +- -- -- -- -- -- -- --\r\n";

// One line as version 2.1 writes it, and its frame. As the same text is also read back, column
// widths and number of blanks must match the writer exactly.
struct TrcCase {
    const char* Line;
    // Offsets count from the first frame: 1765843199 s is 0.999999 s before it and gives -999.999.
    // In the error rows the direction comes from the top bit of the third data byte, so 0x81
    // becomes Tx with code 01. The last two columns hold the eighth and then the seventh data
    // byte, 7F before 60.
    TCanMsg Frame;
};

// Times from one microsecond before midnight on, the first the start; one goes back before it.
const TrcCase TrcRoundTrips[] = {
    {"      1         0.000 DT  1     0123 Rx -  3    01 02 03\r\n", Frame(0x123, 3, {1, 2, 3}, 1765843199, 999999)},
    {"      2         0.001 DT  1 18FEF100 Rx -  8    F3 00 FF 10 80 01 02 03\r\n",
     Frame(0x18FEF100, Extended | 8, {0xF3, 0, 0xFF, 0x10, 0x80, 1, 2, 3}, 1765843200, 0)},
    {"      3       250.001 RR  1     07FF Rx -  8\r\n", Frame(0x7FF, Remote | 8, {}, 1765843200, 250000)},
    {"      4   3600000.002 RR  1 1FFFFFFF Rx -  0\r\n", Frame(0x1FFFFFFF, Extended | Remote, {}, 1765846800, 1)},
    {"      5   3600000.002 DT  1     0000 Rx -  15   11 22 33 44 55 66 77 88\r\n",
     Frame(0, 15, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, 1765846800, 1)},
    // error frames: a stuff error received, a bit error in transmitting with both counters
    {"      6      -999.999 ER  1          Rx -  5    04 00 00 00 00\r\n", Frame(0x88, Error | 8, {0, 0, 0x04}, 1765843199, 0)},
    {"      7       500.001 ER  1          Tx -  5    01 01 00 7F 60\r\n",
     Frame(0x288, Error | 8, {0, 0, 0x81, 0, 0, 0, 0x60, 0x7F}, 1765843200, 500000)},
};

TEST(TrcTraceTest, WritesVersion2Point1AndReadsEachKindOfFrameBack)
{
    std::vector<TCanMsg> frames;
    std::string expected = WrittenHeader;
    for (const TrcCase& c : TrcRoundTrips) {
        frames.push_back(c.Frame);
        // The running number in each line is part of the comparison, so the rows have to stay in
        // the order of their numbers.
        expected += c.Line;
    }
    EXPECT_EQ(Written(frames), expected);

    QTemporaryDir folder;
    // The name ends in .log, so the format has to be recognised by the content.
    const ReadBack back = ReadTrace(WriteTestFile(folder.filePath("trace.log"), QByteArray::fromStdString(expected)));
    ASSERT_TRUE(back.Reader) << back.Error.toStdString();
    EXPECT_EQ(back.Reader->Format(), TTraceFormat::Trc);
    EXPECT_EQ(back.Reader->MalformedCount(), 0);
    ASSERT_EQ(back.Frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(TrcRoundTrips[i].Line);
        ExpectSameFrame(back.Frames[i], frames[i]);
    }
}

TEST(TrcTraceTest, AnEmptyTraceIsAHeaderStartingIn1970)
{
    const std::string written = Written({});
    // With no first frame to take the start from, the time is day 25569, the beginning of 1970.
    // The rest of the header is left to the round trip test.
    EXPECT_TRUE(written.starts_with(";$FILEVERSION=2.1\r\n;$STARTTIME=25569.000000000000\r\n")) << written;
}

// The same three frames, a status line and a CAN FD frame as each version writes them.
TEST(TrcTraceTest, ReadsEachVersion)
{
    const struct {
        const char* Version;
        const char* Lines;
        // Only the tables of versions 2.0 and 2.1 contain a CAN FD line. Its length is given as 12
        // in the one and as the code 9 in the other, both for twelve bytes of data.
        int64_t Unsupported;
    } cases[] = {
        {"1.1",
         ";$FILEVERSION=1.1\r\n;$STARTTIME=25569.5\r\n;\r\n;   Message Number\r\n"
         "     1)      1841.9  Rx         0001  8  00 11 22 33 44 55 66 77 \r\n"
         "     2)      1842.3  Rx     1FFFFFFF  4  RTR \r\n"
         "     3)      1850.0  Warng  FFFFFFFF  4  00 00 00 08  BUSHEAVY \r\n"
         "     4)      1900.5  Tx         07FF  0  \r\n",
         0},
        {"1.3",
         ";$FILEVERSION=1.3\r\n;$STARTTIME=25569.5\r\n"
         "     1)      1841.9 1  Rx         0001 -  8    00 11 22 33 44 55 66 77 \r\n"
         "     2)      1842.3 1  Rx     1FFFFFFF -  4    RTR \r\n"
         "     3)      1850.0 1  Error        0001 -  5    00 00 00 00 00 \r\n"
         "     4)      1900.5 1  Tx         07FF -  0    \r\n",
         0},
        {"2.0",
         ";$FILEVERSION=2.0\n;$STARTTIME=25569.5\n;$COLUMNS=N,O,T,I,d,l,D\n"
         "      1      1841.900 DT     0001 Rx 8  00 11 22 33 44 55 66 77\n"
         "      2      1842.300 RR 1FFFFFFF Rx 4\n"
         "      3      1850.000 ST          Rx 00 00 00 08\n"
         "      4      1860.000 FD     0400 Rx 12 00 11 22 33 44 55 66 77 88 99 AA BB\n"
         "      5      1900.500 DT     07FF Tx 0\n",
         1},
        {"2.1 (its own order of columns)",
         ";$FILEVERSION=2.1\n;$STARTTIME=25569.5\n;$COLUMNS=N,O,T,I,B,d,R,L,D\n"
         "      1      1841.900 DT     0001  1 Rx -  8    00 11 22 33 44 55 66 77\n"
         "      2      1842.300 RR 1FFFFFFF  1 Rx -  4\n"
         "      3      1850.000 EV      -    1 Rx -  3    41 42 43\n"
         "      4      1860.000 FB     0400  1 Rx -  9    00 11 22 33 44 55 66 77 88 99 AA BB\n"
         "      5      1900.500 DT     07FF  2 Tx -  0\n",
         1},
    };
    // The start 25569.5 is noon on 1970-01-01, or 43200 s. An offset of 1841.9 ms then gives
    // second 43201 and 841900 microseconds.
    const TCanMsg expected[] = {
        Frame(0x001, 8, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}, 43201, 841900),
        Frame(0x1FFFFFFF, Extended | Remote | 4, {}, 43201, 842300),
        Frame(0x7FF, 0, {}, 43201, 900500),
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        const ReadBack back = ReadTrace(WriteTestFile(folder.filePath("version.trc"), c.Lines));
        ASSERT_TRUE(back.Reader) << back.Error.toStdString();
        EXPECT_EQ(back.Reader->MalformedCount(), 0) << back.Reader->FirstMalformedNote().toStdString();
        // Each version has one line that is neither a frame nor damage: Warng, Error, ST or EV. It
        // has a counter of its own and must not raise the malformed count.
        EXPECT_EQ(back.Reader->SkippedCount(), 1);
        EXPECT_EQ(back.Reader->UnsupportedCount(), c.Unsupported);
        ASSERT_EQ(back.Frames.size(), std::size(expected));
        for (size_t i = 0; i < back.Frames.size(); ++i)
            ExpectSameFrame(back.Frames[i], expected[i]);
    }
}

TEST(TrcTraceTest, RefusesAVersionOrColumnsItCannotRead)
{
    // A line that fits the columns of version 2.0. It is put behind the faulty headers, so that
    // the refusal comes from the header and not from a lack of frames.
    const char frames[] = "      1      1841.900 DT     0001 Rx 1  00\n";
    const struct {
        // The version with unprintable bytes is split into two literals, because \xff followed by
        // 2 would be read as one longer escape. The message shows such bytes as question marks.
        // The refused column lists have an unknown letter, both L and l, or D before the end.
        const char* Header;
        const char* Message;   // %1: the file
    } cases[] = {
        {";$FILEVERSION=3.0\n", "Die Datei \"%1\" ist eine TRC-Aufzeichnung der Version \"3.0\", die nicht gelesen werden kann "
                                "(gelesen werden die Versionen 1.1, 1.2, 1.3, 2.0 und 2.1)."},
        {";$FILEVERSION=\x01\xff" "2.1\n", "Die Datei \"%1\" ist eine TRC-Aufzeichnung der Version \"??2.1\", die nicht gelesen werden "
                                           "kann (gelesen werden die Versionen 1.1, 1.2, 1.3, 2.0 und 2.1)."},
        {";$FILEVERSION=\n", "Die Datei \"%1\" ist eine TRC-Aufzeichnung der Version \"\", die nicht gelesen werden kann "
                             "(gelesen werden die Versionen 1.1, 1.2, 1.3, 2.0 und 2.1)."},
        {";$FILEVERSION=2.0\n;$COLUMNS=N,O,X,I,L,D\n", "Die Datei \"%1\" ist eine TRC-Aufzeichnung mit unbekannten Spalten \"N,O,X,I,L,D\"."},
        {";$FILEVERSION=2.0\n;$COLUMNS=N,O,T,I,L,l,D\n", "Die Datei \"%1\" ist eine TRC-Aufzeichnung mit unbekannten Spalten \"N,O,T,I,L,l,D\"."},
        {";$FILEVERSION=2.0\n;$COLUMNS=N,O,T,D,I,L\n", "Die Datei \"%1\" ist eine TRC-Aufzeichnung mit unbekannten Spalten \"N,O,T,D,I,L\"."},
        // a header without a frame is no recording
        {";$FILEVERSION=2.0\n;$COLUMNS=N,O,T,I,d,L,D\n;\n", "Die Datei \"%1\" ist keine Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC)."},
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Header);
        // Only the last header ends in a lone semicolon line, and that marks it as the case
        // without frames.
        const bool withFrames = !QByteArray(c.Header).endsWith(";\n");
        const QString path = WriteTestFile(folder.filePath("falsch.trc"), QByteArray(c.Header) + (withFrames ? frames : ""));
        const ReadBack back = ReadTrace(path);
        EXPECT_FALSE(back.Reader);
        EXPECT_EQ(back.Error, QString::fromUtf8(c.Message).arg(path));
    }
}

// Frames before and after a bad place are played; the first bad line is named.
TEST(TrcTraceTest, SkipsAndCountsMalformedLinesAndGarbage)
{
    QByteArray content = ";$FILEVERSION=2.1\r\n;$STARTTIME=25569\r\n;$COLUMNS=N,O,T,B,I,d,R,L,D\r\n"
                         "      1         1.000 DT  1     0100 Rx -  1    01\r\n";
    // Apart from the last entry, which breaks off after its number, the lines keep the shape of a
    // good one and go wrong in the columns after it.
    const char* bad[] = {
        "      2         1.000 DT  1     0800 Rx -  1    01",       // beyond 11 bits
        "      2         1.000 DT  1 20000000 Rx -  1    01",       // beyond 29 bits
        "      2         1.000 DT  1     0100 Rx -  2    01",       // fewer bytes than the length
        "      2         1.000 DT  1     0100 Rx -  1    01 02",    // more
        "      2         1.000 DT  1     0100 Rx -  16   01",
        "      2         1.000 DT  1     0100 Rx -  1    1",
        "      2         1.000 DT  1     0100 Rx -  1    0G",
        "      2         1.000 DT  1     0100 Xx -  1    01",
        "      2         1.x00 DT  1     0100 Rx -  1    01",
        "      2     -1001.000 DT  1     0100 Rx -  1    01",       // before 1970
        "      2         1.000 RR  1     0100 Rx -  1    01",       // a remote frame with data
        "      2         1.000 XY  1     0100 Rx -  1    01",
        "      2         1.000 ER  1          Rx -  5    01 00 00",
        "      2         1.000 DT  1     0100 Rx -  8    01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11",
        "      2",
    };
    for (const char* line : bad)
        content += QByteArray(line) + "\r\n";
    const char garbage[] = "\x00\xff\xfe garbage \x01\x02";
    // The length is passed explicitly because the bytes begin with a zero, where a plain C string
    // would end. The subtraction leaves out the terminating zero.
    content += QByteArray(garbage, sizeof garbage - 1) + "\r\n";
    // A very long line must count as one malformed line and not as several pieces.
    content += QByteArray(5000, 'x') + "\r\n";
    content += "      3         2.500 DT  1     0101 Rx -  1    02\r\n";
    QTemporaryDir folder;
    const ReadBack back = ReadTrace(WriteTestFile(folder.filePath("kaputt.trc"), content));
    ASSERT_TRUE(back.Reader) << back.Error.toStdString();
    ASSERT_EQ(back.Frames.size(), 2u);
    // One millisecond after the start is 1000 microseconds. The frame after the garbage, at 2.500
    // ms, shows that reading went on to the end.
    ExpectSameFrame(back.Frames[0], Frame(0x100, 1, {1}, 0, 1000));
    ExpectSameFrame(back.Frames[1], Frame(0x101, 1, {2}, 0, 2500));
    // The 15 lines of the table, plus the garbage and the long line, make 17.
    EXPECT_EQ(back.Reader->MalformedCount(), int64_t(std::size(bad)) + 2);
    EXPECT_EQ(back.Reader->FirstMalformedNote().toStdString(),
              QStringLiteral("Zeile 5 ist fehlerhaft und wird übersprungen: %1").arg(QString::fromLatin1(bad[0]) + u'?').toStdString());   // its carriage return
}

} // namespace
