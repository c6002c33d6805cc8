#include "bus/CanDriver.h"
#include "bus/ReceptionQueue.h"
#include "core/CanDevice.h"
#include "tests/CanEventLog.h"
#include "tests/DriverFrames.h"
#include "tests/FakeBackend.h"
#include "tests/ManualClock.h"
#include "tests/TimersDue.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace DeviceStatus;
using TReport = TReceptionQueue::TReport;

namespace {

constexpr int WaitMs = 10000;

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

namespace {

// The window's side of a queue: what one take gave, the reports as "kind value @place".
struct TTaker {
    std::vector<TCanMsg> Frames;
    std::vector<TReport> Reports;
    uint64_t First = 0;

    bool Take(TReceptionQueue& queue, size_t maxFrames) { return queue.Take(Frames, maxFrames, Reports, First); }
    QStringList ReportsSaid() const
    {
        QStringList said;
        for (const TReport& report : Reports) {
            const char* kind = report.Kind == TReport::Status ? "Status" : report.Kind == TReport::Line ? "Line" : "Lost";
            said << QStringLiteral("%1 %2 @%3").arg(QLatin1String(kind),
                                                     report.Kind == TReport::Line ? report.Text : QString::number(report.Value))
                                                .arg(report.AtFrame);
        }
        return said;
    }
};

} // namespace

TEST(ReceptionQueue, HandsOnFramesAndReportsInTheOrderTheyCame)
{
    TReceptionQueue queue([] {}, 8, 8);
    TTaker taker;
    const std::vector<TCanMsg> batch = NumberedFrames(0, 10);
    queue.PushFrames(batch.data(), 3, 0);
    queue.PushStatus(Pack(CanRunning, ErrorPassive));
    queue.PushFrames(batch.data() + 3, 2, 0);
    queue.PushLine(QStringLiteral("Zeile"));

    EXPECT_TRUE(taker.Take(queue, 4)) << "one frame and the line wait";
    EXPECT_EQ(taker.First, 0u);
    EXPECT_TRUE(AreNumbered(taker.Frames, 0, 4));
    EXPECT_EQ(taker.ReportsSaid(), QStringList(QStringLiteral("Status %1 @3").arg(Pack(CanRunning, ErrorPassive))));

    // What comes while they wait goes round the ring's end.
    queue.PushFrames(batch.data() + 5, 5, 0);
    EXPECT_TRUE(taker.Take(queue, 4));
    EXPECT_EQ(taker.First, 4u);
    EXPECT_TRUE(AreNumbered(taker.Frames, 4, 4));
    EXPECT_EQ(taker.ReportsSaid(), QStringList("Line Zeile @5"));
    EXPECT_FALSE(taker.Take(queue, 4));
    EXPECT_TRUE(AreNumbered(taker.Frames, 8, 2));
    EXPECT_TRUE(taker.Reports.empty());

    // A report after the last frame comes with it; an empty queue starts its ring anew.
    queue.PushFrames(batch.data(), 1, 0);
    queue.PushLine(QStringLiteral("Ende"));
    EXPECT_FALSE(taker.Take(queue, 4));
    EXPECT_TRUE(AreNumbered(taker.Frames, 0, 1));
    EXPECT_EQ(taker.ReportsSaid(), QStringList("Line Ende @11"));
    EXPECT_FALSE(taker.Take(queue, 4));
    EXPECT_TRUE(taker.Frames.empty() && taker.Reports.empty());
}

// What does not fit is counted to the frame, at the place it was lost; nothing already queued
// is given up for it.
TEST(ReceptionQueue, CountsExactlyWhatDoesNotFit)
{
    TReceptionQueue queue([] {}, 10, 10);
    TTaker taker;
    const std::vector<TCanMsg> batch = NumberedFrames(0, 30);
    queue.PushFrames(batch.data(), 7, 0);
    queue.PushFrames(batch.data() + 7, 5, 0);    // 3 fit, 2 lost
    queue.PushFrames(batch.data() + 12, 4, 0);   // all lost, at the same place
    EXPECT_TRUE(taker.Take(queue, 6));
    EXPECT_TRUE(AreNumbered(taker.Frames, 0, 6));
    EXPECT_TRUE(taker.Reports.empty());
    queue.PushFrames(batch.data() + 16, 8, 0);   // room for 6 again
    EXPECT_FALSE(taker.Take(queue, 20));
    std::vector<uint32_t> numbers;
    for (const TCanMsg& frame : taker.Frames)
        numbers.push_back(NumberOf(frame));
    EXPECT_EQ(numbers, std::vector<uint32_t>({6, 7, 8, 9, 16, 17, 18, 19, 20, 21}));
    EXPECT_EQ(taker.ReportsSaid(), QStringList({"Lost 6 @10", "Lost 2 @16"}));
    EXPECT_FALSE(taker.Take(queue, 20));
    EXPECT_TRUE(taker.Frames.empty() && taker.Reports.empty());
}

// A window that falls behind makes the ring grow, frames kept in order across its end, up to
// the bound; only beyond that are frames lost.
TEST(ReceptionQueue, GrowsUpToItsBoundBeforeLosingFrames)
{
    TReceptionQueue queue([] {}, 4, 16);
    TTaker taker;
    const std::vector<TCanMsg> batch = NumberedFrames(0, 40);
    queue.PushFrames(batch.data(), 3, 0);
    EXPECT_TRUE(taker.Take(queue, 2));
    queue.PushFrames(batch.data() + 3, 3, 0);    // goes round the end of the first ring
    queue.PushFrames(batch.data() + 6, 4, 0);    // 8 waiting: the ring doubles
    queue.PushFrames(batch.data() + 10, 10, 0);  // 18 would wait: 16 at most, 2 lost
    EXPECT_FALSE(taker.Take(queue, 40));
    EXPECT_TRUE(AreNumbered(taker.Frames, 2, 16));
    EXPECT_EQ(taker.ReportsSaid(), QStringList("Lost 2 @18"));
}

// The taker is woken once for what comes while it is away, and again once it has taken all.
TEST(ReceptionQueue, WakesTheTakerOncePerTake)
{
    int wakes = 0;
    TReceptionQueue queue([&] { ++wakes; }, 4, 4);
    TTaker taker;
    const TCanMsg frame = Numbered(1);
    queue.PushFrames(&frame, 1, 0);
    queue.PushStatus(Pack(CanRunning, Ok));
    queue.PushFrames(&frame, 1, 0);
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(taker.Take(queue, 1)) << "it goes on by itself";
    queue.PushLine(QStringLiteral("x"));
    EXPECT_EQ(wakes, 1);
    EXPECT_FALSE(taker.Take(queue, 4));
    EXPECT_FALSE(queue.Waiting());
    queue.PushFrames(&frame, 1, 0);
    EXPECT_EQ(wakes, 2);
    EXPECT_TRUE(queue.Waiting());
    queue.Clear();
    EXPECT_FALSE(queue.Waiting());
    queue.PushFrames(&frame, 1, 0);
    EXPECT_EQ(wakes, 3);
}

// A reader that finds too little room is told once a take has freed what it asked for, and
// only then; asking for more than the queue holds waits for all of it.
TEST(ReceptionQueue, TellsAWaitingReaderOnceTheRoomItAskedForIsFree)
{
    int freed = 0;
    TReceptionQueue queue([] {}, 8);
    queue.SetRoomFreed([&] { ++freed; });
    TTaker taker;
    const std::vector<TCanMsg> frames(6, Numbered(1));
    EXPECT_EQ(queue.Free(4), 8u);
    queue.PushFrames(frames.data(), 6, 0);
    EXPECT_EQ(queue.Free(4), 2u);
    taker.Take(queue, 1);
    EXPECT_EQ(freed, 0) << "3 free";
    taker.Take(queue, 1);
    EXPECT_EQ(freed, 1) << "4 free";
    taker.Take(queue, 8);
    EXPECT_EQ(freed, 1) << "nobody waits any more";
    EXPECT_EQ(queue.Free(100), 8u);
    queue.PushFrames(frames.data(), 1, 0);
    taker.Take(queue, 8);
    EXPECT_EQ(freed, 2);
}

// ---- The driver's reading thread ----------------------------------------------

namespace {

// Sends numbered frames from the thread it lives on, one batch per turn of that thread's
// event loop, while the test's thread does what it likes (holds the window's thread).
class TStreamingDevice : public TFakeDevice {
public:
    TStreamingDevice() : Pace(this)
    {
        connect(&Pace, &QTimer::timeout, this, &TStreamingDevice::SendBatch);
    }

