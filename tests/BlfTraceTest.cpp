#include "traces/BlfTrace.h"
#include "traces/CanRecorder.h"
#include "traces/TraceSave.h"
#include "tests/DriverFrames.h"
#include "tests/FileSizeLimit.h"
#include "tests/LocalZone.h"
#include "tests/TestFiles.h"
#include "tests/TraceFiles.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

namespace {

using namespace DriverFlags;

template <typename T>
void Put(std::string& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
T Get(const QByteArray& bytes, int at)
{
    T value;
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    return value;
}

// The bytes of a file built by hand, independent of the writer under test.
std::string FileHeader()
{
    std::string header = "LOGG";
    Put<uint32_t>(header, 144);
    header.resize(144, '\0');
    return header;
}

// An object inside a container: base header, header of version 1 or 2, body.
std::string Object(uint32_t type, const std::string& body, uint64_t stamp, uint32_t timeFlags = 2, uint16_t version = 1)
{
    std::string object = "LOBJ";
    const uint16_t headerSize = version == 1 ? 32 : 40;
    Put<uint16_t>(object, headerSize);
    Put<uint16_t>(object, version);
    Put<uint32_t>(object, uint32_t(headerSize + body.size()));
    Put<uint32_t>(object, type);
    Put<uint32_t>(object, timeFlags);
    Put<uint32_t>(object, 0);
    Put<uint64_t>(object, stamp);
    if (version == 2)
        Put<uint64_t>(object, 0);
    object += body;
    object.append(body.size() % 4, '\0');
    return object;
}

std::string CanBody(uint32_t id, uint8_t flags, uint8_t dlc, uint8_t firstByte)
{
    std::string body;
    Put<uint16_t>(body, 1);
    body += char(flags);
    body += char(dlc);
    Put<uint32_t>(body, id);
    for (int i = 0; i < 8; ++i)
        body += char(firstByte + i);
    return body;
}

// A standard frame of eight bytes whose identifier tells it apart, at `id` ms.
std::string CanObject(uint32_t id)
{
    return Object(1, CanBody(id, 0, 8, uint8_t(id)), uint64_t(id) * 1'000'000);
}

std::string Container(const std::string& objects, uint32_t claimedSize)
{
    std::string packed(compressBound(uLong(objects.size())), '\0');
    uLongf packedSize = uLongf(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(objects.data()), uLong(objects.size()));
    packed.resize(packedSize);
    std::string container = "LOBJ";
    Put<uint16_t>(container, 16);
    Put<uint16_t>(container, 1);
    Put<uint32_t>(container, uint32_t(32 + packed.size()));
    Put<uint32_t>(container, 10);
    Put<uint16_t>(container, 2);
    container.append(6, '\0');
    Put<uint32_t>(container, claimedSize);
    container.append(4, '\0');
    container += packed;
    container.append(container.size() % 4, '\0');
    return container;
}

std::string Container(const std::string& objects)
{
    return Container(objects, uint32_t(objects.size()));
}

long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class BlfTraceTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const std::string& content) const
    {
        return WriteTestFile(Folder.filePath(name), QByteArray::fromStdString(content));
    }

    QTemporaryDir Folder;
};

