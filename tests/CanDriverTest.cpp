/*
 * Runs TCanDriver through its public calls and checks the results it returns and the statuses,
 * frames and diagnostics it emits, which a TCanEventLog records in order. The simulator tests
 * share a fixture with a clock that moves only when the test moves it, so a test first advances
 * the time and then lets the event loop run until the due frames have arrived. Tests of listing,
 * failed opening and refusal use fake backends, whose raw pointers are taken before the driver
 * receives ownership. A closed device is deleted by a deferred event, so tests that check its end
 * flush those events themselves.
 */
#include "bus/BusLoad.h"
#include "bus/CanDriver.h"
#include "bus/SimulatorBackend.h"
#include "tests/CanEventLog.h"
#include "tests/DriverFrames.h"
#include "tests/FakeBackend.h"
#include "tests/ManualClock.h"
#include "tests/TimersDue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace DeviceStatus;

namespace {

// An upper limit, not a delay: qWaitFor returns as soon as its condition holds, so only a failing
// test takes this long.
constexpr int WaitMs = 10000;

void DeleteDiscardedObjects()
{
    // The null receiver covers every object of this thread, and the event type limits the call to
    // deferred deletions, so no timer or other queued event runs as a side effect.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}


// Flags also carry the length, so that is compared too. All eight data bytes must match, even
// those past the length. The time is left out because a frame that comes back is dated by the bus.
bool SameFrame(const TCanMsg& a, const TCanMsg& b)
{
    return a.Id == b.Id && a.Flags == b.Flags && std::equal(a.Data, a.Data + 8, b.Data);
}

// Joins both parts into one number, so that frames on either side of a full second can be
// compared: 1 s and 5 µs give 1000005. The cast comes before the multiplication so that the
// product is computed in 64 bits.
int64_t TimeUs(const TCanMsg& frame) { return int64_t(frame.TimeSec) * 1'000'000 + frame.TimeUSec; }

// Takes backends of different types. Their order is kept, and the driver lists its devices in that
// order.
template <typename... Backends>
std::unique_ptr<TCanDriver> MakeDriver(std::unique_ptr<Backends>... backends)
{
    // Filled by push_back because the elements of an initializer list are const and a unique_ptr
    // cannot be moved out of one.
    std::vector<std::unique_ptr<TCanBackend>> list;
    (list.push_back(std::move(backends)), ...);
    return std::make_unique<TCanDriver>(std::move(list));
}

// Numbering starts at 0 on each call, so two backends made this way offer the same serial numbers:
// FAKE0, then FAKE1 and so on.
QVector<TAdapterInfo> FakeAdapters(int count)
{
    QVector<TAdapterInfo> adapters;
    for (int i = 0; i < count; ++i)
        adapters.append({QStringLiteral("FAKE%1").arg(i), QStringLiteral("Testadapter %1").arg(i)});
    return adapters;
}

// The simulator on time the test moves.
class SimulatorDriver : public ::testing::Test {
protected:
    // Declared before the driver because members are destroyed in reverse order: the simulator
    // reads this clock, which therefore has to outlive it.
    TManualClock Time;
    // Not owned. The driver owns the backend, so this pointer is valid only until TearDown resets
    // the driver.
    TSimulatorBackend* Simulator = nullptr;
    std::unique_ptr<TCanDriver> Driver;
    std::unique_ptr<TCanEventLog> Log;

    void SetUp() override
    {
        auto simulator = std::make_unique<TSimulatorBackend>(Time);
        // Taken before the move in the next line, which leaves the local pointer empty.
        Simulator = simulator.get();
        Driver = MakeDriver(std::move(simulator));
        Driver->DeviceSnr = TSimulatorBackend::SerialNumber;
        // Attached before anything is opened, so that the log also holds the first status of
        // DriverOpen.
        Log = std::make_unique<TCanEventLog>(*Driver);
    }

    void TearDown() override
    {
        // Also runs when the test has closed the driver already; a driver without a device accepts
        // the call. The log goes before the driver it listens to, and the flush comes last so that
        // no discarded device is left for the next test.
        Driver->DriverClose();
        Log.reset();
        Driver.reset();
        DeleteDiscardedObjects();
    }

    // Open and started, with the simulated units quiet unless `traffic`.
    TSimulatorDevice* Connect(bool listenOnly, bool traffic)
    {
        // Callers must check for null, since a failed opening leaves no device to work with.
        if (Driver->DriverOpen() != 0)
            return nullptr;
        TSimulatorDevice* device = Simulator->OpenDevice();
        // Set before the start below, so that a quiet test does not get a unit's frame in between.
        device->SetTrafficEnabled(traffic);
        Driver->CanSetMode(0, listenOnly ? CanMode::ListenOnlyStart : CanMode::Start, CanMode::ClearAll);
        return device;
    }

    // Searches everything logged so far, not just what arrives during the wait, so a frame from
    // earlier in the test satisfies it at once. A test that connects repeatedly has to clear the
    // log first.
    bool WaitForFrame(const std::function<bool(const TCanMsg&)>& wanted)
    {
        return QTest::qWaitFor([&] { return std::any_of(Log->Frames.begin(), Log->Frames.end(), wanted); }, WaitMs);
    }
};

} // namespace

TEST_F(SimulatorDriver, ReportsTheStatusSequenceOfOpenStartAndClose)
{
    ASSERT_EQ(Driver->DriverOpen(), 0);
    EXPECT_TRUE(Driver->IsOpen());
    ASSERT_NE(Simulator->OpenDevice(), nullptr);
    Driver->CanSetMode(0, CanMode::Start, CanMode::ClearAll);
    Driver->CanDeviceClose(0);
    EXPECT_FALSE(Driver->IsOpen());
    EXPECT_EQ(Simulator->OpenDevice(), nullptr);
    Driver->DriverClose();

    // DriverOpen gives the first two entries, CanSetMode the third, CanDeviceClose the fourth and
    // DriverClose the last.
    const std::vector<uint32_t> expected = {Pack(Loaded, Ok), Pack(DeviceOpen, Ok), Pack(CanRunning, Ok),
                                            Pack(Loaded, Ok), Pack(NotLoaded, Ok)};
    EXPECT_EQ(Log->Statuses, expected);
}

TEST_F(SimulatorDriver, SimulatedUnitsSendRealisticChangingValues)
{
    ASSERT_NE(Connect(false, true), nullptr);
    // The length is masked out, so the flags passed in name only the format and kind: a remote
    // frame of length 8 matches plain Remote.
    const auto seen = [&](uint32_t id, uint32_t flags) {
        return std::any_of(Log->Frames.begin(), Log->Frames.end(),
                           [&](const TCanMsg& f) { return f.Id == id && (f.Flags & ~DriverFlags::LengthMask) == flags; });
    };
    // The set keeps repeated values once, so the result tells how often a signal really differed
    // and not how many frames came.
    const auto distinct = [&](uint32_t id, auto value) {
        std::set<int> values;
        for (const TCanMsg& f : Log->Frames)
            if (f.Id == id)
                values.insert(value(f));
        return values.size();
    };
    // High byte first: 0x03 and 0x20 give 800.
    const auto rpm = [](const TCanMsg& f) { return (f.Data[0] << 8) + f.Data[1]; };
    const auto statusByte = [](const TCanMsg& f) { return int(f.Data[0]); };
    // One jump of half a second is enough: at 100 engine frames a second about 50 of them fall
    // due, and the event loop then delivers them with their own times.
    Time.SetMs(500);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return distinct(0x100, rpm) >= 5 && distinct(0x300, statusByte) >= 2 && seen(0x18FEF100, DriverFlags::Extended)
            && seen(0x3F0, DriverFlags::Remote) && seen(0x320, 0) && seen(0x1A0, 0);
    }, WaitMs));

    // Negative means no engine frame yet, so the first one is not compared with anything.
    int previousRpm = -1;
    for (size_t i = 0; i < Log->Frames.size(); ++i) {
        const TCanMsg& f = Log->Frames[i];
        EXPECT_LE(f.Flags & DriverFlags::LengthMask, 8u);
        // The microseconds are the part within the second; a full million has to be carried into
        // TimeSec.
        EXPECT_LT(f.TimeUSec, 1'000'000u);
        if (i > 0) {
            EXPECT_GE(TimeUs(f), TimeUs(Log->Frames[i - 1])) << "frame " << i;
        }
        // Skipped before previousRpm is updated, so each engine speed is compared with the engine
        // frame before it, whatever other units sent in between.
        if (f.Id != 0x100)
            continue;
        EXPECT_GE(rpm(f), 800);
        EXPECT_LE(rpm(f), 3000);
        if (previousRpm >= 0) {
            EXPECT_LE(std::abs(rpm(f) - previousRpm), 20) << "engine speed ramps, it does not jump";
        }
        previousRpm = rpm(f);
    }
}