    // Starts sending `count` frames from number `from` on, `batch` at a time; `lossAfter`: the
    // device reports its loss after that many and sends nothing more.
    void Stream(uint32_t from, uint32_t count, uint32_t batch, uint32_t lossAfter = UINT32_MAX, int intervalMs = 0)
    {
        RunOnThreadOf(*this, [&] {
            {
                const std::lock_guard lock(Mutex);
                Finished = false;
            }
            Next = from;
            End = count == UINT32_MAX ? UINT32_MAX : from + count;
            Batch = batch;
            LossAt = lossAfter == UINT32_MAX ? UINT32_MAX : from + lossAfter;
            Pace.start(intervalMs);
        });
    }
    // A batch every millisecond without end, until the device is closed.
    void StreamOn(uint32_t batch) { Stream(0, UINT32_MAX, batch, UINT32_MAX, 1); }
    // Waits without running the event loop of this thread until everything was sent.
    bool AwaitSent()
    {
        std::unique_lock lock(Mutex);
        return SentAll.wait_for(lock, std::chrono::milliseconds(WaitMs), [&] { return Finished; });
    }
    // The frames sent so far; after the device has closed.
    uint32_t SentUpTo() const { return Next; }

    void Close() override
    {
        Pace.stop();
        TFakeDevice::Close();
    }

private:
    void SendBatch()
    {
        if (Next == LossAt) {
            Pace.stop();
            emit StatusChanged(Pack(PortNotOpened, Unknown));
            return Finish();
        }
        const uint32_t stop = std::min({End, LossAt, Next + Batch});
        Frames.clear();
        for (; Next < stop; ++Next)
            Frames.push_back(Numbered(Next));
        emit FramesReceived(Frames.data(), int(Frames.size()));
        if (Next == End) {
            Pace.stop();
            Finish();
        }
    }
    void Finish()
    {
        const std::lock_guard lock(Mutex);
        Finished = true;
        SentAll.notify_all();
    }

