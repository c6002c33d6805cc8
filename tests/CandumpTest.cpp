/*
 * Checks candump lines in both directions, the reading of whole trace files, and live recording.
 * Lines are tested alone first, through Candump::ParseLine and Format. Files are then opened
 * through OpenedTrace and drained with Next; the counters of the reader are looked at after that,
 * when the whole file has gone through. The recorder tests close the circle: what TCanRecorder
 * wrote is opened as a trace again and compared with the frames handed in, also after a write that
 * failed.
 */
#include "traces/CanRecorder.h"
#include "traces/CandumpLine.h"
#include "traces/TraceFormat.h"
#include "tests/CandumpLogs.h"
#include "tests/DriverFrames.h"
#include "tests/FileSizeLimit.h"
#include "tests/SmallDisk.h"
#include "tests/TestFiles.h"
#include "tests/TimersDue.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace DriverFlags;
using namespace CandumpLogs;

// A trace opened as the program opens one: its reader, or why there is none.
struct OpenedTrace {
    // Null until Open has succeeded, and null again after an Open that failed.
    std::unique_ptr<TTraceReader> Reader;
    QString Error;

    bool Open(const QString& path)
    {
        Reader = OpenTrace(path, Error);
        return Reader != nullptr;
    }
    // Hands out the bare pointer without a check, so a test must assert that Open returned true
    // before it uses the arrow.
    TTraceReader* operator->() const { return Reader.get(); }
};

// Every frame the reader gives, to the end of the file.
std::vector<TCanMsg> ReadAll(OpenedTrace& reader)
{
    std::vector<TCanMsg> frames;
    // One frame serves for all calls of Next, so each result is copied into the list before the
    // next call overwrites it. The separate time in timeUs is dropped; the frames still carry
    // their own seconds and microseconds.
    TCanMsg frame;
    int64_t timeUs;
    while (reader->Next(frame, timeUs))
        frames.push_back(frame);
    return frames;
}


// A line of text and the frame it must read as. The lines of RoundTrips end with a line feed
// because Format writes one; the table of other spellings leaves it out, as ParseLine takes a line
// without it.
struct LineCase {
    const char* Line;
    TCanMsg Expected;
};

// Lines that read into a frame and are written back byte for byte.
const LineCase RoundTrips[] = {
    {"(1436509052.249713) can0 044#2A366C2BBA\n", Frame(0x044, 5, {0x2A, 0x36, 0x6C, 0x2B, 0xBA}, 1436509052, 249713)},
    {"(1436509052.250101) can0 18FEF100#0102\n", Frame(0x18FEF100, Extended | 2, {1, 2}, 1436509052, 250101)},
    {"(1436509052.251000) can0 3F0#R\n", Frame(0x3F0, Remote, {}, 1436509052, 251000)},
    {"(0000000000.000001) can0 7FF#R8\n", Frame(0x7FF, Remote | 8, {}, 0, 1)},
    {"(0000000001.000000) can0 1FFFFFFF#R3\n", Frame(0x1FFFFFFF, Extended | Remote | 3, {}, 1, 0)},
    {"(0000000002.500000) can0 000#\n", Frame(0, 0, {}, 2, 500000)},
    {"(4294967295.999999) can0 00000000#0001020304FEFF80\n", Frame(0, Extended | 8, {0, 1, 2, 3, 4, 0xFE, 0xFF, 0x80}, 4294967295u, 999999)},
    {"(0000000003.000000) can0 123#1122334455667788_F\n", Frame(0x123, 15, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, 3, 0)},
    {"(0000000003.000000) can0 123#R8_9\n", Frame(0x123, Remote | 9, {}, 3, 0)},
    // error frames: CAN_ERR_FLAG over the error classes, their details in eight bytes
    {"(0000000005.000000) can0 20000088#0000040000000000\n", Frame(0x88, Error | 8, {0, 0, 4, 0, 0, 0, 0, 0}, 5, 0)},
    {"(0000000006.000001) can0 20000040#0000000000000000\n", Frame(0x40, Error | 8, {}, 6, 1)},
};