// Frames are dated by the wall clock at connecting plus the bus's time since; a wall
// clock set while connected moves no frame.
TEST_F(SimulatorDriver, FramesAreDatedByTheWallClockAtConnecting)
{
    constexpr int64_t ConnectedUs = 1797566400'842109;   // 18.12.2026 05:00:00.842109 in Berlin
    // Connecting at 7 ms instead of 0 tells time since connecting from the clock's raw reading: a
    // frame dated by the latter would be 7 ms off.
    Time.SetMs(7);
    Time.WallUs = ConnectedUs;
    TSimulatorDevice* device = Connect(false, true);
    ASSERT_NE(device, nullptr);
    // Were the wall clock read again after connecting, the frames from here on would be dated
    // around zero and fail the checks below.
    Time.WallUs = 0;
    // By 95 ms the engine unit has ten frames due, at 0, 10 and so on up to 90 ms, while the error
    // frame gets a time that fits none of them.
    Time.SetMs(7 + 95);
    ASSERT_TRUE(device->SimulateErrorFrame());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Log->Frames.size() > 10; }, WaitMs));
    int64_t engineUs = ConnectedUs;   // the engine unit sends first and every 10 ms
    for (const TCanMsg& frame : Log->Frames) {
        if (frame.Flags & DriverFlags::Error) {
            EXPECT_EQ(TimeUs(frame), ConnectedUs + 95'000);
        } else if (frame.Id == 0x100) {
            EXPECT_EQ(TimeUs(frame), engineUs);
            engineUs += 10'000;
        }
    }
    // Keeps the loop from passing with nothing checked: each engine frame adds 10 ms, so at least
    // six must have been seen.
    EXPECT_GT(engineUs, ConnectedUs + 50'000);
}

TEST_F(SimulatorDriver, InjectedBatchAndStatusArriveAtOnce)
{
    TSimulatorDevice* device = Connect(false, false);
    ASSERT_NE(device, nullptr);
    // The loop runs through the lengths 0 to 8 and alternates the formats: i = 10 gives identifier
    // 0x20A, length 1, standard; i = 11 gives 0x20B, length 2, extended.
    std::vector<TCanMsg> batch;
    for (uint32_t i = 0; i < 50; ++i)
        batch.push_back(Frame(0x200 + i, (i % 9) | (i % 2 ? DriverFlags::Extended : 0), {uint8_t(i), 0xA5}));
    // Drops the statuses of connecting, so that only those caused below are compared.
    Log->Statuses.clear();

    device->InjectFrames(batch.data(), int(batch.size()));
    device->InjectStatus(Pack(CanRunning, BusOff));
    Driver->CanSetMode(0, CanMode::Reset, CanMode::ClearQueues);

    // A single entry of 50 shows that the batch was handed on whole. No event loop runs between
    // the injection and this check.
    ASSERT_EQ(Log->BatchSizes, std::vector<int>{50});
    EXPECT_TRUE(std::equal(batch.begin(), batch.end(), Log->Frames.begin(), SameFrame));
    // The reset reports the bus as Ok again after the injected bus-off.
    const std::vector<uint32_t> statuses = {Pack(CanRunning, BusOff), Pack(CanRunning, Ok)};
    EXPECT_EQ(Log->Statuses, statuses);
}

// A real adapter holds a few hundred frames and puts them on the bus no faster than its
// bit rate allows; a full buffer refuses, and never grows without bound.
TEST_F(SimulatorDriver, TransmitBufferIsBoundedAndDrainsAtTheBitRate)
{
    Driver->CanSpeed = 8;   // 1000 kbit/s: a bit takes a microsecond
    TSimulatorDevice* device = Connect(false, false);
    ASSERT_NE(device, nullptr);
    const TCanMsg frame = Frame(0x321, 8, {1, 2, 3, 4, 5, 6, 7, 8});
    const int frameUs = CanFrameBits(frame);   // 120 with its stuff bits
    // While no time passes the bus carries nothing: the buffer takes its size and no more.
    size_t taken = 0;
    // The condition allows one frame more than the buffer size, so a buffer that takes too many
    // ends the loop with a wrong count instead of running forever.
    while (taken <= TSimulatorDevice::TransmitBufferSize && Driver->CanTransmit(0, &frame, 1) == TTransmitResult::Taken)
        ++taken;
    EXPECT_EQ(taken, TSimulatorDevice::TransmitBufferSize);
    EXPECT_EQ(Driver->CanTransmit(0, &frame, 1), TTransmitResult::BufferFull);
    // The time of one frame on the bus makes room for one.
    Time.Us += frameUs;
    // After 120 µs exactly one frame has left, so the first call succeeds and the second is
    // refused again.
    EXPECT_EQ(Driver->CanTransmit(0, &frame, 1), TTransmitResult::Taken);
    EXPECT_EQ(Driver->CanTransmit(0, &frame, 1), TTransmitResult::BufferFull);
    ++taken;


    // A second has room for 8333 frames of 120 µs, far more than the few hundred waiting.
    Time.Us += 1'000'000;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Log->Frames.size() >= taken; }, WaitMs));
    // The wait ends at this count or above, so equality is checked separately: a refused frame
    // that was sent anyway, or one delivered twice, would show here.
    EXPECT_EQ(Log->Frames.size(), taken);
    for (size_t i = 1; i < Log->Frames.size(); ++i)
        ASSERT_GE(TimeUs(Log->Frames[i]) - TimeUs(Log->Frames[i - 1]), frameUs) << "frame " << i;
    EXPECT_EQ(Driver->CanTransmit(0, &frame, 1), TTransmitResult::Taken);   // room again once the bus has carried them
}

