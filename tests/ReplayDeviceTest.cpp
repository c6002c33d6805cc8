#include "bus/CanDriver.h"
#include "traces/ReplayDevice.h"
#include "tests/CandumpLogs.h"
#include "tests/DriverFrames.h"
#include "tests/ManualClock.h"
#include "tests/TimersDue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace DriverFlags;
using namespace CandumpLogs;

// ---- Replay ----------------------------------------------------------------

// A replay on time the test moves, with everything it delivers and says.
struct ReplayRun {
    TManualClock Time;
    std::vector<TCanMsg> Frames;
    std::vector<int> BatchSizes;
    QStringList Lines;
    std::unique_ptr<TCanDriver> Driver = std::make_unique<TCanDriver>(std::vector<std::unique_ptr<TCanBackend>>{});

    ReplayRun()
    {
        QObject::connect(Driver.get(), &TCanDriver::CanRxDEvent, [this](int, const TCanMsg* frames, int count) {
            Frames.insert(Frames.end(), frames, frames + count);
            BatchSizes.push_back(count);
        });
        QObject::connect(Driver.get(), &TCanDriver::Diagnostic, [this](const QString& line) { Lines << line; });
    }
    bool Start(const QString& path, bool listenOnly = true, TReplayPace pace = {})
    {
        if (Driver->ReplayOpen(std::make_unique<TReplayDevice>(path, Time, std::move(pace))) != 0)
            return false;
        Driver->CanSetMode(0, listenOnly ? CanMode::ListenOnlyStart : CanMode::Start, CanMode::ClearAll);
        return true;
    }
    static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> ids;
        for (const TCanMsg& frame : Frames)
            ids.push_back(frame.Id);
        return ids;
    }
};

TEST(ReplayDeviceTest, PlaysAtTheRecordedPaceWithTheRecordedTimes)
{
    QTemporaryDir folder;
    const QString path = WriteFile(folder, "paced.log",
        "(1000.000000) can0 100#01\n"
        "(1000.000000) can0 101#02\n"
        "bad line\n"
        "(1000.300000) can0 102#03\n"
        "(0999.000000) can0 103#04\n"      // back in time: plays at once after the one before
        "(1000.400000) can0 18FEF100#R\n");   // 1.4 s after the one before
    ReplayRun run;
    ASSERT_TRUE(run.Start(path));
    // The first frames at once; each of the others when its time has come, and not before.
    ASSERT_TRUE(run.WaitFor([&] { return !run.Frames.empty(); }));
    run.Time.SetMs(299);
    ASSERT_TRUE(RunTimersDueWithin(50));
    EXPECT_EQ(run.BatchSizes, std::vector<int>({2}));
    run.Time.SetMs(300);
    ASSERT_TRUE(run.WaitFor([&] { return run.Frames.size() == 4; }));
    run.Time.SetMs(1699);
    ASSERT_TRUE(RunTimersDueWithin(50));
    EXPECT_EQ(run.Frames.size(), 4u);
    run.Time.SetMs(1700);
    ASSERT_TRUE(run.WaitFor([&] { return run.Frames.size() == 5; }));
    EXPECT_EQ(run.BatchSizes, std::vector<int>({2, 2, 1}));
    EXPECT_EQ(run.Ids(), std::vector<uint32_t>({0x100, 0x101, 0x102, 0x103, 0x18FEF100}));
    ExpectSameFrame(run.Frames[4], Frame(0x18FEF100, Extended | Remote, {}, 1000, 400000));
    ASSERT_TRUE(run.WaitFor([&] { return run.Lines.size() >= 4; }));
    EXPECT_EQ(run.Lines, QStringList({QStringLiteral("Aufzeichnung \"%1\" (candump-Log) wird abgespielt").arg(path),
                                      QStringLiteral("Zeile 3 ist fehlerhaft und wird übersprungen: bad line"),
                                      QStringLiteral("1 fehlerhafte Zeilen übersprungen"),
                                      QStringLiteral("Ende der Aufzeichnung \"%1\": 5 Nachrichten abgespielt").arg(path)}));
}