// The table holds the corners of the format. A raw DLC above 8 is written behind the eight bytes,
// so _F stands for length 15. In 20000088 the bit 0x20000000 becomes the Error flag and 0x88 stays
// as the Id. Eight digits make 00000000 an extended identifier, while 000 is a standard one.
TEST(CandumpLineTest, ReadsAndWritesEachKindOfFrameByteForByte)
{
    for (const LineCase& c : RoundTrips) {
        SCOPED_TRACE(c.Line);
        std::string_view text(c.Line);
        text.remove_suffix(1);
        TCanMsg frame;
        // No case expects a negative time, so a parser that left timeUs unset would be noticed.
        int64_t timeUs = -1;
        ASSERT_EQ(Candump::ParseLine(text, frame, timeUs), Candump::TLine::Frame);
        ExpectSameFrame(frame, c.Expected);
        // The seconds are widened before the multiplication: in 32 bits the product would wrap
        // from 4295 seconds on. The first line gives 1436509052249713.
        EXPECT_EQ(timeUs, int64_t(c.Expected.TimeSec) * 1'000'000 + c.Expected.TimeUSec);
        EXPECT_EQ(Format(frame), c.Line);
    }
}

// These lines do not come back byte for byte, so they are checked in the reading direction alone.
// A fraction is filled up or cut to six digits: .5 is 500000 us, and .1234567 is 123456 us, not
// rounded up to 123457.
TEST(CandumpLineTest, AcceptsTheWaysOtherProgramsWriteALine)
{
    const LineCase cases[] = {
        // separators between bytes, lower case, CR LF, any interface, short fractions
        {"(12.5) vcan1 1a0#11.22.aa", Frame(0x1A0, 3, {0x11, 0x22, 0xAA}, 12, 500000)},
        {"(1.000001) can0 123#r\r", Frame(0x123, Remote, {}, 1, 1)},
        {"  (1.0)\tslcan0   18fef100#FF  ", Frame(0x18FEF100, Extended | 1, {0xFF}, 1, 0)},
        {"(1.1234567) can0 123#01 R", Frame(0x123, 1, {1}, 1, 123456)},     // extra digits, direction mark
        {"(1.0) can0 123#R0", Frame(0x123, Remote, {}, 1, 0)},
        {"(1.0) can0 00000123#", Frame(0x123, Extended, {}, 1, 0)},          // eight digits: extended
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.Line);
        TCanMsg frame;
        int64_t timeUs;
        ASSERT_EQ(Candump::ParseLine(c.Line, frame, timeUs), Candump::TLine::Frame);
        ExpectSameFrame(frame, c.Expected);
    }
}

TEST(CandumpLineTest, SortsOutMalformedBlankAndUnsupportedLines)
{
    using namespace std::string_view_literals;
    // string_view keeps the length of the last entry, which has a zero byte in its middle; as a
    // plain C string it would end there and read as the valid frame 123#11. Its literal is split
    // after \0 because \022 in one piece would be a single octal escape. The entries with _ fix
    // the rule for a raw DLC: it needs eight bytes or R8, and a value above 8, so _8 is refused.
    const std::pair<std::string_view, Candump::TLine> cases[] = {
        {"", Candump::TLine::Blank},
        {" \t\r", Candump::TLine::Blank},
        {"(1.0) can0 123##1112233", Candump::TLine::Unsupported},        // CAN FD, flags 1
        {"(1.0) can0 12345678##0", Candump::TLine::Unsupported},
        {"1.0 can0 123#11", Candump::TLine::Malformed},
        {"(1.0 can0 123#11", Candump::TLine::Malformed},
        {"(.5) can0 123#11", Candump::TLine::Malformed},
        {"(1.) can0 123#11", Candump::TLine::Malformed},
        {"(4294967296.0) can0 123#11", Candump::TLine::Malformed},   // seconds beyond 32 bits
        {"(1.0) can0", Candump::TLine::Malformed},
        {"(1.0) 123#11", Candump::TLine::Malformed},
        {"(1.0)can0 123#11", Candump::TLine::Malformed},
        {"(1.0) can0 123#11 X", Candump::TLine::Malformed},
        {"(1.0) can0 12#11", Candump::TLine::Malformed},              // neither 3 nor 8 digits
        {"(1.0) can0 1234#11", Candump::TLine::Malformed},
        {"(1.0) can0 800#11", Candump::TLine::Malformed},             // beyond 11 bits
        {"(1.0) can0 40000000#11", Candump::TLine::Malformed},        // beyond 29 bits, no error frame
        {"(1.0) can0 12G#11", Candump::TLine::Malformed},
        {"(1.0) can0 123#1", Candump::TLine::Malformed},              // half a byte
        {"(1.0) can0 123#112233445566778899", Candump::TLine::Malformed},   // nine bytes
        {"(1.0) can0 123#.11", Candump::TLine::Malformed},
        {"(1.0) can0 123#11.", Candump::TLine::Malformed},
        {"(1.0) can0 123#R9", Candump::TLine::Malformed},
        {"(1.0) can0 123#R12", Candump::TLine::Malformed},
        {"(1.0) can0 123#R3_9", Candump::TLine::Malformed},           // raw DLC only with length 8
        {"(1.0) can0 123#11_9", Candump::TLine::Malformed},
        {"(1.0) can0 123#1122334455667788_8", Candump::TLine::Malformed},
        {"(1.0) can0 123##", Candump::TLine::Malformed},
        {"(1.0) can0 123##G11", Candump::TLine::Malformed},
        {"(1.0) can0 20000080#R", Candump::TLine::Malformed},
        {"(1.0) can0 20000080##1", Candump::TLine::Malformed},
        {"(1.0) can0 2000008#00", Candump::TLine::Malformed},           // seven digits
        {"(1.0) can0 123#11\0" "22"sv, Candump::TLine::Malformed},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(std::string(line));
        TCanMsg frame;
        // Set to a value that must be gone afterwards: ParseLine has to reset the frame for blank,
        // unsupported and malformed lines too.
        frame.Id = 99;
        int64_t timeUs = 0;
        EXPECT_EQ(Candump::ParseLine(line, frame, timeUs), expected);
        EXPECT_EQ(frame.Id, 0u);   // nothing half filled
    }
}