// Frames come back only at the next delivery, but the buffer refuses only what the bus
// could not have carried yet: a sender a little slower than the bus is never refused.
TEST_F(SimulatorDriver, SenderSlowerThanTheBusIsNeverRefused)
{
    Driver->CanSpeed = 8;   // 1000 kbit/s: a bit takes a microsecond
    ASSERT_NE(Connect(false, false), nullptr);
    const TCanMsg frame = Frame(0x7FF, 0, {});
    const int frameUs = CanFrameBits(frame);   // 50 with its stuff bits
    // Three times the buffer, so frames would be refused if room were made only when the event
    // loop delivers.
    const size_t count = 3 * TSimulatorDevice::TransmitBufferSize;
    const int64_t start = Time.Us;
    size_t taken = 0;
    for (size_t i = 0; i < count; ++i) {
        // Each frame needs 50 µs and the next follows after 51: frame 1 is sent at 51 µs, when
        // frame 0 has been off the bus for 1 µs.
        Time.Us = start + int64_t(i) * (frameUs + 1);   // no event loop runs meanwhile
        taken += Driver->CanTransmit(0, &frame, 1) == TTransmitResult::Taken ? 1 : 0;
    }
    EXPECT_EQ(taken, count);
    Time.Us += 1'000'000;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Log->Frames.size() >= count; }, WaitMs));
    EXPECT_EQ(Log->Frames.size(), count);
}