    QTimer Pace;
    std::vector<TCanMsg> Frames;
    uint32_t Next = 0;
    uint32_t End = 0;
    uint32_t Batch = 1;
    uint32_t LossAt = UINT32_MAX;
    std::mutex Mutex;
    std::condition_variable SentAll;
    bool Finished = false;
};

class TStreamingBackend : public TCanBackend {
public:
    QPointer<TStreamingDevice> Device;
    bool ListDevices(QVector<TAdapterInfo>& devices) override
    {
        devices.append({QStringLiteral("STREAM1"), QStringLiteral("Strom")});
        return true;
    }
    std::unique_ptr<TCanDevice> CreateDevice(const QString&) override
    {
        auto device = std::make_unique<TStreamingDevice>();
        Device = device.get();
        return device;
    }
};

// Counts on the reading thread what it is shown (the live recording's place).
class TCountingTap : public TReceptionTap {
public:
    uint32_t Frames = 0;
    uint32_t Last = 0;
    bool InOrder = true;
    void Received(const TCanMsg* frames, int count) override
    {
        for (int i = 0; i < count; ++i) {
            InOrder &= Frames == 0 || NumberOf(frames[i]) == Last + 1;
            Last = NumberOf(frames[i]);
            ++Frames;
        }
    }
};

// A driver on the streaming device, started, its own beat counting by time the test holds.
class ReadingThread : public ::testing::Test {
protected:
    TManualClock BeatTime;
    TStreamingBackend* Backend = nullptr;
    std::unique_ptr<TCanDriver> Driver;
    std::unique_ptr<TCanEventLog> Log;
    std::vector<uint64_t> Lost;