TEST(ReplayDeviceTest, StoppedHalfWayNothingMoreComes)
{
    QTemporaryDir folder;
    QByteArray content;
    for (int i = 0; i < 100; ++i)
        content += QByteArray("(") + QByteArray::number(10 + i / 100.0, 'f', 6) + ") can0 100#" + QByteArray::number(i % 16, 16).rightJustified(2, '0') + "\n";
    const QString path = WriteFile(folder, "long.log", content);   // one second, 10 ms apart
    ReplayRun run;
    ASSERT_TRUE(run.Start(path));
    run.Time.SetMs(95);
    ASSERT_TRUE(run.WaitFor([&] { return run.Frames.size() >= 10; }));
    run.Driver->DriverClose();
    EXPECT_EQ(run.Frames.size(), 10u);
    run.Time.SetMs(2000);   // the whole recording would be due now
    ASSERT_TRUE(RunTimersDueWithin(50));
    EXPECT_EQ(run.Frames.size(), 10u);
    EXPECT_FALSE(run.Lines.join('\n').contains(QStringLiteral("Ende der Aufzeichnung")));
}

TEST(ReplayDeviceTest, AnOverlongLineIsOneMalformedLineAndTheEndCountsAreTrue)
{
    QTemporaryDir folder;
    for (const qsizetype length : LongLineLengths) {
        SCOPED_TRACE(length);
        const QString path = WriteFile(folder, QStringLiteral("lang%1.log").arg(length), LogWithALongLine(length));
        ReplayRun run;
        ASSERT_TRUE(run.Start(path));
        run.Time.SetMs(10);   // every frame lies within a millisecond
        ASSERT_TRUE(run.WaitFor([&] { return run.Lines.size() >= 4; }));
        EXPECT_EQ(run.Frames.size(), 1005u);
        EXPECT_EQ(run.Lines.mid(1), QStringList({QStringLiteral("Zeile 6 ist fehlerhaft und wird übersprungen: ") + QString(80, 'A'),
                                                 QStringLiteral("1 fehlerhafte Zeilen übersprungen"),
                                                 QStringLiteral("Ende der Aufzeichnung \"%1\": 1005 Nachrichten abgespielt").arg(path)}));
    }
}

// Years without a frame would look like a hang; stopped before the end, the counts of
// what was skipped are told all the same.
TEST(ReplayDeviceTest, ALongGapIsAnnouncedAndStoppingTellsTheCounts)
{
    QTemporaryDir folder;
    const QString path = WriteFile(folder, "luecke.log",
        "(1000.000000) can0 100#01\n"
        "kaputt\n"
        "(1000.000000) can0 101##1AA\n"
        "(94609000.000000) can0 102#02\n");   // three years on
    ReplayRun run;
    ASSERT_TRUE(run.Start(path));
    ASSERT_TRUE(run.WaitFor([&] { return run.Lines.size() >= 3; }));
    EXPECT_EQ(run.Frames.size(), 1u);
    EXPECT_EQ(run.Lines.mid(1), QStringList({QStringLiteral("Zeile 2 ist fehlerhaft und wird übersprungen: kaputt"),
                                             QStringLiteral("Die nächste Nachricht der Aufzeichnung folgt erst in 1095 Tagen")}));
    run.Lines.clear();
    run.Driver->DriverClose();
    EXPECT_EQ(run.Lines, QStringList({QStringLiteral("1 fehlerhafte Zeilen übersprungen"),
                                      QStringLiteral("1 CAN-FD-Rahmen übersprungen"),
                                      QStringLiteral("Abspielen von \"%1\" beendet: 1 Nachrichten abgespielt").arg(path)}));
}

TEST(ReplayDeviceTest, LoopsTransmittedFramesBackUnlessListenOnly)
{
    QTemporaryDir folder;
    const QString path = WriteFile(folder, "two.log", "(5.0) can0 100#01\n(5.5) can0 101#02\n");
    const TCanMsg sent = Frame(0x555, 1, {0x55});
    for (const bool listenOnly : {false, true}) {
        SCOPED_TRACE(listenOnly);
        ReplayRun run;
        ASSERT_TRUE(run.Start(path, listenOnly));
        ASSERT_TRUE(run.WaitFor([&] { return run.Frames.size() == 1; }));
        EXPECT_EQ(run.Driver->CanTransmit(0, &sent, 1), listenOnly ? TTransmitResult::ListenOnly : TTransmitResult::Taken);
        // Whatever comes back comes before the next recorded frame.
        run.Time.SetMs(500);
        ASSERT_TRUE(run.WaitFor([&] { return run.Frames.back().Id == 0x101; }));
        if (listenOnly) {
            EXPECT_EQ(run.Ids(), std::vector<uint32_t>({0x100, 0x101}));
        } else {
            ASSERT_EQ(run.Ids(), std::vector<uint32_t>({0x100, 0x555, 0x101}));
            ExpectSameFrame(run.Frames[1], Frame(0x555, 1, {0x55}, 5, 0));   // on the recording's clock
        }
    }
}