TEST_F(SimulatorDriver, TransmittedFramesComeBackOnlyInNormalMode)
{
    struct TCase {
        bool ListenOnly;
        int Echoes;
    };
    for (const TCase c : {TCase{false, 2}, TCase{true, 0}}) {
        SCOPED_TRACE(c.ListenOnly ? "listen-only" : "normal");
        // Both cases share one log, and the echoes of the normal case would otherwise be counted
        // in the listen-only case.
        Log->Frames.clear();
        Log->Diagnostics.clear();
        TSimulatorDevice* device = Connect(c.ListenOnly, false);
        ASSERT_NE(device, nullptr);
        const TCanMsg sent[] = {Frame(0x555, 3, {1, 2, 3}), Frame(0x1555, DriverFlags::Extended | DriverFlags::Remote | 2)};
        EXPECT_EQ(Driver->CanTransmit(0, sent, 2), c.ListenOnly ? TTransmitResult::ListenOnly : TTransmitResult::Taken);
        Time.Us += 10'000;   // long enough for both on the bus

        if (c.ListenOnly) {
            // Whatever would have come back comes no later than the simulated frame due now.
            device->SetTrafficEnabled(true);
            // The clock reads 20 ms here, as the normal case had moved it by 10 ms before this one
            // connected. The frame is still dated 10 ms because its time runs from connecting.
            ASSERT_TRUE(WaitForFrame([](const TCanMsg& f) { return f.Id == 0x100 && TimeUs(f) == 10'000; }));
            EXPECT_TRUE(Log->Diagnostics.isEmpty());   // the caller tells the refusal
        } else {
            // Waiting for the second frame sent is enough, since the first goes onto the bus
            // before it.
            ASSERT_TRUE(WaitForFrame([](const TCanMsg& f) { return f.Id == 0x1555; }));
            EXPECT_TRUE(Log->Diagnostics.isEmpty());
        }
        std::vector<TCanMsg> echoes;
        // The mask catches both sent frames, as 0x1555 & 0xFFF is 0x555, and leaves out the
        // simulated units, whose identifiers end differently.
        std::copy_if(Log->Frames.begin(), Log->Frames.end(), std::back_inserter(echoes),
                     [](const TCanMsg& f) { return (f.Id & 0xFFF) == 0x555; });
        ASSERT_EQ(int(echoes.size()), c.Echoes);
        EXPECT_EQ(device->TransmittedCount(), c.Echoes);
        ASSERT_EQ(int(device->RecentlyTransmitted().size()), c.Echoes);
        for (int i = 0; i < c.Echoes; ++i) {
            EXPECT_TRUE(SameFrame(echoes[size_t(i)], sent[i]));
            EXPECT_TRUE(SameFrame(device->RecentlyTransmitted()[size_t(i)], sent[i]));
        }
        // The next pass opens a new device, whose count of transmitted frames starts at 0 again.
        Driver->DriverClose();
    }
}

// A sender on a thread of its own needs only the reading thread: the window's thread waits
// for it without taking an event, and what the adapter looped back reaches it afterwards.
TEST_F(SimulatorDriver, AnotherThreadTransmitsWhileTheWindowsThreadWaits)
{
    ASSERT_NE(Connect(false, false), nullptr);
    const TCanMsg frames[] = {Frame(0x555, 1, {9}), Frame(0x800, 0), Frame(0x556, 0)};
    TTransmitResult results[std::size(frames)] = {};
    // Joining blocks this thread, so no event is handled until the sender is done; a Transmit that
    // needed one would hang here. The results need no lock, as they are read only after the join.
    const auto sendAll = [&] {
        std::thread sender([&] {
            for (std::size_t i = 0; i < std::size(frames); ++i)
                results[i] = Driver->Transmit(frames[i]);
        });
        sender.join();
    };
    sendAll();
    using enum TTransmitResult;
    // 0x800 needs 12 bits and a standard identifier has 11, so it is refused without keeping the
    // next frame from being sent.
    EXPECT_EQ(std::vector(std::begin(results), std::end(results)), std::vector({Taken, IdOutOfRange, Taken}));
    Time.Us += 10'000;
    ASSERT_TRUE(WaitForFrame([](const TCanMsg& f) { return f.Id == 0x556; }));

    Driver->DriverClose();
    sendAll();
    // The identifier is checked before the connection: the middle frame gets the same answer with
    // and without a device.
    EXPECT_EQ(std::vector(std::begin(results), std::end(results)), std::vector({NotConnected, IdOutOfRange, NotConnected}));
}

TEST(CanDriver, ListsTheDevicesOfAllBackendsInOrder)
{
    // This backend offers FAKE0 a second time. The list below keeps both entries, so a serial
    // number is not unique across backends.
    auto failing = std::make_unique<TFakeBackend>(FakeAdapters(1));
    TFakeBackend* failingBackend = failing.get();
    auto driver = MakeDriver(std::make_unique<TSimulatorBackend>(), std::make_unique<TFakeBackend>(FakeAdapters(2)),
                             std::move(failing));

    QVector<TAdapterInfo> devices;
    ASSERT_TRUE(driver->DeviceInfoList(devices));
    QStringList serials;
    for (const TAdapterInfo& info : devices)
        serials << info.SerialNumber;
    EXPECT_EQ(serials, (QStringList{"SIM00001", "FAKE0", "FAKE1", "FAKE0"}));
    EXPECT_EQ(devices[0].Description, "Telvarin Simulator");
    int count = 0;
    ASSERT_TRUE(driver->DeviceCount(count));
    EXPECT_EQ(count, 4);
    QString serial;
    // Indexes run across all backends: 0 is the simulator, 1 and 2 the first fake backend, 3 the
    // second. 4 is therefore the first index out of range.
    ASSERT_TRUE(driver->SerialNumber(2, serial));
    EXPECT_EQ(serial, "FAKE1");
    EXPECT_FALSE(driver->SerialNumber(4, serial));
    EXPECT_FALSE(driver->SerialNumber(-1, serial));

    // One backend that cannot list fails the whole query, even for index 0, which belongs to the
    // simulator.
    failingBackend->ListingFails = true;
    EXPECT_FALSE(driver->DeviceInfoList(devices));
    EXPECT_FALSE(driver->DeviceCount(count));
    EXPECT_FALSE(driver->SerialNumber(0, serial));
}

TEST(CanDriver, FailedOpenKeepsNoDevice)
{
    struct TCase {
        const char* Name;
        QString Serial;
        int Speed;
        bool DeviceFails;
        bool Explained;   // the driver itself writes a diagnostic line
    };
    const TCase cases[] = {
        {"unknown serial number", "FAKE9", 3, false, true},
        {"speed index above the table", "FAKE0", 9, false, true},
        {"negative speed index", "FAKE0", -1, false, true},
        {"device refuses to open", "FAKE0", 3, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto fake = std::make_unique<TFakeBackend>(FakeAdapters(1));
        TFakeBackend* backend = fake.get();
        backend->OpenFails = c.DeviceFails;
        auto driver = MakeDriver(std::move(fake));
        TCanEventLog log(*driver);
        driver->DeviceSnr = c.Serial;
        driver->CanSpeed = c.Speed;

        EXPECT_NE(driver->DriverOpen(), 0);
        EXPECT_FALSE(driver->IsOpen());
        // The driver counts as loaded even though the opening fails; the second status tells that
        // no port was opened.
        const std::vector<uint32_t> expected = {Pack(Loaded, Ok), Pack(PortNotOpened, Ok)};
        EXPECT_EQ(log.Statuses, expected);
        EXPECT_EQ(!log.Diagnostics.isEmpty(), c.Explained);
        DeleteDiscardedObjects();
        // Holds both when no device was created and when one was created and discarded; the second
        // case needs the flush above.
        EXPECT_EQ(backend->LastDevice, nullptr);
    }
}

TEST(CanDriver, OpenPassesTheSpeedAndReplacesAnOpenDevice)
{
    auto fake = std::make_unique<TFakeBackend>(FakeAdapters(2));
    TFakeBackend* backend = fake.get();
    auto driver = MakeDriver(std::move(fake));
    driver->DeviceSnr = "FAKE0";
    driver->CanSpeed = 8;
    ASSERT_EQ(driver->DriverOpen(), 0);
    // A QPointer becomes null by itself when its object is deleted, so the test can ask for the
    // deletion without touching freed memory.
    QPointer<TFakeDevice> first = backend->LastDevice;
    EXPECT_EQ(first->Speed, 8);
    driver->CanSetMode(0, CanMode::ListenOnlyStart, CanMode::ClearAll);
    EXPECT_TRUE(first->Started && first->ListenOnly);

    // Opened again without closing first; the driver has to close the old device itself.
    driver->DeviceSnr = "FAKE1";
    ASSERT_EQ(driver->DriverOpen(), 0);
    // The closed device can still be read here because its deletion waits for the flush in the
    // next line.
    EXPECT_FALSE(first->Started) << "the first device was closed";
    DeleteDiscardedObjects();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(backend->LastDevice, nullptr);

    driver->CanSetMode(0, CanMode::Start, CanMode::ClearAll);
    driver->CanSetMode(0, CanMode::Reset, CanMode::ClearQueues);
    const TCanMsg frame = Frame(0x321, 2, {7, 8});
    driver->CanTransmit(0, &frame, 1);
    // The new device is in normal mode: listen-only was asked of the first device and does not
    // carry over.
    EXPECT_TRUE(backend->LastDevice->Started && !backend->LastDevice->ListenOnly);
    EXPECT_EQ(backend->LastDevice->Resets, 1);
    ASSERT_EQ(backend->LastDevice->Transmitted.size(), 1);
    EXPECT_TRUE(SameFrame(backend->LastDevice->Transmitted[0], frame));
    driver->DriverClose();
}

// A frame whose identifier its format cannot hold never reaches an adapter, whatever the
// adapter would say; without an adapter the others are refused as not connected.
TEST(CanDriver, FramesWhoseIdentifierExceedsTheirFormatAreRefused)
{
    auto fake = std::make_unique<TFakeBackend>(FakeAdapters(1));
    TFakeBackend* backend = fake.get();
    auto driver = MakeDriver(std::move(fake));
    using enum TTransmitResult;
    // Result is the answer with an adapter connected; the loop derives the one without from it.
    const struct {
        uint32_t Id;
        uint32_t Flags;
        TTransmitResult Result;
    } cases[] = {
        {0x7FF, 0, Taken},
        {0x800, 0, IdOutOfRange},
        {9999, DriverFlags::Remote, IdOutOfRange},
        {0xFFFFFFFF, 0, IdOutOfRange},
        {0x800, DriverFlags::Extended, Taken},
        {0x1FFFFFFF, DriverFlags::Extended, Taken},
        {0x20000000, DriverFlags::Extended, IdOutOfRange},
        {0xFFFFFFFF, DriverFlags::Extended | DriverFlags::Remote, IdOutOfRange},
    };
    // Not connected comes first, because the driver stays open from the second pass on.
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "connected" : "not connected");
        if (connected) {
            driver->DeviceSnr = "FAKE0";
            ASSERT_EQ(driver->DriverOpen(), 0);
            driver->CanSetMode(0, CanMode::Start, CanMode::ClearAll);
        }
        for (const auto& c : cases) {
            const TCanMsg frame = Frame(c.Id, c.Flags);
            // Only Taken turns into NotConnected. An identifier out of range is refused for that
            // reason in both passes.
            const TTransmitResult expected = c.Result == Taken && !connected ? NotConnected : c.Result;
            EXPECT_EQ(driver->CanTransmit(0, &frame, 1), expected) << c.Id << " " << c.Flags;
        }
    }
    std::vector<uint32_t> sent;
    for (const TCanMsg& frame : backend->LastDevice->Transmitted)
        sent.push_back(frame.Id);
    // The three rows marked Taken, each once: the pass without an adapter left nothing waiting
    // that is sent after connecting.
    EXPECT_EQ(sent, std::vector<uint32_t>({0x7FF, 0x800, 0x1FFFFFFF}));

    // A batch stops at the first refused frame.
    const TCanMsg batch[] = {Frame(1, 0), Frame(0x800, 0), Frame(2, 0)};
    EXPECT_EQ(driver->CanTransmit(0, batch, 3), IdOutOfRange);
    // Three frames from the table and one from the batch: the frame after the refused one is not
    // tried.
    EXPECT_EQ(backend->LastDevice->Transmitted.size(), 4);
    driver->DriverClose();
}

TEST(CanDriver, OperationsWithoutDeviceAreHarmless)
{
    auto driver = MakeDriver(std::make_unique<TFakeBackend>(FakeAdapters(1)));
    TCanEventLog log(*driver);
    const TCanMsg frame = Frame(0x1, 1, {1});
    EXPECT_EQ(driver->CanTransmit(0, &frame, 1), TTransmitResult::NotConnected);
    // An empty batch has no frame that could be refused, so it counts as taken even without a
    // device, and the null pointer is not read.
    EXPECT_EQ(driver->CanTransmit(0, nullptr, 0), TTransmitResult::Taken);
    for (int mode : {CanMode::Start, CanMode::ListenOnlyStart, CanMode::Reset})
        driver->CanSetMode(0, mode, CanMode::ClearAll);
    driver->CanDeviceClose(0);
    // Calls without a device are silent: they emit no status, frame or diagnostic line.
    EXPECT_EQ(log.EventCount(), 0u);

    driver->DriverClose();
    // DriverClose reports its status even though the driver was never opened.
    EXPECT_EQ(log.Statuses, std::vector<uint32_t>{Pack(NotLoaded, Ok)});
}

TEST(CanDriver, NothingArrivesAfterDriverClose)
{
    auto fake = std::make_unique<TFakeBackend>(FakeAdapters(1));
    TFakeBackend* backend = fake.get();
    auto driver = MakeDriver(std::move(fake));
    TCanEventLog log(*driver);
    driver->DeviceSnr = "FAKE0";
    ASSERT_EQ(driver->DriverOpen(), 0);
    QPointer<TFakeDevice> device = backend->LastDevice;
    driver->CanSetMode(0, CanMode::Start, CanMode::ClearAll);
    driver->DriverClose();
    // Counted after closing, so that the statuses of closing itself are included and anything more
    // is an error.
    const size_t events = log.EventCount();

    // Even a device that keeps talking after Close is not heard any more.
    ASSERT_FALSE(device.isNull());
    const TCanMsg frame = Frame(0x10, 0);
    // Emitted straight from the discarded device, which exists until the flush below, to show that
    // the driver no longer passes on its signals.
    emit device->FramesReceived(&frame, 1);
    emit device->StatusChanged(Pack(CanRunning, Ok));
    emit device->Diagnostic(QStringLiteral("zu spät"));
    EXPECT_EQ(log.EventCount(), events);
    DeleteDiscardedObjects();
    EXPECT_TRUE(device.isNull());
}

TEST_F(SimulatorDriver, NothingArrivesAfterDriverCloseWhileTrafficRuns)
{
    ASSERT_NE(Connect(false, true), nullptr);
    // Traffic has to be flowing before the close, or the silence afterwards would prove nothing.
    ASSERT_TRUE(WaitForFrame([](const TCanMsg&) { return true; }));
    Driver->DriverClose();
    const size_t events = Log->EventCount();
    Time.Us += 1'000'000;   // a second of traffic would be due
    ASSERT_TRUE(RunTimersDueWithin(200));   // five generation periods
    EXPECT_EQ(Log->EventCount(), events);
    EXPECT_EQ(Simulator->OpenDevice(), nullptr);
}

namespace {

// Reports its loss while it sends, as an unplugged adapter would.
class TVanishingDevice : public TFakeDevice {
public:
    TTransmitResult Transmit(const TCanMsg& frame) override
    {
        // Recorded before the loss is reported, so the frame counts as transmitted even if a
        // handler closes the device during the signal.
        TFakeDevice::Transmit(frame);
        emit StatusChanged(Pack(PortNotOpened, Unknown));
        // The result does not mention the loss, so the driver can learn of it only through the
        // status.
        return TTransmitResult::Taken;
    }
};

class TVanishingBackend : public TCanBackend {
public:
    // Only watches the device: ownership goes to the caller of CreateDevice, and the pointer
    // becomes null once the device is deleted.
    QPointer<TVanishingDevice> Device;
    bool ListDevices(QVector<TAdapterInfo>& devices) override
    {
        devices.append(TAdapterInfo{"GONE1", "Verschwindet"});
        return true;
    }
    std::unique_ptr<TCanDevice> CreateDevice(const QString&) override
    {
        auto device = std::make_unique<TVanishingDevice>();
        Device = device.get();
        return device;
    }
};

} // namespace

TEST(CanDriver, DeviceClosedByAStatusHandlerWhileSendingStopsTheBatch)
{
    auto vanishing = std::make_unique<TVanishingBackend>();
    TVanishingBackend* backend = vanishing.get();
    auto driver = MakeDriver(std::move(vanishing));
    // Connected before the handler below, so it records the loss first and then the Loaded status
    // that closing emits from within that handler. The other way round, Loaded would not be the
    // last entry.
    TCanEventLog log(*driver);
    // What the main window does when the driver status drops below 6.
    QObject::connect(driver.get(), &TCanDriver::CanStatusEvent, driver.get(), [&](int, uint32_t status) {
        // The low byte holds the driver state. PortNotOpened lies below DeviceOpen, so the device
        // is closed while its own Transmit is still running.
        if ((status & 0xFF) < DeviceOpen)
            driver->CanDeviceClose(0);
    });
    driver->DeviceSnr = "GONE1";
    ASSERT_EQ(driver->DriverOpen(), 0);
    driver->CanSetMode(0, CanMode::Start, CanMode::ClearAll);

    const TCanMsg frames[3] = {Frame(1, 0), Frame(2, 0), Frame(3, 0)};
    driver->CanTransmit(0, frames, 3);

    EXPECT_FALSE(driver->IsOpen());
    // Deleting it at once would destroy the object whose Transmit has yet to return.
    ASSERT_FALSE(backend->Device.isNull()) << "deleted only back in the event loop";
    // Frame 1 was handed over before the loss; frames 2 and 3 must not reach the closed device.
    EXPECT_EQ(backend->Device->Transmitted.size(), 1);
    EXPECT_EQ(log.Statuses.back(), Pack(Loaded, Ok));
    DeleteDiscardedObjects();
    EXPECT_TRUE(backend->Device.isNull());
}