    void SetUp() override
    {
        BeatTime.SetMs(5000);
        auto backend = std::make_unique<TStreamingBackend>();
        Backend = backend.get();
        std::vector<std::unique_ptr<TCanBackend>> backends;
        backends.push_back(std::move(backend));
        Driver = std::make_unique<TCanDriver>(std::move(backends), BeatTime);
        Log = std::make_unique<TCanEventLog>(*Driver);
        QObject::connect(Driver.get(), &TCanDriver::CanLostEvent, &Log->Context, [this](int, uint64_t count) { Lost.push_back(count); });
        Driver->DeviceSnr = QStringLiteral("STREAM1");
        ASSERT_EQ(Driver->DriverOpen(), 0);
        Driver->CanSetMode(0, CanMode::Start, CanMode::ClearAll);
        Log->Statuses.clear();
    }

    void TearDown() override
    {
        Driver.reset();
        Log.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TStreamingDevice& Device() { return *Backend->Device; }
    bool WaitForFrames(size_t count)
    {
        return QTest::qWaitFor([&] { return Log->Frames.size() >= count; }, WaitMs);
    }
};

} // namespace

// The adapter is read on its own thread while the window's thread is held: afterwards every
// frame is there once, in order, with its time stamp, and so is the status it reported
// between them.
TEST_F(ReadingThread, FramesKeepComingWhileTheWindowsThreadIsHeld)
{
    constexpr uint32_t count = 3 * TCanDriver::TakeFrames + 123;   // more than one take
    Device().Stream(0, count / 2, 97);
    ASSERT_TRUE(Device().AwaitSent());   // this thread ran no event loop meanwhile
    Device().Report(Pack(CanRunning, ErrorWarning));
    Device().Stream(count / 2, count - count / 2, 97);
    ASSERT_TRUE(Device().AwaitSent());
    EXPECT_TRUE(Log->Frames.empty()) << "nothing is handed on while the window's thread is busy";

    ASSERT_TRUE(WaitForFrames(count));
    EXPECT_TRUE(AreNumbered(Log->Frames, 0, count));
    EXPECT_EQ(Log->Statuses, std::vector<uint32_t>{Pack(CanRunning, ErrorWarning)});
    EXPECT_LE(*std::max_element(Log->BatchSizes.begin(), Log->BatchSizes.end()), int(TCanDriver::TakeFrames));
    EXPECT_TRUE(Lost.empty());
}

// A lone frame after a pause is handed on at once; what follows within a beat waits for the
// beat and comes with everything else that came meanwhile, as one batch. Between the frames
// this thread handles what was posted to it (the reading thread's wakeups), but no timer.
TEST_F(ReadingThread, ALoneFrameComesAtOnceAndAFlowOncePerBeat)
{
    Device().Stream(0, 1, 1);
    ASSERT_TRUE(WaitForFrames(1));
    for (uint32_t n = 1; n < 4; ++n) {
        Device().Stream(n, 1, 1);
        ASSERT_TRUE(Device().AwaitSent());
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(Log->Frames.size(), 1u) << "the next beat is not due yet";
    }
    ASSERT_TRUE(WaitForFrames(4));
    EXPECT_TRUE(AreNumbered(Log->Frames, 0, 4));
    EXPECT_EQ(Log->BatchSizes, std::vector<int>({1, 3}));
}

// Beyond the queue's bound frames are counted to the frame, at their place between the
// others; the log says when losing starts and, with the count, when the window has caught
// up. The reception tap (the live recording) has every frame all the same.
TEST_F(ReadingThread, FramesBeyondTheBoundAreCountedExactlyAndTheTapHasThemAll)
{
    TCountingTap tap;
    Driver->SetReceptionTap(&tap);
    constexpr uint32_t capacity = TReceptionQueue::FrameCapacity;
    constexpr uint32_t beyond = 1234;
    Device().Stream(0, capacity + beyond, 1000);
    ASSERT_TRUE(Device().AwaitSent());   // the window's thread is held meanwhile

    ASSERT_TRUE(QTest::qWaitFor([&] { return Log->Diagnostics.size() >= 2; }, WaitMs));
    EXPECT_EQ(Lost, std::vector<uint64_t>{beyond});
    EXPECT_TRUE(AreNumbered(Log->Frames, 0, capacity));
    EXPECT_EQ(Log->Diagnostics, QStringList({
        QStringLiteral("Empfangspuffer voll (1048576 Nachrichten): weitere Nachrichten gehen verloren"),
        QStringLiteral("Empfangspuffer wieder frei: 1234 Nachrichten verloren")}));

    // Caught up: the next frames come, and nothing more is lost.
    Log->Frames.clear();
    Device().Stream(capacity + beyond, 5, 5);
    ASSERT_TRUE(WaitForFrames(5));
    EXPECT_TRUE(AreNumbered(Log->Frames, capacity + beyond, 5));
    EXPECT_EQ(Lost.size(), 1u);
    Driver->SetReceptionTap(nullptr);
    EXPECT_EQ(tap.Frames, capacity + beyond + 5);
    EXPECT_TRUE(tap.InOrder);
}

// Closing while frames flow: what was read up to the close is handed on, each frame once and
// in order, then the close; nothing comes after it. The same for the driver going away.
TEST_F(ReadingThread, ClosingWhileFramesFlowEndsCleanly)
{
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "driver destroyed" : "device closed");
        if (whole) {
            ASSERT_EQ(Driver->DriverOpen(), 0);
            Driver->CanSetMode(0, CanMode::Start, CanMode::ClearAll);
        }
        Log->Frames.clear();
        Log->Statuses.clear();
        QPointer<TStreamingDevice> device = Backend->Device;
        device->StreamOn(7);
        ASSERT_TRUE(WaitForFrames(100));
        if (whole) {
            Driver.reset();
        } else {
            Driver->CanDeviceClose(0);
            ASSERT_FALSE(device.isNull());
            EXPECT_TRUE(AreNumbered(Log->Frames, 0, device->SentUpTo())) << "every frame read up to the close";
            EXPECT_EQ(Log->Statuses, std::vector<uint32_t>{Pack(Loaded, Ok)});
        }
        const size_t events = Log->EventCount();
        ASSERT_TRUE(RunTimersDueWithin(3 * TRefreshClock::PeriodMs));
        EXPECT_EQ(Log->EventCount(), events);
        EXPECT_TRUE(AreNumbered(Log->Frames, 0, Log->Frames.size()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(device.isNull());
    }
}

// A device that reports its loss from its own thread: the frames before the report come, then
// the report; the handler that closes it (the main window) ends the reading.
TEST_F(ReadingThread, ALostAdapterIsReportedAfterItsLastFramesAndClosed)
{
    QObject::connect(Driver.get(), &TCanDriver::CanStatusEvent, &Log->Context, [this](int, uint32_t status) {
        if ((status & 0xFF) < DeviceOpen)
            Driver->CanDeviceClose(0);
    });
    Device().Stream(0, 1000, 10, 555);
    ASSERT_TRUE(Device().AwaitSent());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Driver->IsOpen(); }, WaitMs));
    EXPECT_TRUE(AreNumbered(Log->Frames, 0, 555));
    EXPECT_EQ(Log->Statuses, std::vector<uint32_t>({Pack(PortNotOpened, Unknown), Pack(Loaded, Ok)}));
}
