/*
 * Checks that frames written as a trace come back unchanged when read, and what the reader does
 * with text it cannot take. In the reading tests, text goes into a file in a temporary folder, and
 * ReadTrace gives back either a reader with its counters and the frames, or an error text. The CSV
 * round trip holds text and frames side by side in one table, so writing and reading are each held
 * against fixed bytes and not just against each other. The last two tests cut a save and a live
 * recording short with a file size limit and look at what is left on disk.
 */
#include "traces/CanRecorder.h"
#include "traces/CsvTrace.h"
#include "traces/TraceFormat.h"
#include "traces/TraceSave.h"
#include "tests/DriverFrames.h"
#include "tests/FileSizeLimit.h"
#include "tests/TraceFiles.h"
#include "tests/TestFiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace DriverFlags;

constexpr char Header[] = "timestamp,arbitration_id,extended,remote,error,dlc,data\n";

// One line of CSV with its line end, and the frame it stands for. The pair is used in both
// directions, so the text must be exactly what the writer produces, not merely something the
// reader accepts.
struct CsvCase {
    const char* Line;
    // The second argument of Frame combines flags and length code, as in Extended | 2. A fraction
    // of .25 s is 250000 in the last argument, and the base64 text AQI= is the bytes 1 and 2. A
    // length code above 8 is kept as it is: the row with 15 still has only eight bytes of data.
    TCanMsg Frame;
};

// Lines written as python-can writes them, read back as the same frames.
const CsvCase CsvRoundTrips[] = {
    {"1436509052.249713,0x44,0,0,0,5,KjZsK7o=\n", Frame(0x044, 5, {0x2A, 0x36, 0x6C, 0x2B, 0xBA}, 1436509052, 249713)},
    {"1436509052.25,0x18fef100,1,0,0,2,AQI=\n", Frame(0x18FEF100, Extended | 2, {1, 2}, 1436509052, 250000)},
    {"5.0,0x3f0,0,1,0,0,\n", Frame(0x3F0, Remote, {}, 5, 0)},
    {"0.000001,0x7ff,0,1,0,8,\n", Frame(0x7FF, Remote | 8, {}, 0, 1)},
    {"1.0,0x1fffffff,1,1,0,3,\n", Frame(0x1FFFFFFF, Extended | Remote | 3, {}, 1, 0)},
    {"2.5,0x0,0,0,0,0,\n", Frame(0, 0, {}, 2, 500000)},
    {"4294967295.999999,0x0,1,0,0,8,AAECAwT+/4A=\n", Frame(0, Extended | 8, {0, 1, 2, 3, 4, 0xFE, 0xFF, 0x80}, 4294967295u, 999999)},
    {"3.0,0x123,0,0,0,15,ESIzRFVmd4g=\n", Frame(0x123, 15, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, 3, 0)},
    // an error frame: its classes as identifier, its details as data
    {"5.0,0x88,1,0,1,8,AAAEAAAAAAA=\n", Frame(0x88, Error | 8, {0, 0, 4, 0, 0, 0, 0, 0}, 5, 0)},
};

TEST(CsvTraceTest, WritesAndReadsEachKindOfFrameByteForByte)
{
    std::vector<TCanMsg> frames;
    std::string expected = Header;
    for (const CsvCase& c : CsvRoundTrips) {
        frames.push_back(c.Frame);
        // The lines are joined in table order behind one header, so a writer that repeated the
        // header or reordered frames would fail the comparison below.
        expected += c.Line;
    }
    EXPECT_EQ(Written(TTraceFormat::Csv, frames), expected);
    EXPECT_EQ(Written(TTraceFormat::Csv, {}), Header);   // python-can writes the header of an empty trace too

    QTemporaryDir folder;
    // The file gets the literal text, not the writer's output, so a mistake made alike by writer
    // and reader cannot cancel itself out.
    const ReadBack back = ReadTrace(WriteTestFile(folder.filePath("trace.csv"), QByteArray::fromStdString(expected)));
    ASSERT_TRUE(back.Reader) << back.Error.toStdString();
    EXPECT_EQ(back.Reader->Format(), TTraceFormat::Csv);
    EXPECT_EQ(back.Reader->MalformedCount(), 0);
    // This has to stop the test when the counts differ, because the loop below indexes both
    // vectors by the same number.
    ASSERT_EQ(back.Frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(CsvRoundTrips[i].Line);
        ExpectSameFrame(back.Frames[i], frames[i]);
    }
}