// Any format plays, recognised by its content; the log names it.
TEST(ReplayDeviceTest, PlaysACsvTraceAndNamesItsFormat)
{
    QTemporaryDir folder;
    const QString path = WriteFile(folder, "python.log",
        "timestamp,arbitration_id,extended,remote,error,dlc,data\n"
        "1000.0,0x100,0,0,0,1,AQ==\n"
        "1000.0,0x101,0,0,0,8,AAECAwT+/4A\n"
        "1000.000001,0x18fef100,1,1,0,2,\n");
    ReplayRun run;
    ASSERT_TRUE(run.Start(path));
    run.Time.SetMs(1);   // the last frame is due a microsecond after the first
    ASSERT_TRUE(run.WaitFor([&] { return run.Lines.size() >= 4; }));
    EXPECT_EQ(run.Ids(), std::vector<uint32_t>({0x100, 0x18FEF100}));
    ExpectSameFrame(run.Frames[1], Frame(0x18FEF100, Extended | Remote | 2, {}, 1000, 1));
    EXPECT_EQ(run.Lines, QStringList({QStringLiteral("Aufzeichnung \"%1\" (CSV) wird abgespielt").arg(path),
                                      QStringLiteral("Zeile 3 ist fehlerhaft und wird übersprungen: 1000.0,0x101,0,0,0,8,AAECAwT+/4A"),
                                      QStringLiteral("1 fehlerhafte Zeilen übersprungen"),
                                      QStringLiteral("Ende der Aufzeichnung \"%1\": 2 Nachrichten abgespielt").arg(path)}));
}

TEST(ReplayDeviceTest, ARefusedFileOpensNothing)
{
    QTemporaryDir folder;
    const QString path = WriteFile(folder, "text.log", "kein Log\n");
    ReplayRun run;
    std::vector<uint32_t> statuses;
    QObject::connect(run.Driver.get(), &TCanDriver::CanStatusEvent, [&](int, uint32_t status) { statuses.push_back(status & 0xFF); });
    EXPECT_NE(run.Driver->ReplayOpen(std::make_unique<TReplayDevice>(path, TMonotonicClock::System())), 0);
    EXPECT_FALSE(run.Driver->IsOpen());
    EXPECT_EQ(statuses, std::vector<uint32_t>({DeviceStatus::Loaded, DeviceStatus::PortNotOpened}));
    EXPECT_EQ(run.Lines, QStringList(QStringLiteral("Die Datei \"%1\" ist keine Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC).").arg(path)));
}


// ---- Opened at once -----------------------------------------------------------

namespace {

// Frame i of a long log: its number in identifier and data, a millisecond after the one before.
TCanMsg Numbered(uint32_t i)
{
    return Frame(i & 0x7FF, 4, {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), uint8_t(i >> 24)}, 1000 + i / 1000, i % 1000 * 1000);
}

QString WriteNumbered(const QTemporaryDir& folder, uint32_t count)
{
    QByteArray log;
    for (uint32_t i = 0; i < count; ++i)
        log += QByteArray::fromStdString(Format(Numbered(i))) + '\n';
    return WriteFile(folder, "numbered.log", log);
}

bool AreNumbered(const std::vector<TCanMsg>& frames, uint32_t first)
{
    for (size_t i = 0; i < frames.size(); ++i) {
        const TCanMsg expected = Numbered(first + uint32_t(i));
        if (std::memcmp(&frames[i], &expected, sizeof expected) != 0)
            return false;
    }
    return true;
}

// Holds this thread, running no event loop, until `done` (read on another thread) holds.
bool HoldUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    return done();
}

} // namespace