TEST(CanLogReaderTest, ReadsACandumpLogSkippingAndCountingWhatIsNotAFrame)
{
    QTemporaryDir folder;
    const QString path = WriteFile(folder, "mixed.log",
        "(1.000000) can0 100#01\n"
        "\n"
        "garbage line\n"
        "(1.000100) can0 101##1AA\n"
        "(1.000200) can0 102#R2\r\n"
        "(1.000300) can0 1033#00\n"
        "(1.000350) can0 20000004#0010000000000000\n"   // an error frame is a frame of its own kind
        "(1.000400) can0 104#0405");   // no line feed at the end
    OpenedTrace reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error.toStdString();
    EXPECT_EQ(reader->Format(), TTraceFormat::Candump);
    std::vector<uint32_t> ids;
    std::vector<int64_t> times;
    std::vector<bool> errors;
    TCanMsg frame;
    int64_t timeUs;
    while (reader->Next(frame, timeUs)) {
        ids.push_back(frame.Id);
        times.push_back(timeUs);
        // The Error bit is taken from Flags, since the Id no longer shows it: 20000004 arrives as
        // 0x004.
        errors.push_back(frame.Flags & Error);
    }
    EXPECT_EQ(ids, std::vector<uint32_t>({0x100, 0x102, 0x004, 0x104}));
    EXPECT_EQ(times, std::vector<int64_t>({1'000'000, 1'000'200, 1'000'350, 1'000'400}));
    EXPECT_EQ(errors, std::vector<bool>({false, false, true, false}));
    EXPECT_EQ(reader->MalformedCount(), 2);
    EXPECT_EQ(reader->FirstMalformedPlace(), 3);
    EXPECT_EQ(reader->FirstMalformedText(), "garbage line");
    EXPECT_EQ(reader->UnsupportedCount(), 1);
    EXPECT_TRUE(reader->ErrorText().isEmpty());
}