// Python writes a float's shortest text, which may carry an exponent or the noise of a sum.
TEST(CsvTraceTest, ReadsTheTimesAndIdentifiersOtherWritersGive)
{
    const struct {
        const char* Line;
        // The expected time is split into whole seconds and microseconds. Rounding can carry over:
        // 1765843199.9999996 has 999999.6 microseconds, which round to 1000000 and so give second
        // 1765843200 with 0 left. The identifier is hexadecimal with or without 0x, so 1a0 is
        // 0x1A0.
        uint32_t Sec, USec, Id;
    } cases[] = {
        {"1e-06,0x1,0,0,0,0,", 0, 1, 1},
        {"1.5e-05,0x1,0,0,0,0,", 0, 15, 1},
        {"1765843200.0010002,0x1,0,0,0,0,", 1765843200, 1000, 1},
        {"1765843200.0009996,0x1,0,0,0,0,", 1765843200, 1000, 1},   // rounded, not cut
        {"1765843199.9999996,0x1,0,0,0,0,", 1765843200, 0, 1},
        {"1.7e+09,0x1,0,0,0,0,", 1700000000, 0, 1},
        {"12,0x1,0,0,0,0,", 12, 0, 1},
        {"0.0,0X7FF,0,0,0,0,\r", 0, 0, 0x7FF},
        {"0.0,0x00dadada,1,0,0,0,", 0, 0, 0xDADADA},
        {"0.0,1a0,0,0,0,0,", 0, 0, 0x1A0},
    };
    QTemporaryDir folder;
    // The rows carry no line end of their own. The one that ends in \r becomes a line with a
    // Windows ending once the \n is added, and must still be read.
    std::string content = Header;
    for (const auto& c : cases)
        content += std::string(c.Line) + "\n";
    const ReadBack back = ReadTrace(WriteTestFile(folder.filePath("python.csv"), QByteArray::fromStdString(content)));
    ASSERT_TRUE(back.Reader) << back.Error.toStdString();
    EXPECT_EQ(back.Reader->MalformedCount(), 0);
    ASSERT_EQ(back.Frames.size(), std::size(cases));
    for (size_t i = 0; i < back.Frames.size(); ++i) {
        SCOPED_TRACE(cases[i].Line);
        EXPECT_EQ(back.Frames[i].TimeSec, cases[i].Sec);
        EXPECT_EQ(back.Frames[i].TimeUSec, cases[i].USec);
        EXPECT_EQ(back.Frames[i].Id, cases[i].Id);
    }
}

TEST(CsvTraceTest, SkipsAndCountsWhatIsNoClassicFrame)
{
    const struct {
        const char* Line;
        // Both kinds are skipped, but they go into different counters, so a file with CAN FD
        // frames is not reported as damaged.
        bool Unsupported;   // a CAN FD frame, not a malformed line
    } cases[] = {
        {"1.0,0x123,0,0,0,12,AAECAwQFBgcICQoL", true},
        {"1.0,0x123,0,0,0,64,", true},
        {"1.0,0x123,0,0,0,2,AQI", false},              // base64 without its padding
        {"1.0,0x123,0,0,0,1,/x==", false},             // padding over bits that are not zero
        {"1.0,0x123,0,0,0,2,AQ!=", false},
        {"1.0,0x123,0,0,0,3,AQI=", false},             // fewer bytes than the length
        {"1.0,0x123,0,0,0,1,AQI=", false},
        {"1.0,0x123,0,1,0,2,AQI=", false},             // a remote frame with data
        {"1.0,0x800,0,0,0,0,", false},                 // beyond 11 bits
        {"1.0,0x20000000,1,0,0,0,", false},            // beyond 29 bits
        {"1.0,0x123,2,0,0,0,", false},
        {"1.0,0x123,0,0,0,x,", false},
        {"1.0,0x123,0,0,0,0", false},                  // six fields
        {"1.0,0x123,0,0,0,0,,", false},                // eight
        {"-1.0,0x123,0,0,0,0,", false},
        {"4294967296.0,0x123,0,0,0,0,", false},        // seconds beyond 32 bits
        {"1e400,0x123,0,0,0,0,", false},
        {"nan,0x123,0,0,0,0,", false},
        {".,0x123,0,0,0,0,", false},
        {"1.0,0x,0,0,0,0,", false},
        {"1.0,0x123,0,0,0,0,AQI=", false},
    };
    QTemporaryDir folder;
    std::string content = Header;
    // A good frame stands before the bad lines and another after them. Finding both shows that a
    // bad line costs only itself and does not end the reading.
    content += "1.0,0x100,0,0,0,1,AQ==\n";
    for (const auto& c : cases)
        content += std::string(c.Line) + "\n";
    content += "2.0,0x101,0,0,0,1,Ag==\n";
    const ReadBack back = ReadTrace(WriteTestFile(folder.filePath("mixed.csv"), QByteArray::fromStdString(content)));
    ASSERT_TRUE(back.Reader) << back.Error.toStdString();
    ASSERT_EQ(back.Frames.size(), 2u);
    EXPECT_EQ(back.Frames[0].Id, 0x100u);
    EXPECT_EQ(back.Frames[1].Id, 0x101u);
    // These are the two rows marked true. A further CAN FD row in the table changes this number
    // and also the 2 subtracted in the next check.
    EXPECT_EQ(back.Reader->UnsupportedCount(), 2);
    // The table has 21 rows, 2 of them CAN FD, which leaves 19 malformed ones.
    EXPECT_EQ(back.Reader->MalformedCount(), int64_t(std::size(cases)) - 2);
    EXPECT_EQ(back.Reader->FirstMalformedPlace(), 5);
    EXPECT_EQ(back.Reader->FirstMalformedNote(), QStringLiteral("Zeile 5 ist fehlerhaft und wird übersprungen: 1.0,0x123,0,0,0,2,AQI"));
}