// A whole-file save and its reading: every kind of frame, times as dates (the header keeps
// whole milliseconds, the objects the rest) and as an adapter's seconds since its start,
// more containers than one, and the header's counts written at the end.
TEST_F(BlfTraceTest, WritesAndReadsEachKindOfFrameInManyContainers)
{
    constexpr uint32_t Midnight = 1765843200;
    for (const uint32_t base : {Midnight - 1, 5u}) {
        SCOPED_TRACE(base);
        std::vector<TCanMsg> frames = {
            Frame(0x000, 0, {}, base, 999'501),
            Frame(0x123, 8, {1, 2, 3, 4, 5, 6, 7, 8}, base, 999'999),
            Frame(0x7FF, 1, {0xFF}, base + 1, 0),
            Frame(0x18FEF100, Extended | 5, {0xF3, 0, 0xFF, 0x10, 0x80}, base + 1, 1),
            Frame(0x3F0, Remote, {}, base + 2, 250'000),
            Frame(0x1ABCDEF, Extended | Remote | 8, {}, base + 3, 0),
            Frame(0x123, 15, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, base + 3600, 123'456),
            Frame(0x88, Error | 8, {0, 0, 4, 0, 0, 0, 0, 0}, base + 26 * 3600, 999'999),
            Frame(0x010, 2, {0xAB, 0xCD}, base + 26 * 3600 + 1, 0),   // many more follow: several containers
        };
        for (uint32_t i = 0; i < 10000; ++i)
            frames.push_back(Frame(i % 0x800, 8, {uint8_t(i), uint8_t(i >> 8)}, base + 100'000 + i / 1000, i % 1000 * 1000));
        const QString path = Folder.filePath(QStringLiteral("trace-%1.blf").arg(base));
        TTraceSave save(path, TraceFormatInfo(TTraceFormat::Blf));
        ASSERT_TRUE(save.Open());
        for (const TCanMsg& frame : frames)
            ASSERT_TRUE(save.Write(frame));
        ASSERT_TRUE(save.Commit());

        const ReadBack back = ReadTrace(path);
        ASSERT_TRUE(back.Reader) << back.Error.toStdString();
        EXPECT_EQ(back.Reader->Format(), TTraceFormat::Blf);
        EXPECT_EQ(back.Reader->MalformedCount(), 0);
        ASSERT_EQ(back.Frames.size(), frames.size());
        for (size_t i = 0; i < frames.size() && !HasFailure(); ++i) {
            SCOPED_TRACE(i);
            ExpectSameFrame(back.Frames[i], frames[i]);
        }

        const QByteArray file = ReadTestFile(path);
        EXPECT_GT(file.count("LOBJ"), 3);
        EXPECT_EQ(Get<uint64_t>(file, 16), uint64_t(file.size()));
        EXPECT_EQ(Get<uint32_t>(file, 32), frames.size());
        uint16_t start[8];
        std::memcpy(start, file.constData() + 40, sizeof start);
        if (base == Midnight - 1) {
            const QDateTime local = QDateTime::fromSecsSinceEpoch(base).addMSecs(999);
            EXPECT_EQ(std::vector<uint16_t>(start, start + 8),
                      (std::vector<uint16_t>{uint16_t(local.date().year()), uint16_t(local.date().month()),
                                             uint16_t(local.date().dayOfWeek() % 7), uint16_t(local.date().day()),
                                             uint16_t(local.time().hour()), uint16_t(local.time().minute()),
                                             uint16_t(local.time().second()), 999}));
        } else {
            EXPECT_EQ(std::vector<uint16_t>(start, start + 8), std::vector<uint16_t>(8, 0));   // no date
        }
    }
}

// Objects go on from one container into the next wherever a writer cuts them; objects
// of other kinds are skipped and CAN FD messages counted, in either header version and
// either unit of time.
TEST_F(BlfTraceTest, ReadsObjectsCutAcrossContainersAnywhere)
{
    std::string fdBody = CanBody(0x200, 0, 8, 0);
    fdBody.resize(84, '\x01');
    std::string message2 = CanBody(0x102, 0, 3, 0x30);
    message2.resize(24, '\0');
    const std::string objects = CanObject(0x100) + Object(96, std::string(301, 'm'), 0)   // a marker, padded
                                + Object(86, message2, 2'000'000, 2, 2) + Object(100, fdBody, 0)
                                + Object(1, CanBody(0x80000103, 0x80, 4, 0), 300, 1)   // 3 ms in 10 µs steps, remote
                                + Object(65, std::string(20000, 'x'), 0) + CanObject(0x104);
    const std::vector<uint32_t> ids = {0x100, 0x102, 0x103, 0x104};
    const auto check = [&](const std::string& content, const std::string& what) {
        SCOPED_TRACE(what);
        const ReadBack back = ReadTrace(Write(QStringLiteral("cut.blf"), content));
        ASSERT_TRUE(back.Reader) << back.Error.toStdString();
        EXPECT_EQ(back.Ids(), ids);
        EXPECT_EQ(back.Reader->MalformedCount(), 0) << back.Reader->FirstMalformedNote().toStdString();
        EXPECT_EQ(back.Reader->SkippedCount(), 2);
        EXPECT_EQ(back.Reader->UnsupportedCount(), 1);
        if (back.Frames.size() == ids.size()) {
            EXPECT_EQ(back.Frames[1].Flags, 3u);
            EXPECT_EQ(back.Frames[1].Data[2], 0x32);
            EXPECT_EQ(back.Frames[2].Flags, Extended | Remote | 4);
            EXPECT_EQ(back.Frames[2].TimeUSec, 3000u);
            EXPECT_EQ(back.Frames[3].TimeUSec, 260'000u);
        }
    };
    for (size_t cut = 1; cut < objects.size(); cut += cut < 600 ? 1 : 997)
        check(FileHeader() + Container(objects.substr(0, cut)) + Container(objects.substr(cut)), "cut at " + std::to_string(cut));
    std::string tiny = FileHeader();
    for (size_t at = 0; at < objects.size(); at += 5)
        tiny += Container(objects.substr(at, 5));
    check(tiny, "containers of five bytes");
}

// Bad places between and inside containers: each is noted with its byte offset and every
// good frame before and after it is read.
TEST_F(BlfTraceTest, ReadsEveryGoodFrameAroundABadPlace)
{
    const std::string before = FileHeader() + Container(CanObject(1) + CanObject(2));
    const std::string after = Container(CanObject(3) + CanObject(4));
    std::string garbage;
    for (int i = 0; i < 300; ++i)
        garbage += char(i * 7 + 3);
    std::string corrupt = Container(CanObject(10));
    corrupt[32] = 0x11;   // the zlib header
    std::string hugeObject = CanObject(10) + CanObject(11);
    hugeObject[8] = hugeObject[9] = hugeObject[10] = hugeObject[11] = '\xFF';
    std::string hugeMarker = Object(96, std::string(20, 'm'), 0) + CanObject(11);
    hugeMarker[8] = hugeMarker[9] = hugeMarker[10] = hugeMarker[11] = '\xFF';
    std::string oversized = Container(CanObject(10));
    oversized[8] = oversized[9] = '\0', oversized[10] = '\x50';   // 5 MiB of packed data
    std::string longDlc = CanObject(10);
    longDlc[35] = 16;
    std::string bomb(1 << 20, '\0');   // a zlib stream that unpacks to far more than it claims
    bomb = Container(CanObject(10) + bomb, 48);
    const struct {
        const char* What;
        std::string Bad;
        std::vector<uint32_t> Ids;
        const char* Text;
    } cases[] = {
        {"garbage", garbage, {1, 2, 3, 4}, "Objekt ohne Kennung LOBJ"},
        {"a container that says it holds less", bomb, {1, 2, 10, 3, 4}, "Der Container entpackt nicht zu den angegebenen 48 Bytes"},
        {"a container that says it holds 3 GB", Container(CanObject(10), 3'000'000'000u), {1, 2, 3, 4},
         "Container mit Kompression 2 und 3000000000 Bytes"},
        {"a container larger than any", oversized, {1, 2, 3, 4}, "Objekt vom Typ 10 mit 5242880 Bytes"},
        {"broken zlib data", corrupt, {1, 2, 3, 4}, "Die zlib-Daten des Containers sind fehlerhaft"},
        {"an object of 4 GB in a container", Container(hugeObject + CanObject(12)), {1, 2, 11, 12, 3, 4},
         "Objekt mit Kopfversion 1, Typ 1 und 4294967295 Bytes"},
        {"an object of another kind of 4 GB", Container(hugeMarker) + Container(CanObject(12)), {1, 2, 11, 12, 3, 4},
         "Objekt mit Kopfversion 1, Typ 96 und 4294967295 Bytes"},
        {"a frame with a length beyond 15", Container(longDlc + CanObject(11)), {1, 2, 11, 3, 4},
         "CAN-Rahmen mit DLC 16 und Kennung 10"},
        {"a time in no known unit", Container(Object(1, CanBody(10, 0, 1, 0), 5, 4) + CanObject(11)), {1, 2, 11, 3, 4},
         "Objekt mit Zeitstempel 5 und Flags 4"},
        {"garbage in a container", Container(CanObject(10) + garbage + CanObject(11)), {1, 2, 10, 11, 3, 4},
         "Objekt ohne Kennung LOBJ im Container"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const long rssBefore = PeakRssKiB();
        const ReadBack back = ReadTrace(Write(QStringLiteral("bad.blf"), before + c.Bad + after));
        ASSERT_TRUE(back.Reader) << back.Error.toStdString();
        EXPECT_EQ(back.Ids(), c.Ids);
        EXPECT_EQ(back.Reader->MalformedCount(), 1);
        EXPECT_EQ(back.Reader->FirstMalformedPlace(), int64_t(before.size()));
        EXPECT_EQ(back.Reader->FirstMalformedNote(),
                  QStringLiteral("Byte %1 ist fehlerhaft, der Rest des Abschnitts wird übersprungen: %2").arg(before.size()).arg(QLatin1String(c.Text)));
        EXPECT_LT(PeakRssKiB() - rssBefore, 32 * 1024);
    }
}

// Cut anywhere, a file reads as the frames of its whole containers at least, in order, and
// tells where it ends too early.
TEST_F(BlfTraceTest, ATruncatedFileReadsUpToWhereItEnds)
{
    std::vector<TCanMsg> frames;
    for (uint32_t i = 0; i < 6000; ++i)
        frames.push_back(Frame(i % 0x800, 8, {uint8_t(i), 1, 2, 3, 4, 5, 6, uint8_t(i >> 8)}, 7, i));
    std::string file;
    std::vector<std::pair<size_t, int>> wholeEnds;   // bytes, frames
    TBlfWriter writer;
    int whole = 0;
    for (const TCanMsg& frame : frames)
        if (const int added = writer.Write(frame, file))
            wholeEnds.emplace_back(file.size(), whole += added);
    whole += writer.Flush(file);   // before file.size() is read: argument order is unspecified
    wholeEnds.emplace_back(file.size(), whole);
    ASSERT_GE(wholeEnds.size(), 2u);
    ASSERT_EQ(whole, 6000);
    for (size_t cut = 150; cut <= file.size(); cut += cut < 400 ? 1 : 4999) {
        SCOPED_TRACE(cut);
        const ReadBack back = ReadTrace(Write(QStringLiteral("cut.blf"), file.substr(0, cut)));
        ASSERT_TRUE(back.Reader) << back.Error.toStdString();
        int wholeFrames = 0;
        bool atContainerEnd = false;
        for (const auto& [end, count] : wholeEnds)
            if (end <= cut) {
                wholeFrames = count;
                atContainerEnd = end == cut;
            }
        ASSERT_GE(back.Frames.size(), size_t(wholeFrames));
        ASSERT_LE(back.Frames.size(), frames.size());
        for (size_t i = 0; i < back.Frames.size() && !HasFailure(); ++i)
            ExpectSameFrame(back.Frames[i], frames[i]);
        EXPECT_EQ(back.Reader->MalformedCount(), atContainerEnd || cut == 144 ? 0 : 1);
    }
}

// A file of 4 GB: zeros alone are no recording; after a header and a container they are
// one bad place, read through without holding them.
TEST_F(BlfTraceTest, AFileOfFourGigabytesIsReadWithoutHoldingIt)
{
    constexpr qint64 Size = qint64(4) << 30;
    QFile zeros(Folder.filePath(QStringLiteral("leer.blf")));
    ASSERT_TRUE(zeros.open(QIODevice::WriteOnly) && zeros.resize(Size));
    zeros.close();
    EXPECT_EQ(ReadTrace(zeros.fileName()).Error,
              QStringLiteral("Die Datei \"%1\" ist keine Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC).").arg(zeros.fileName()));

    const std::string start = FileHeader() + Container(CanObject(1) + CanObject(2));
    QFile sparse(Write(QStringLiteral("gross.blf"), start));
    ASSERT_TRUE(sparse.resize(Size));
    const long rssBefore = PeakRssKiB();
    const ReadBack back = ReadTrace(sparse.fileName());
    ASSERT_TRUE(back.Reader) << back.Error.toStdString();
    EXPECT_EQ(back.Ids(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(back.Reader->FirstMalformedNote(),
              QStringLiteral("Byte %1 ist fehlerhaft, der Rest des Abschnitts wird übersprungen: Objekt ohne Kennung LOBJ").arg(start.size()));
    EXPECT_LT(PeakRssKiB() - rssBefore, 32 * 1024);
}

TEST_F(BlfTraceTest, AFileWithoutAWholeHeaderIsRefused)
{
    for (const std::string& content : {std::string("LOGG"), std::string("LOGG\x90\0\0\0", 8) + std::string(100, '\0')}) {
        const QString path = Write(QStringLiteral("kopf.blf"), content);
        EXPECT_EQ(ReadTrace(path).Error, QStringLiteral("Die Datei \"%1\" ist keine BLF-Datei: Ihr Dateikopf ist unvollständig.").arg(path));
    }
}

// The live recording writes the header with the first frame and again with its counts
// when it stops; cut short by a full disk, the file reads as the frames counted, from
// their date, though its header has no counts.
TEST_F(BlfTraceTest, ARecordingReadsBackAsItsCountStoppedOrCutShort)
{
    for (const uint32_t first : {1000u, 1797566400u}) {   // an adapter's count; 18.12.2026 05:00 in Berlin
        std::vector<TCanMsg> recorded;
        for (uint32_t i = 0; i < 20000; ++i) {
            const bool remote = i % 3 == 0;
            recorded.push_back(Frame(i % 0x800, (remote ? Remote : 0) | i % 9, {}, first + i, i));
            if (!remote)
                std::fill_n(recorded.back().Data, i % 9, uint8_t(i));
        }
        for (const bool diskFull : {false, true}) {
            SCOPED_TRACE(testing::Message() << first << (diskFull ? " cut short" : " stopped"));
            const QString path = Folder.filePath(QStringLiteral("aufnahme-%1-%2.blf").arg(first).arg(diskFull));
            TCanRecorder recorder;
            QSignalSpy failed(&recorder, &TCanRecorder::Failed);
            ASSERT_TRUE(recorder.Start(path, TTraceFormat::Blf));
            {
                const TFileSizeLimit limit(diskFull ? 50'000 : RLIM_INFINITY);
                ASSERT_TRUE(limit.Active());
                for (size_t i = 0; i < recorded.size() && recorder.IsRecording(); ++i)
                    recorder.Record(&recorded[i], 1);
                if (diskFull)
                    ASSERT_TRUE(failed.wait(10000));
                else
                    recorder.Stop();
            }
            const ReadBack back = ReadTrace(path);
            ASSERT_TRUE(back.Reader) << back.Error.toStdString();
            EXPECT_EQ(back.Reader->MalformedCount(), 0);
            EXPECT_EQ(int64_t(back.Frames.size()), recorder.FrameCount());
            if (!diskFull) {
                EXPECT_EQ(back.Frames.size(), recorded.size());
            }
            EXPECT_GT(back.Frames.size(), 0u);
            for (size_t i = 0; i < back.Frames.size() && !HasFailure(); ++i)
                ExpectSameFrame(back.Frames[i], recorded[i]);
            const QByteArray file = ReadTestFile(path);
            EXPECT_EQ(Get<uint32_t>(file, 32), diskFull ? 0 : recorded.size());
        }
    }
}

// The header's dates are local time without an offset. A first frame in the hour the clock
// repeats in autumn would read back an hour off in one of its two moments: the file starts
// before that hour instead, and every frame reads back as it came.
TEST_F(BlfTraceTest, AFirstFrameInTheRepeatedAutumnHourReadsBackExactly)
{
    const TLocalZone zone("Europe/Berlin");
    const struct {
        uint32_t First;
        std::vector<uint16_t> Start;   // the header's local date and time
    } cases[] = {
        {1729989000, {2024, 10, 0, 27, 1, 59, 0, 0}},   // 02:30 CEST, 00:30 UTC
        {1729992600, {2024, 10, 0, 27, 1, 59, 0, 0}},   // 02:30 CET an hour later
        {1729996200, {2024, 10, 0, 27, 3, 30, 0, 0}},   // 03:30 CET, after the repeated hour
        {1711848600, {2024, 3, 0, 31, 3, 30, 0, 0}},    // 03:30 CEST, after the skipped hour of spring
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.First);
        const std::vector<TCanMsg> frames = {Frame(0x100, 1, {1}, c.First, 250), Frame(0x101, 1, {2}, c.First + 3600, 0)};
        const QString path = Write(QStringLiteral("herbst-%1.blf").arg(c.First), Written(TTraceFormat::Blf, frames));
        const ReadBack back = ReadTrace(path);
        ASSERT_TRUE(back.Reader) << back.Error.toStdString();
        ASSERT_EQ(back.Frames.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
            ExpectSameFrame(back.Frames[i], frames[i]);
        uint16_t start[8];
        std::memcpy(start, ReadTestFile(path).constData() + 40, sizeof start);
        EXPECT_EQ(std::vector<uint16_t>(start, start + 8), c.Start);
    }
}

} // namespace