TEST(CanLogReaderTest, OverlongLinesAndBinaryGarbageAreSkippedWithoutBeingKept)
{
    QTemporaryDir folder;
    QByteArray content = "(1.0) can0 100#01\n";
    content += QByteArray(3 * 1024 * 1024, 'A') + "\n";          // a line of three megabytes
    content += "(2.0) can0 200#02\n";
    // The product below reaches 16607338769 at the last index, too much for an int, hence the
    // int64_t. As 251 is prime and does not divide 7919, each run of 251 bytes holds every value
    // from 0 to 250 once, so a line feed comes every 251 bytes.
    QByteArray garbage(2 * 1024 * 1024, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char(int64_t(i) * 7919 % 251);              // binary, a few line feeds among it
    content += garbage + "\n(3.0) can0 300#03";
    const QString path = WriteFile(folder, "long.log", content);

    OpenedTrace reader;
    ASSERT_TRUE(reader.Open(path));
    std::vector<uint32_t> ids;
    for (const TCanMsg& frame : ReadAll(reader))
        ids.push_back(frame.Id);
    EXPECT_EQ(ids, std::vector<uint32_t>({0x100, 0x200, 0x300}));
    EXPECT_EQ(reader->FirstMalformedPlace(), 2);
    // The text kept of a malformed line is cut to 80 characters, so three megabytes are not held
    // for a message.
    EXPECT_EQ(reader->FirstMalformedText(), QByteArray(80, 'A'));
    // The long line counts once. The garbage adds at least one more; the exact number is left open
    // because it depends on how its bytes fall into lines.
    EXPECT_GE(reader->MalformedCount(), 2);
}


// Passing over an overlong line must not pass over the lines after it, wherever its line
// feed lies in the read buffer.
TEST(CanLogReaderTest, EveryFrameAfterAnOverlongLinePlays)
{
    // Each frame carries its own index as Id and as microseconds, so a frame lost or read twice
    // moves all later ones: read[5] is the first behind the long line and read[1004] the last of
    // the log. Five lines come before the long one, which makes it place 6.
    QTemporaryDir folder;
    for (const qsizetype length : LongLineLengths) {
        SCOPED_TRACE(length);
        const QString path = WriteFile(folder, "long.log", LogWithALongLine(length));
        OpenedTrace reader;
        ASSERT_TRUE(reader.Open(path));
        const std::vector<TCanMsg> read = ReadAll(reader);
        ASSERT_EQ(read.size(), 1005u);
        EXPECT_EQ(read[5].Id, 5u);
        EXPECT_EQ(read[1004].Id, 1004u);
        EXPECT_EQ(read[1004].TimeUSec, 1004u);
        EXPECT_EQ(reader->MalformedCount(), 1);
        EXPECT_EQ(reader->FirstMalformedPlace(), 6);
        EXPECT_TRUE(reader->ErrorText().isEmpty());
    }
}

// Bytes this process has read from files so far.
qint64 BytesReadByThisProcess()
{
    // rchar on Linux counts the bytes that read calls returned, also those served from the page
    // cache. Pages touched through a memory map are not in it. The 7 below is the length of the
    // prefix "rchar: ", and -1 tells the caller that there is no figure.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    return -1;
}

// A file of anything else is refused from its first lines, not read through first.
TEST(CanLogReaderTest, AHugeFileThatIsNoRecordingIsRefusedFromItsStart)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("zeros.log");
    QFile zeros(path);
    ASSERT_TRUE(zeros.open(QIODevice::WriteOnly));
    // The shift needs qint64, because 2 << 30 is 2^31 and overflows an int.
    ASSERT_TRUE(zeros.resize(qint64(2) << 30));   // sparse: two gigabytes that take no room
    zeros.close();
    // Taken before Open, so the difference below covers all that Open reads. Up to 16 MB are
    // allowed for 2 GB of file, which leaves room for buffers but not for a full pass.
    const qint64 before = BytesReadByThisProcess();
    if (before < 0)
        GTEST_SKIP() << "/proc/self/io cannot be read";
    OpenedTrace reader;
    EXPECT_FALSE(reader.Open(path));
    EXPECT_EQ(reader.Error, QStringLiteral("Die Datei \"%1\" ist keine Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC).").arg(path));
    EXPECT_LT(BytesReadByThisProcess() - before, qint64(16) << 20);
}

TEST(CanLogReaderTest, AFileThatIsNoRecordingIsRefusedInGerman)
{
    QTemporaryDir folder;
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "Dies ist ein Brief, keine Aufzeichnung.\n";
    text += "(1.0) can0 100#01\n";   // too far down to make it a recording
    // An empty file and one with blank lines alone are refused like any other text. The last entry
    // has the header line of a CAN-Log, but its row has an empty Zeit column: a header without a
    // timed frame below it does not make a recording.
    const struct {
        const char* Name;
        QByteArray Content;
    } files[] = {
        {"empty.log", QByteArray()},
        {"blank.log", "\n\n  \r\n"},
        {"text.log", text},
        {"binary.log", QByteArray(100000, '\x01')},
        {"idliste.csv", "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r\n291;2;17;34;0;0;0;0;0;0;0;;0\r\n"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.Name);
        const QString path = WriteFile(folder, file.Name, file.Content);
        OpenedTrace reader;
        EXPECT_FALSE(reader.Open(path));
        EXPECT_EQ(reader.Error, QStringLiteral("Die Datei \"%1\" ist keine Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC).").arg(path));
    }
    // A file that cannot be opened gets a message of its own, with the cause behind the colon, not
    // the one about the contents.
    OpenedTrace reader;
    EXPECT_FALSE(reader.Open(folder.filePath("missing.log")));
    EXPECT_EQ(reader.Error, QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: Die Datei ist nicht vorhanden.")
                                      .arg(folder.filePath("missing.log")));
}