// The content decides, not the name: each format read from a file named like another.
TEST(TraceFormatTest, TheFormatIsRecognisedByContent)
{
    // The CAN-Log row below spells out the same identifier and data in decimal: 291 is 0x123, 17
    // is 0x11 and 34 is 0x22. That lets one set of checks serve the four formats.
    const TCanMsg frame = Frame(0x123, 2, {0x11, 0x22}, 7, 5);
    const struct {
        const char* Name;
        // The text with \r\n in front shows that the CSV header is still recognised after a blank
        // line.
        std::string Content;
        TTraceFormat Format;
    } cases[] = {
        {"candump.csv", Written(TTraceFormat::Candump, {frame}), TTraceFormat::Candump},
        {"python.log", Written(TTraceFormat::Csv, {frame}), TTraceFormat::Csv},
        {"python.txt", "\r\n" + Written(TTraceFormat::Csv, {frame}), TTraceFormat::Csv},
        {"protokoll.log", "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r\n291;2;17;34;0;0;0;0;0;0;0;7000;;;\r\n",
         TTraceFormat::CanLog},
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const ReadBack back = ReadTrace(WriteTestFile(folder.filePath(c.Name), QByteArray::fromStdString(c.Content)));
        ASSERT_TRUE(back.Reader) << back.Error.toStdString();
        EXPECT_EQ(back.Reader->Format(), c.Format);
        ASSERT_EQ(back.Frames.size(), 1u);
        EXPECT_EQ(back.Frames[0].Id, 0x123u);
        EXPECT_EQ(back.Frames[0].Data[1], 0x22);
    }
    // A header alone is no recording, as with every text format.
    const QString empty = WriteTestFile(folder.filePath("leer.csv"), Header);
    // A refused file is reported through Error, with its full path in the text.
    EXPECT_EQ(ReadTrace(empty).Error, QStringLiteral("Die Datei \"%1\" ist keine Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC).").arg(empty));
}