// Read at once, the recording fills the way to the window and then waits for room: with
// the window's thread held, it stops at the queue's first ring size (the queue grows only
// for a live bus), and afterwards every frame comes,
// in order, none lost, with its recorded time.
TEST(ReplayDeviceTest, OpenedAtOnceItWaitsForTheWindowAndLosesNothing)
{
    QTemporaryDir folder;
    constexpr uint32_t count = TReceptionQueue::FrameCapacity + 3 * TReplayDevice::MaxBatch + 5;
    const QString path = WriteNumbered(folder, count);
    ReplayRun run;
    std::vector<uint64_t> lost;
    QObject::connect(run.Driver.get(), &TCanDriver::CanLostEvent, [&](int, uint64_t n) { lost.push_back(n); });
    const auto progress = std::make_shared<TReplayProgress>();
    ASSERT_TRUE(run.Start(path, true, {true, 0, progress}));
    EXPECT_EQ(progress->Size, QFileInfo(path).size());
    // Starting may have handed on a first batch already.
    const int64_t full = int64_t(run.Frames.size() + TReceptionQueue::InitialFrames);
    ASSERT_TRUE(HoldUntil([&] { return progress->Frames >= full; }));
    EXPECT_EQ(progress->Frames, full) << "no more than the queue holds";
    EXPECT_FALSE(progress->Done);

    ASSERT_TRUE(run.WaitFor([&] { return run.Lines.size() >= 2; }));
    EXPECT_TRUE(lost.empty());
    ASSERT_EQ(run.Frames.size(), count);
    EXPECT_TRUE(AreNumbered(run.Frames, 0));
    EXPECT_TRUE(progress->Done);
    EXPECT_EQ(progress->Position, progress->Size);
    EXPECT_EQ(run.Lines, QStringList({QStringLiteral("Aufzeichnung \"%1\" (candump-Log) wird geöffnet").arg(path),
                                      QStringLiteral("Aufzeichnung \"%1\" geöffnet: %2 Nachrichten gelesen").arg(path).arg(count)}));
    const TCanMsg frame = Numbered(1);
    EXPECT_EQ(run.Driver->CanTransmit(0, &frame, 1), TTransmitResult::NotConnected) << "no bus to send on";
}

// Closed half way, the windows have a prefix of the recording and the log its count; asked
// to keep the newest frames alone, they have the recording's end.
TEST(ReplayDeviceTest, OpenedAtOnceItKeepsAPrefixWhenClosedAndTheEndWhenAskedForTheNewest)
{
    QTemporaryDir folder;
    constexpr uint32_t count = 2 * TReceptionQueue::FrameCapacity;
    const QString path = WriteNumbered(folder, count);
    {
        ReplayRun run;
        ASSERT_TRUE(run.Start(path, true, {true, 0, std::make_shared<TReplayProgress>()}));
        ASSERT_TRUE(run.WaitFor([&] { return !run.Frames.empty(); }));
        run.Driver->DriverClose();
        const size_t kept = run.Frames.size();
        EXPECT_LT(kept, count);
        EXPECT_TRUE(AreNumbered(run.Frames, 0));
        EXPECT_EQ(run.Lines.last(), QStringLiteral("Öffnen von \"%1\" abgebrochen: %2 Nachrichten gelesen").arg(path).arg(kept));
    }
    ReplayRun run;
    const int64_t half = QFileInfo(path).size() / 2;
    ASSERT_TRUE(run.Start(path, true, {true, half, std::make_shared<TReplayProgress>()}));
    ASSERT_TRUE(run.WaitFor([&] { return run.Lines.size() >= 3; }));
    const uint32_t passed = count - uint32_t(run.Frames.size());
    EXPECT_NEAR(double(passed), count / 2.0, count / 100.0);
    EXPECT_TRUE(AreNumbered(run.Frames, passed));
    EXPECT_EQ(run.Lines.mid(1), QStringList({QStringLiteral("Die ältesten %1 Nachrichten wurden übergangen, die neuesten %2 behalten")
                                                 .arg(passed).arg(run.Frames.size()),
                                             QStringLiteral("Aufzeichnung \"%1\" geöffnet: %2 Nachrichten gelesen").arg(path).arg(run.Frames.size())}));
}

// ---- Playback controls -----------------------------------------------------------