// The numbers are decimal and Zeit is in milliseconds: 419361024 is 0x18FEF100, and 5012 becomes 5
// s and 12000 us. No column tells standard from extended; the identifier beyond 11 bits reads as
// extended. The 1 in Rem. marks the remote frame.
TEST(CanLogReaderTest, ReadsTheProtokollCanLogOfAReceiveList)
{
    QTemporaryDir folder;
    const QString path = WriteFile(folder, "trace.csv",
        "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r\n"
        "291;2;17;34;0;0;0;0;0;0;0;5000;;;\r\n"
        "419361024;8;243;1;2;3;4;5;6;7;0;5012;;;\r\n"
        "1008;8;0;0;0;0;0;0;0;0;1;4294967295;;;\r\n"
        "291;2;17;34;0;0;0;0;0;0;0;;100;;\r\n"      // an "ID Liste" line has no time
        "291;16;0;0;0;0;0;0;0;0;0;1;;;\r\n");
    OpenedTrace reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader->Format(), TTraceFormat::CanLog);
    TCanMsg frame;
    int64_t timeUs;
    ASSERT_TRUE(reader->Next(frame, timeUs));
    ExpectSameFrame(frame, Frame(0x123, 2, {0x11, 0x22}, 5, 0));
    ASSERT_TRUE(reader->Next(frame, timeUs));
    ExpectSameFrame(frame, Frame(0x18FEF100, Extended | 8, {0xF3, 1, 2, 3, 4, 5, 6, 7}, 5, 12000));
    ASSERT_TRUE(reader->Next(frame, timeUs));
    ExpectSameFrame(frame, Frame(0x3F0, Remote | 8, {}, 4294967, 295000));
    EXPECT_EQ(timeUs, int64_t(4294967295) * 1000);
    EXPECT_FALSE(reader->Next(frame, timeUs));
    EXPECT_EQ(reader->MalformedCount(), 2);
    EXPECT_EQ(reader->FirstMalformedPlace(), 5);
}

// ---- Live recording --------------------------------------------------------

TEST(CanRecorderTest, AppendsEveryFrameAndIsReadableWhileItRuns)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("live.log");
    TCanRecorder recorder;
    ASSERT_TRUE(recorder.Start(path));
    const TCanMsg batch[] = {Frame(0x100, 2, {1, 2}, 10, 5), Frame(0x18FEF100, Extended | Remote, {}, 10, 7)};
    recorder.Record(batch, 2);
    // Written within a second without being asked.
    ASSERT_TRUE(RunTimersDueWithin(1000));
    // Opened a second time while the recorder still writes to it: whoever reads along must find
    // whole lines.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "(0000000010.000005) can0 100#0102\n(0000000010.000007) can0 18FEF100#R\n");

    // The test runs no event loop from here on, so what the timer would have written has to reach
    // the file through Record or Stop.
    for (int i = 0; i < 5000; ++i)
        recorder.Record(batch, 2);
    // Stop returns the number of frames: 2 from the first batch and 5000 times 2 from the loop.
    // The same number read back below shows that the Record after Stop added nothing.
    EXPECT_EQ(recorder.Stop(), 10002);
    EXPECT_FALSE(recorder.IsRecording());
    recorder.Record(batch, 2);   // after the end: nothing
    OpenedTrace reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(ReadAll(reader).size(), 10002u);
    EXPECT_EQ(reader->MalformedCount(), 0);
}