TEST(TraceFormatTest, TheWrittenFormatFollowsTheExtension)
{
    const struct {
        const char* Name;
        // The extension counts in either case, and only the last one: f.log.gz has none that can
        // be written, and a bare log without a dot is no extension. A .csv name gives CSV,
        // although CAN-Log lists the same extension in the open filter below.
        const char* Format;   // empty: none
    } cases[] = {
        {"a.log", "candump-Log"}, {"/tmp/b.LOG", "candump-Log"}, {"c.csv", "CSV"}, {"d.Csv", "CSV"},
        {"e.txt", ""},            {"log", ""},                   {"f.log.gz", ""},  {"g.ASC", "Vector ASC"},
        {"h.blf", "BLF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // No match gives a null pointer, which the check below turns into the empty text of the
        // table.
        const TTraceFormatInfo* info = WritableTraceFormat(QString::fromLatin1(c.Name));
        EXPECT_EQ(std::string(info ? info->Name : ""), c.Format);
    }
    // The first entry joins the extensions and names *.csv once, although two formats share it.
    EXPECT_EQ(TraceOpenFilter(), "Aufzeichnungen (*.log *.csv *.asc *.blf *.trc)|*.log *.csv *.asc *.blf *.trc|"
                                 "candump-Log (*.log)|*.log|CAN-Log (*.csv)|*.csv|CSV (*.csv)|*.csv|"
                                 "Vector ASC (*.asc)|*.asc|BLF (*.blf)|*.blf|TRC (*.trc)|*.trc|Alle Dateien (*.*)|*.*");
}

TEST(TraceFormatTest, ASaveReplacesAFileOnlyWhenWhole)
{
    QTemporaryDir folder;
    const QString path = WriteTestFile(folder.filePath("alt.csv"), "alt\n");
    const TCanMsg frame = Frame(0x100, 8, {1, 2, 3, 4, 5, 6, 7, 8}, 1, 0);
    {
        // The inner block destroys this save without a successful commit before the old file is
        // checked, so whatever its destructor does has been done by then.
        TTraceSave save(path, TraceFormatInfo(TTraceFormat::Csv));
        ASSERT_TRUE(save.Open());
        const TFileSizeLimit diskFull(64 * 1024);
        ASSERT_TRUE(diskFull.Active());
        bool written = true;
        // A row of this frame takes 31 bytes, so 100000 rows are about 3.1 MB and run far past the
        // 64 KiB limit.
        for (int i = 0; i < 100000 && written; ++i)
            written = save.Write(frame);
        // The failure may show in a Write or, if output is still buffered, only in Commit. Either
        // is accepted, and Commit is not called once a Write has failed.
        EXPECT_FALSE(written && save.Commit());
        EXPECT_EQ(save.ErrorText(), QStringLiteral("Schreibfehler."));
    }
    EXPECT_EQ(ReadTestFile(path), "alt\n");

    TTraceSave save(path, TraceFormatInfo(TTraceFormat::Csv));
    ASSERT_TRUE(save.Open() && save.Write(frame) && save.Commit());
    EXPECT_EQ(ReadTestFile(path), QByteArray(Header) + "1.0,0x100,0,0,0,8,AQIDBAUGBwg=\n");
}

// The live recording keeps only whole frames after a failure, whatever the format writes
// before them: the count is what reads back.
TEST(TraceFormatTest, ARecordingCutByAFullDiskReadsBackAsItsCount)
{
    for (const TTraceFormat format : {TTraceFormat::Csv, TTraceFormat::Asc}) {
        SCOPED_TRACE(TraceFormatInfo(format).Name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("voll.") + QLatin1String(TraceFormatInfo(format).Extension));
        TCanRecorder recorder;
        // The spy is connected before Start, so a failure right at the beginning is recorded too.
        QSignalSpy failed(&recorder, &TCanRecorder::Failed);
        ASSERT_TRUE(recorder.Start(path, format));
        std::vector<TCanMsg> recorded;
        {
            const TFileSizeLimit diskFull(4000);
            ASSERT_TRUE(diskFull.Active());
            for (uint32_t i = 0; i < 5000 && recorder.IsRecording(); ++i) {
                // Lengths run from 0 to 8. As every third frame is remote, remote frames get the
                // lengths 0, 3 and 6 and data frames the other six.
                const uint32_t length = i % 9;
                const bool remote = i % 3 == 0;
                // The modulo keeps identifiers within 11 bits. Second and microsecond both grow
                // with i, so a lost or swapped frame shows up in its time.
                TCanMsg frame = Frame(i % 0x800, (remote ? Remote : 0) | length, {}, 1000 + i, i);
                if (!remote)
                    std::fill_n(frame.Data, length, uint8_t(i));
                recorded.push_back(frame);
                recorder.Record(&recorded.back(), 1);
            }
        }
        // The wait runs the event loop and counts only a signal that arrives during it, so the
        // test depends on Failed being delivered here and not already inside the loop above.
        ASSERT_TRUE(failed.wait(10000));
        const ReadBack back = ReadTrace(path);
        ASSERT_TRUE(back.Reader) << back.Error.toStdString();
        EXPECT_EQ(back.Reader->MalformedCount(), 0);
        EXPECT_GT(recorder.FrameCount(), 0);
        ASSERT_EQ(int64_t(back.Frames.size()), recorder.FrameCount());
        // HasFailure looks at the whole test, so the comparison ends at the first differing frame
        // instead of reporting each later one as well.
        for (size_t i = 0; i < back.Frames.size() && !HasFailure(); ++i) {
            SCOPED_TRACE(i);
            ExpectSameFrame(back.Frames[i], recorded[i]);
        }
        // The opening part the writer writes before the first frame is whole.
        const std::string opening = Written(format, {recorded.front()});
        // Only the first line of the opening is compared.
        EXPECT_TRUE(ReadTestFile(path).startsWith(QByteArray::fromStdString(opening.substr(0, opening.find('\n') + 1))));
    }
}

} // namespace