namespace {

// Frame i of `count` on identifier 0x100 + i, i × 100 ms into the recording.
QString WriteTenths(const QTemporaryDir& folder, int count)
{
    QByteArray log;
    for (int i = 0; i < count; ++i)
        log += QByteArray::fromStdString(Format(Frame(0x100 + uint32_t(i), 1, {uint8_t(i)}, 1000, uint32_t(i) * 100'000))) + '\n';
    return WriteFile(folder, "tenths.log", log);
}

// A replay of ten such frames whose first has come.
struct ControlledRun : ReplayRun {
    QTemporaryDir Folder;
    ControlledRun()
    {
        EXPECT_TRUE(Start(WriteTenths(Folder, 10)));
        EXPECT_TRUE(WaitFor([&] { return Frames.size() == 1; }));
    }
    void Control(const std::function<void(TReplayDevice&)>& control, bool dropWaiting = false)
    {
        Driver->CallDevice([&](TCanDevice& device) { control(static_cast<TReplayDevice&>(device)); }, dropWaiting);
    }
    // The frames delivered, by their number in the recording.
    std::vector<uint32_t> Numbers() const
    {
        std::vector<uint32_t> numbers;
        for (const TCanMsg& frame : Frames)
            numbers.push_back(frame.Id - 0x100);
        return numbers;
    }
    // Frame `count` (one more than now) comes at `dueUs` of the monotonic clock, not before.
    void ExpectNextAt(size_t count, int64_t dueUs)
    {
        Time.Us = dueUs - 1;
        ASSERT_TRUE(RunTimersDueWithin(50));
        EXPECT_EQ(Frames.size(), count - 1) << "not yet at " << dueUs - 1;
        Time.Us = dueUs;
        EXPECT_TRUE(WaitFor([&] { return Frames.size() == count; })) << dueUs;
    }
};

} // namespace

// The second frame, 100 ms into the recording, comes after 100 ms divided by the speed;
// "max" (0) brings everything at once, the clock standing.
TEST(ReplayDeviceTest, PlaysAtTheSpeedChosen)
{
    for (const double speed : {0.1, 0.5, 2.0, 10.0, 100.0}) {
        SCOPED_TRACE(speed);
        ControlledRun run;
        run.Control([&](TReplayDevice& device) { device.SetSpeed(speed); });
        run.ExpectNextAt(2, int64_t(100'000 / speed));
    }
    ControlledRun run;
    run.Control([](TReplayDevice& device) { device.SetSpeed(0); });
    ASSERT_TRUE(run.WaitFor([&] { return run.Frames.size() == 10; }));
    EXPECT_EQ(run.Time.Us, 0);
    EXPECT_EQ(run.Lines.last(), QStringLiteral("Ende der Aufzeichnung \"%1\": 10 Nachrichten abgespielt").arg(run.Folder.filePath("tenths.log")));
}

// Paused, time passes without a frame; a step brings the next one; played on, the pace goes
// on from the last frame stepped to.
TEST(ReplayDeviceTest, PausedItStepsAFrameAtATime)
{
    ControlledRun run;
    run.Control([](TReplayDevice& device) { device.SetPaused(true); });
    run.Time.SetMs(5000);
    ASSERT_TRUE(RunTimersDueWithin(50));
    EXPECT_EQ(run.Frames.size(), 1u);
    run.Control([](TReplayDevice& device) { device.Step(); });
    EXPECT_EQ(run.Numbers(), std::vector<uint32_t>({0, 1}));
    run.Control([](TReplayDevice& device) { device.Step(); });
    EXPECT_EQ(run.Numbers(), std::vector<uint32_t>({0, 1, 2}));
    run.Control([](TReplayDevice& device) { device.SetPaused(false); });
    run.ExpectNextAt(4, 5'100'000);
}

// A jump back plays the frames before the place again from the start, at once, then the
// pace goes on from the place; a jump forward brings the frames up to it at once.
TEST(ReplayDeviceTest, JumpsBackFromTheStartAndForward)
{
    ControlledRun run;
    run.Time.SetMs(450);
    ASSERT_TRUE(run.WaitFor([&] { return run.Frames.size() == 5; }));
    run.Control([](TReplayDevice& device) { device.Seek(150'000); }, true);
    ASSERT_TRUE(run.WaitFor([&] { return run.Frames.size() == 7; }));
    EXPECT_EQ(run.Numbers(), std::vector<uint32_t>({0, 1, 2, 3, 4, 0, 1}));
    run.ExpectNextAt(8, 500'000);
    run.Control([](TReplayDevice& device) { device.Seek(750'000); });
    ASSERT_TRUE(run.WaitFor([&] { return run.Frames.size() == 13; }));
    EXPECT_EQ(run.Numbers(), std::vector<uint32_t>({0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 6, 7}));
    run.ExpectNextAt(14, 550'000);
}

// With "Wiederholen" the end starts the recording again at once, at its pace.
TEST(ReplayDeviceTest, LoopsFromTheStartAtTheEnd)
{
    ControlledRun run;
    run.Control([](TReplayDevice& device) { device.SetLoop(true); });
    run.Time.SetMs(900);
    ASSERT_TRUE(run.WaitFor([&] { return run.Frames.size() == 11; }));
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("Aufzeichnung \"%1\" beginnt von vorn").arg(run.Folder.filePath("tenths.log"))));
    run.ExpectNextAt(12, 1'000'000);
    EXPECT_EQ(run.Numbers(), std::vector<uint32_t>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
}