TEST(CanRecorderTest, AFailedWriteStopsTheRecordingAndKeepsWhatWasWritten)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("full.log");
    TCanRecorder recorder;
    // Attached before Start, so that no report can be missed.
    QSignalSpy failed(&recorder, &TCanRecorder::Failed);
    ASSERT_TRUE(recorder.Start(path));
    const TCanMsg frame = Frame(0x123, 8, {1, 2, 3, 4, 5, 6, 7, 8}, 1, 0);

    {
        const TFileSizeLimit diskFull(4096);
        ASSERT_TRUE(diskFull.Active());
        // The bound ends the loop if the recorder does not notice the failure; 5000 lines of 46
        // bytes are far more than the limit lets through.
        for (int i = 0; i < 5000 && recorder.IsRecording(); ++i)
            recorder.Record(&frame, 1);
    }

    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_EQ(failed.count(), 0);   // reported from the event loop, not from inside Record
    // wait runs the event loop and returns true for a signal that arrives meanwhile. One emitted
    // earlier would not count, which is why the count of 0 is checked first.
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("Schreibfehler."));
    // The cut last line is taken away; every line left reads back, and they are the count.
    const qint64 whole = 4096 / qint64(Format(frame).size());
    // A line here is 46 bytes long, so 89 of them fit into 4096 and take 4094. The 2 bytes of the
    // 90th line must be gone from the file, and that frame must not be in the count.
    EXPECT_EQ(recorder.FrameCount(), whole);
    EXPECT_EQ(QFile(path).size(), whole * qint64(Format(frame).size()));
    OpenedTrace reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(ReadAll(reader).size(), size_t(whole));
    EXPECT_EQ(reader->MalformedCount(), 0);

    // Start does not create missing folders. It returns false and leaves the reason in ErrorText.
    TCanRecorder refused;
    EXPECT_FALSE(refused.Start(folder.filePath("no/such/folder.log")));
    EXPECT_EQ(refused.ErrorText(), QStringLiteral("Der Ordner ist nicht vorhanden."));
}

// A real file system running full: the lines of different lengths end anywhere within a
// block, so the last write is cut inside a line. What is left reads back as exactly the
// frames counted, the first ones recorded; nothing half written reads as a frame.
TEST(CanRecorderTest, ARecordingCutByAFullDiskEndsWithAWholeLine)
{
    // The four lines are 32, 51, 34 and 30 bytes long, 147 together. That is odd, so line ends
    // drift through the blocks and seldom meet a block boundary.
    const std::vector<TCanMsg> kinds = {
        Frame(0x3F0, Remote | 8, {}, 1700000000, 1),
        Frame(0x18FEF100, Extended | 8, {0xF3, 0, 0xFF, 1, 2, 3, 4, 5}, 1700000000, 250101),
        Frame(0x100, 2, {0x12, 0x34}, 1700000000, 999999),
        Frame(0x7FF, 0, {}, 1700000001, 0),
    };
    for (const char* size : {"64k", "100k"}) {
        SCOPED_TRACE(size);
        TSmallDisk disk(size);
        SKIP_WITHOUT_SMALL_DISK(disk);
        const QString path = disk.FilePath(QStringLiteral("voll.log"));
        TCanRecorder recorder;
        QSignalSpy failed(&recorder, &TCanRecorder::Failed);
        ASSERT_TRUE(recorder.Start(path));
        std::vector<TCanMsg> recorded;
        // 100000 frames would make more than 3 MB, many times the larger disk, so the loop ends
        // early once the recorder gives up.
        for (int i = 0; recorder.IsRecording() && i < 100000; ++i) {
            TCanMsg frame = kinds[size_t(i) % kinds.size()];
            // The index replaces the microseconds and makes each frame distinct, so the comparison
            // below finds a frame that is missing, doubled or out of place.
            frame.TimeUSec = uint32_t(i % 1000000);
            recorder.Record(&frame, 1);
            // Noted even if the write of this frame failed, so the list is longer than what the
            // file can hold.
            recorded.push_back(frame);
        }
        ASSERT_FALSE(recorder.IsRecording());
        ASSERT_TRUE(failed.wait(10000));
        EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("Kein Speicherplatz mehr auf dem Datenträger."));

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        ASSERT_FALSE(content.isEmpty());
        EXPECT_TRUE(content.endsWith('\n'));
        EXPECT_NE(content.size() % 4096, 0);   // the disk ran full inside a line, which was taken away
        // FrameCount must be taken back to the whole lines left in the file; frames accepted by
        // Record but lost with the failed write do not count.
        EXPECT_EQ(content.count('\n'), recorder.FrameCount());
        OpenedTrace reader;
        ASSERT_TRUE(reader.Open(path));
        const std::vector<TCanMsg> back = ReadAll(reader);
        EXPECT_EQ(reader->MalformedCount(), 0);
        ASSERT_EQ(int64_t(back.size()), recorder.FrameCount());
        ASSERT_LT(back.size(), recorded.size());
        for (size_t i = 0; i < back.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectSameFrame(back[i], recorded[i]);
            // Stops at the first difference, since one shifted frame would report all the
            // thousands behind it.
            if (HasFailure())
                break;
        }
    }
}

TEST(CanRecorderTest, ARefusedRecordingSaysWhyInGerman)
{
    TSmallDisk disk;
    SKIP_WITHOUT_SMALL_DISK(disk);
    // Done before Start, so it is the opening of the file that fails and not a later write.
    ASSERT_TRUE(disk.MakeReadOnly());
    TCanRecorder recorder;
    EXPECT_FALSE(recorder.Start(disk.FilePath(QStringLiteral("neu.log"))));
    EXPECT_EQ(recorder.ErrorText(), QStringLiteral("Der Datenträger ist schreibgeschützt."));
}

// ---- Programs that no one here wrote ---------------------------------------

TEST(CandumpInteropTest, Log2ascAndAsc2logOfCanUtilsAgreeWithTelvarin)
{
    const QString log2asc = QStandardPaths::findExecutable(QStringLiteral("log2asc"));
    const QString asc2log = QStandardPaths::findExecutable(QStringLiteral("asc2log"));
    if (log2asc.isEmpty() || asc2log.isEmpty())
        GTEST_SKIP() << "can-utils not installed";
    QTemporaryDir folder;
    const std::vector<TCanMsg> frames = {
        Frame(0x044, 5, {0x2A, 0x36, 0x6C, 0x2B, 0xBA}, 1436509052, 249713),
        Frame(0x18FEF100, Extended | 8, {0xF3, 0, 0xFF, 1, 2, 3, 4, 5}, 1436509052, 250101),
        Frame(0x3F0, Remote, {}, 1436509052, 251000),
        Frame(0x7FF, 0, {}, 1436509053, 0),
        Frame(0x123, 8, {1, 2, 3, 4, 5, 6, 7, 8}, 1436509053, 999999),
    };
    // Written as live recording writes it.
    const QString logPath = folder.filePath("telvarin.log");
    // Stop has to come before log2asc runs, so that all five lines are in the file by then.
    TCanRecorder recorder;
    ASSERT_TRUE(recorder.Start(logPath));
    recorder.Record(frames.data(), int(frames.size()));
    ASSERT_EQ(recorder.Stop(), int64_t(frames.size()));
    // The times expected below are differences from the first frame: 1436509053.000000 less
    // 1436509052.249713 is 0.750287. The file written here is also the input of asc2log, so the
    // two steps cannot change places.
    const QString ascPath = folder.filePath("telvarin.asc");

    // Blanks aside, one line per frame with its time from the first, identifier, kind and data.
    EXPECT_EQ(Log2AscFrameLines(log2asc, logPath, ascPath), QStringList({"0.000000 1 44 Rx d 5 2A 36 6C 2B BA",
                                     "0.000388 1 18FEF100x Rx d 8 F3 00 FF 01 02 03 04 05",
                                     "0.001287 1 3F0 Rx r 0",
                                     "0.750287 1 7FF Rx d 0",
                                     "1.750286 1 123 Rx d 8 01 02 03 04 05 06 07 08"}));

    // And back: the log asc2log makes of it reads as the same frames.
    const QString backPath = folder.filePath("back.log");
    QProcess back;
    back.start(asc2log, {QStringLiteral("-I"), ascPath, QStringLiteral("-O"), backPath});
    // False if asc2log did not start or did not end within a minute; the exit code means something
    // after that check alone.
    ASSERT_TRUE(back.waitForFinished(60000));
    EXPECT_EQ(back.exitCode(), 0);
    OpenedTrace reader;
    ASSERT_TRUE(reader.Open(backPath)) << reader.Error.toStdString();
    const std::vector<TCanMsg> read = ReadAll(reader);
    EXPECT_EQ(reader->MalformedCount(), 0);
    ASSERT_EQ(read.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].Id, frames[i].Id);
        EXPECT_EQ(read[i].Flags, frames[i].Flags);
        // All eight bytes are compared, also those beyond the length, which are zero on both
        // sides. The explicit 8 keeps zero bytes from ending the strings. Times are left out, as
        // the frame lines of the ASC file count from the first frame.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(read[i].Data), 8), std::string(reinterpret_cast<const char*>(frames[i].Data), 8));
    }
}

} // namespace
