/*
 * Checks how CAN frames are translated between Qt's QCanBusFrame and the driver's TCanMsg, how
 * adapters get their serial numbers, and how received frames are dated. The first group of tests
 * runs plain tables through free functions and a hand-set clock. The second group opens real
 * virtualcan buses over local TCP ports: a bare Qt device plays the peer, a TSerialBusDevice is
 * the side under test, and an event log collects what it reports. Those tests depend on a running
 * Qt event loop, so they wait with qWaitFor instead of sleeping. Frames reach only clients that
 * have already joined the bus, which is why a handshake or repeated sending comes before the
 * actual checks.
 */
#include "core/ErrorFrame.h"
#include "bus/SerialBusBackend.h"
#include "tests/CanEventLog.h"
#include "tests/DriverFrames.h"
#include "tests/ManualClock.h"

#include <QCanBus>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <linux/can/error.h>

using namespace DeviceStatus;
using namespace SerialBusMapping;

namespace {

// Upper limit in milliseconds for a single wait. qWaitFor returns as soon as its condition holds,
// so a large value costs time only when a test fails. The retry loops derive their number of
// rounds from it, for example 10000 / 50 = 200.
constexpr int WaitMs = 10000;
const QString CanBusUtil = QStringLiteral("/usr/lib/qt6/bin/canbusutil");


// The QByteArray constructor with pointer and size makes a copy, so the result outlives the
// initializer list, whose storage ends with the calling expression.
QByteArray Bytes(std::initializer_list<uint8_t> data)
{
    return QByteArray(reinterpret_cast<const char*>(data.begin()), qsizetype(data.size()));
}

// The format is set after the identifier on purpose: setFrameId switches to the extended format by
// itself for identifiers above 0x7FF, and in this order the argument has the last word.
QCanBusFrame BusFrame(uint32_t id, const QByteArray& payload, bool extended = false,
                      QCanBusFrame::FrameType type = QCanBusFrame::DataFrame)
{
    QCanBusFrame frame(type);
    frame.setFrameId(id);
    frame.setExtendedFrameFormat(extended);
    frame.setPayload(payload);
    return frame;
}

// The length field can say up to 15 while Data holds eight bytes, so the length is cut to 8 before
// copying; without that, a field of 15 would read past the array.
QByteArray DataOf(const TCanMsg& msg)
{
    return QByteArray(reinterpret_cast<const char*>(msg.Data), int(std::min(msg.Flags & DriverFlags::LengthMask, 8u)));
}

} // namespace

// Runs ToBusFrame over a table. The payload must follow the length field and not the bytes that
// happen to lie in Data.
TEST(SerialBusMapping, DriverFramesBecomeBusFramesOfAtMostEightBytes)
{
    struct TCase {
        const char* Name;
        TCanMsg Msg;
        bool Valid;
        bool Extended;
        QCanBusFrame::FrameType Type;
        QByteArray Payload;
    };
    using namespace DriverFlags;
    // Length 3 takes three of the four given bytes, and length 15 is cut to 8. A remote frame
    // carries no data, only a length: field 4 with the bytes 9, 9 becomes four zero bytes, and
    // field 12 becomes eight. Identifier 0x800 needs twelve bits, so without the extended flag the
    // frame must come out invalid instead of being turned silently into an extended one.
    const TCase cases[] = {
        {"standard data", Frame(0x123, 3, {0x11, 0x22, 0x33, 0x44}), true, false, QCanBusFrame::DataFrame, Bytes({0x11, 0x22, 0x33})},
        {"extended data", Frame(0x18FEF100, Extended | 8, {1, 2, 3, 4, 5, 6, 7, 8}), true, true, QCanBusFrame::DataFrame, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {"small extended id", Frame(0x12, Extended | 1, {0xAB}), true, true, QCanBusFrame::DataFrame, Bytes({0xAB})},
        {"remote keeps its length", Frame(0x7FF, Remote | 4, {9, 9}), true, false, QCanBusFrame::RemoteRequestFrame, QByteArray(4, '\0')},
        {"no data", Frame(0x001, 0, {5}), true, false, QCanBusFrame::DataFrame, QByteArray()},
        {"length field 15", Frame(0x124, 15, {1, 2, 3, 4, 5, 6, 7, 8}), true, false, QCanBusFrame::DataFrame, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {"remote length field 12", Frame(0x125, Remote | 12), true, false, QCanBusFrame::RemoteRequestFrame, QByteArray(8, '\0')},
        {"standard flag, identifier too large", Frame(0x800, 1, {1}), false, false, QCanBusFrame::DataFrame, Bytes({1})},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QCanBusFrame frame = ToBusFrame(c.Msg);
        EXPECT_EQ(frame.isValid(), c.Valid);
        // Also compared for the invalid frame: the identifier is passed on unchanged and not
        // masked to 11 bits.
        EXPECT_EQ(frame.frameId(), c.Msg.Id);
        EXPECT_EQ(frame.hasExtendedFrameFormat(), c.Extended);
        EXPECT_EQ(frame.frameType(), c.Type);
        EXPECT_EQ(frame.payload(), c.Payload);
    }
}

// The opposite direction through ToDriverFrame, which can also refuse a frame and says so by
// returning false.
TEST(SerialBusMapping, BusFramesBecomeDriverFrames)
{
    struct TCase {
        const char* Name;
        QCanBusFrame Frame;
        bool Taken;
        uint32_t Flags;
        QByteArray Data;
    };
    using namespace DriverFlags;
    QCanBusFrame stamped = BusFrame(0x123, Bytes({1, 2}));
    stamped.setTimeStamp(QCanBusFrame::TimeStamp(1700000000, 123456));
    // Twelve bytes do not fit the eight of a driver message, so the frame has to be refused as a
    // whole, not shortened.
    QCanBusFrame fd = BusFrame(0x123, QByteArray(12, 'x'));
    fd.setFlexibleDataRateFormat(true);
    // The remote frame gets a payload of 0x55 bytes to show that only its length counts: flags
    // Remote | 4 and four zero bytes are expected. For the two refused cases the flags and data
    // are placeholders that are not compared.
    const TCase cases[] = {
        {"standard data", stamped, true, 2, Bytes({1, 2})},
        {"extended data", BusFrame(0x18FEF100, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), true), true, Extended | 8, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {"remote", BusFrame(0x7FF, QByteArray(4, '\x55'), false, QCanBusFrame::RemoteRequestFrame), true, Remote | 4, QByteArray(4, '\0')},
        {"extended remote", BusFrame(0x1ABCDE, QByteArray(2, '\0'), true, QCanBusFrame::RemoteRequestFrame), true, Extended | Remote | 2, QByteArray(2, '\0')},
        {"no data", BusFrame(0x001, QByteArray()), true, 0, QByteArray()},
        {"classic frame with twelve bytes", BusFrame(0x124, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})), false, 0, QByteArray()},
        {"CAN FD", fd, false, 0, QByteArray()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The message starts out full of wrong values, so a field that ToDriverFrame forgets to
        // write shows up as 0xDEAD, 0xFF or 0xEE instead of passing by chance as zero.
        TCanMsg msg = Frame(0xDEAD, 0xFF, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
        ASSERT_EQ(ToDriverFrame(c.Frame, msg), c.Taken);
        // The contents of the message after a refusal are not specified by this test.
        if (!c.Taken)
            continue;
        EXPECT_EQ(msg.Id, c.Frame.frameId());
        EXPECT_EQ(msg.Flags, c.Flags);
        EXPECT_EQ(DataOf(msg), c.Data);
        // Bytes behind the payload must be cleared. For the first case with two data bytes, these
        // are bytes 2 to 7, which held 0xEE before.
        EXPECT_TRUE(std::all_of(msg.Data + c.Data.size(), msg.Data + 8, [](uint8_t b) { return b == 0; }));
        // Seconds and microseconds are kept in separate fields. Only the first case carries a
        // stamp; for the others both parts are expected to be 0.
        EXPECT_EQ(msg.TimeSec, uint32_t(c.Frame.timeStamp().seconds()));
        EXPECT_EQ(msg.TimeUSec, uint32_t(c.Frame.timeStamp().microSeconds()));
    }
}

// Qt's error bits must arrive as the classes of linux/can/error.h in the identifier, and the eight
// detail bytes must pass through unchanged.
TEST(SerialBusMapping, ErrorFramesBecomeDriverErrorFramesWithClassesAndDetails)
{
    QCanBusFrame frame(QCanBusFrame::ErrorFrame);
    frame.setError(QCanBusFrame::ProtocolViolationError | QCanBusFrame::BusError);
    // In the layout of linux/can/error.h, byte 2 names the kind of protocol violation and byte 3
    // its place in the frame. The last two bytes are given distinct values so that swapped or lost
    // bytes are noticed.
    frame.setPayload(Bytes({0, 0, CAN_ERR_PROT_STUFF, CAN_ERR_PROT_LOC_DATA, 0, 0, 0x11, 0x22}));
    frame.setTimeStamp(QCanBusFrame::TimeStamp(1700000000, 654321));
    TCanMsg msg;
    ASSERT_TRUE(ToDriverFrame(frame, msg));
    EXPECT_EQ(msg.Id, uint32_t(CAN_ERR_PROT | CAN_ERR_BUSERROR));
    EXPECT_EQ(msg.Flags, DriverFlags::Error | 8);
    EXPECT_EQ(DataOf(msg), Bytes({0, 0, CAN_ERR_PROT_STUFF, CAN_ERR_PROT_LOC_DATA, 0, 0, 0x11, 0x22}));
    EXPECT_EQ(msg.TimeSec, 1700000000u);
    EXPECT_EQ(msg.TimeUSec, 654321u);
    // Two classes are set here, and the text names the more telling one, the stuff error from byte
    // 2, without a separate entry for the bus error.
    EXPECT_EQ(ErrorFrames::Text(msg.Id, msg.Data), QStringLiteral("Fehlerrahmen: Stopffehler"));
}

// Chains two steps: ToDriverFrame builds the driver's error frame, and ControllerStatusAfter
// derives the new status from it and from the status before.
TEST(SerialBusMapping, ErrorFramesSetTheControllerStatus)
{
    struct TCase {
        const char* Name;
        QCanBusFrame::FrameErrors Errors;
        uint8_t ControllerDetail;   // byte 1 of a controller error
        // The status before the frame matters because some errors change it only if it is not
        // already worse, and others, such as a restart, reset it.
        uint8_t Before;
        uint8_t After;
    };
    // Bus off beats a warning in the same frame. A controller error is judged by byte 1, so the
    // same class leads to warning, passive, back to Ok, or a plain Error for an overflow. A
    // protocol violation during ErrorPassive leaves ErrorPassive standing, since the single fault
    // is the lesser news. Lost arbitration is normal bus traffic and changes nothing.
    const TCase cases[] = {
        {"bus off", QCanBusFrame::BusOffError, 0, Ok, BusOff},
        {"bus off wins", QCanBusFrame::BusOffError | QCanBusFrame::ControllerError, CAN_ERR_CRTL_TX_WARNING, Ok, BusOff},
        {"error passive", QCanBusFrame::ControllerError, CAN_ERR_CRTL_RX_PASSIVE, ErrorWarning, ErrorPassive},
        {"error warning", QCanBusFrame::ControllerError, CAN_ERR_CRTL_TX_WARNING, Ok, ErrorWarning},
        {"back to error active", QCanBusFrame::ControllerError, CAN_ERR_CRTL_ACTIVE, ErrorPassive, Ok},
        {"controller restarted", QCanBusFrame::ControllerRestartError, 0, BusOff, Ok},
        {"missing acknowledge", QCanBusFrame::MissingAcknowledgmentError, 0, Ok, Error},
        {"receive overflow", QCanBusFrame::ControllerError, CAN_ERR_CRTL_RX_OVERFLOW, Ok, Error},
        {"a fault does not hide a worse state", QCanBusFrame::ProtocolViolationError, 0, ErrorPassive, ErrorPassive},
        {"lost arbitration is no fault", QCanBusFrame::LostArbitrationError, 0, Ok, Ok},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QCanBusFrame frame(QCanBusFrame::ErrorFrame);
        frame.setError(c.Errors);
        // Eight zero bytes with only the controller detail filled in, so no other detail can
        // influence the result.
        QByteArray details(8, '\0');
        details[1] = char(c.ControllerDetail);
        frame.setPayload(details);
        TCanMsg msg;
        ASSERT_TRUE(ToDriverFrame(frame, msg));
        EXPECT_EQ(ErrorFrames::ControllerStatusAfter(msg.Id, msg.Data, c.Before), c.After);
    }
}

// Serial numbers identify an adapter from one listing to the next, so they must depend on nothing
// but plugin and interface name.
TEST(SerialBusMapping, SerialNumbersAreShortStableAndReadable)
{
    struct TCase {
        QString Plugin, Interface, Serial, Description;
    };
    // A two-letter prefix is followed by the interface name in capitals with punctuation dropped:
    // tinycan with can0.0 gives TC + CAN00. SCSLCAN12 reaches nine characters, the longest
    // allowed, and is still unshortened. An unlisted plugin falls back to its own first two
    // letters, and its description uses its name as it is.
    const TCase cases[] = {
        {"virtualcan", "can0", "VCCAN0", "VirtualCAN can0"},
        {"socketcan", "vcan0", "SCVCAN0", "SocketCAN vcan0"},
        {"socketcan", "slcan12", "SCSLCAN12", "SocketCAN slcan12"},
        {"tinycan", "can0.0", "TCCAN00", "TinyCAN can0.0"},
        {"peakcan", "usb0", "PCUSB0", "PeakCAN usb0"},
        {"othercan", "x1", "OTX1", "othercan x1"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(SerialNumberOf(c.Plugin, c.Interface), c.Serial);
        EXPECT_EQ(DescriptionOf(c.Plugin, c.Interface), c.Description);
    }
    // Far too long for nine characters, so it has to be condensed. The result must keep the
    // prefix, be the same on the second call, and still differ for a name that has only one more
    // letter at its end.
    const QString longName = QStringLiteral("C:/Programme/Hersteller/PassThru/driver.dll");
    const QString serial = SerialNumberOf("passthrucan", longName);
    EXPECT_LE(serial.size(), 9);
    EXPECT_TRUE(serial.startsWith("PT"));
    EXPECT_EQ(SerialNumberOf("passthrucan", longName), serial);
    EXPECT_NE(SerialNumberOf("passthrucan", longName + "x"), serial);
}

// Frames are dated by the wall clock: a stamp that is a date stays; an adapter's own count
// is set against the wall clock at connecting plus the monotonic time since, keeping its
// spacing, anew when it goes back; a frame without a stamp takes that time.
TEST(FrameDates, KeepDatesAndSetAnAdaptersCountAgainstTheWallClock)
{
    constexpr int64_t WallUs = 1797566400'000000;   // 18.12.2026 05:00 in Berlin
    TManualClock clock;
    clock.SetMs(5000);
    clock.WallUs = WallUs;
    TFrameDates dates(clock);
    // Takes the two clocks as the reference point, so both have to be set before this call:
    // monotonic 5000 ms corresponds to WallUs from here on.
    dates.Connected();
    clock.WallUs = 0;   // set while connected: no frame moves
    // The rows build on each other, because the dates object remembers the adapter's count. The
    // first count, 1'000'000 at 6000 ms, is placed 1000 ms after connecting. The next is 500'123
    // larger and is dated exactly that much later, although only 1 ms has passed. 200'000 is
    // smaller than the last count, so it is placed anew at 7000 - 5000 = 2000 ms, and 300'000
    // follows 100'000 later. A stamp equal to FirstDateUs already counts as a date.
    const struct {
        int64_t AtMs;   // of the monotonic clock
        int64_t StampUs;
        int64_t DatedUs;
    } cases[] = {
        {5000, 1797566399'123456, 1797566399'123456},   // socketcan, virtualcan: dates
        {5250, 0, WallUs + 250'000},                   // no stamp
        {6000, 1'000'000, WallUs + 1'000'000},          // the adapter's count, from its own start
        {6001, 1'500'123, WallUs + 1'500'123},          // its spacing, whenever it is drained
        {6500, TFrameDates::FirstDateUs, TFrameDates::FirstDateUs},
        {7000, 200'000, WallUs + 2'000'000},            // it went back: set anew
        {7000, 300'000, WallUs + 2'100'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.StampUs);
        clock.SetMs(c.AtMs);
        EXPECT_EQ(dates.WallUs(c.StampUs), c.DatedUs);
    }
}

namespace {

// The plugin is a separately installed part of Qt, so its absence skips the bus tests instead of
// failing them.
bool HaveVirtualCan()
{
    return QCanBus::instance()->plugins().contains(QStringLiteral("virtualcan"));
}

// Listening on port 0 lets the system pick an unused port. The probing server closes when the
// function returns, which leaves the number for the bus.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString BusAddress(quint16 port)
{
    return QStringLiteral("tcp://127.0.0.1:%1/can0").arg(port);
}

// A virtual bus of this test process alone, so that other programs on the
// machine that use virtualcan do not mix into it. The first device of the
// process that opens it serves it.
QString PrivateBus()
{
    // Being static, the address is chosen once at the first call; the peer and the device under
    // test meet because both get the same one.
    static const QString address = BusAddress(FreePort());
    return address;
}

// Searches the whole log, not just its last entry, since further statuses may have followed the
// running one by the time it is looked at.
bool IsRunning(const TCanEventLog& log)
{
    return std::find(log.Statuses.begin(), log.Statuses.end(), Pack(CanRunning, Ok)) != log.Statuses.end();
}

// The low byte of a packed status holds the device state; a value below DeviceOpen means that the
// device is no longer open.
bool HasLoss(const TCanEventLog& log)
{
    return std::any_of(log.Statuses.begin(), log.Statuses.end(),
                       [](uint32_t status) { return (status & 0xFF) < DeviceOpen; });
}

// Holds both ends of a virtual bus. A test first calls OpenPeer or OpenDevice as needed, then
// Handshake, and only then counts frames. The open helpers stop at their own failed assertion but
// cannot stop the calling test.
class VirtualBus : public ::testing::Test {
protected:
    std::unique_ptr<QCanBusDevice> Peer;
    // Filled by the peer's framesReceived signal, so it grows only while the event loop runs.
    QList<QCanBusFrame> PeerReceived;
    std::unique_ptr<TSerialBusDevice> Device;
    std::unique_ptr<TCanEventLog> Log;

    void SetUp() override
    {
        if (!HaveVirtualCan())
            GTEST_SKIP() << "the Qt SerialBus plugin virtualcan is not installed";
    }

    // Also runs after a skip or a failed opening, so each pointer may still be null. The device is
    // closed while its log still exists.
    void TearDown() override
    {
        if (Device)
            Device->Close();
        if (Peer && Peer->state() == QCanBusDevice::ConnectedState)
            Peer->disconnectDevice();
        // The log was built on a reference to the device and therefore goes first.
        Log.reset();
        Device.reset();
        Peer.reset();
        // Outside a running event loop, objects released with deleteLater would stay alive into
        // the next test, so their deletion is forced here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void OpenPeer()
    {
        Peer.reset(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), PrivateBus()));
        ASSERT_TRUE(Peer);
        // Reads everything that is waiting on each signal, because one signal can stand for
        // several frames.
        QObject::connect(Peer.get(), &QCanBusDevice::framesReceived, Peer.get(),
                         [this] { PeerReceived += Peer->readAllFrames(); });
        ASSERT_TRUE(Peer->connectDevice());
        // connectDevice only starts the TCP connection; the peer can send once the connected state
        // has been reached.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Peer->state() == QCanBusDevice::ConnectedState; }, WaitMs));
    }

    void OpenDevice(const QString& address, bool listenOnly = false)
    {
        Device = std::make_unique<TSerialBusDevice>(QStringLiteral("virtualcan"), address, QStringLiteral("VirtualCAN can0"));
        // The log is attached before Open, so that no status reported during opening or starting
        // is missed.
        Log = std::make_unique<TCanEventLog>(*Device);
        ASSERT_TRUE(Device->Open(6));
        Device->Start(listenOnly);
        ASSERT_TRUE(QTest::qWaitFor([&] { return IsRunning(*Log); }, WaitMs));
    }

    // Reserved for the handshake: test frames must not use this identifier, because
    // ReceivedWithoutProbes filters it out.
    static constexpr uint32_t ProbeId = 0x7FE;

    // Both clients are known to the bus once a frame of the peer has reached Telvarin:
    // the peer announced itself before it sent. Later probes may still be on their way.
    void Handshake()
    {
        const auto probed = [&] {
            return std::any_of(Log->Frames.begin(), Log->Frames.end(), [](const TCanMsg& f) { return f.Id == ProbeId; });
        };
        // Sends a probe every 50 ms, at most 200 times. A frame sent before the device has joined
        // the bus is lost, so a single probe would not do.
        for (int i = 0; i < WaitMs / 50 && !probed(); ++i) {
            Peer->writeFrame(BusFrame(ProbeId, QByteArray()));
            static_cast<void>(QTest::qWaitFor(probed, 50));
        }
        ASSERT_TRUE(probed());
        // Gives the test an empty log to count from. Probes still on their way can arrive later
        // and add to the frames and batches, which is why the frame counts go through
        // ReceivedWithoutProbes.
        Log->Frames.clear();
        Log->BatchSizes.clear();
    }

    std::vector<TCanMsg> ReceivedWithoutProbes() const
    {
        std::vector<TCanMsg> frames;
        std::copy_if(Log->Frames.begin(), Log->Frames.end(), std::back_inserter(frames),
                     [](const TCanMsg& f) { return f.Id != ProbeId; });
        return frames;
    }
};

} // namespace

TEST(SerialBusBackend, ListsVirtualCanChannelsWithUniqueShortSerialNumbers)
{
    if (!HaveVirtualCan())
        GTEST_SKIP() << "the Qt SerialBus plugin virtualcan is not installed";
    TSerialBusBackend backend;
    backend.OfferVirtualBuses(true);
    QVector<TAdapterInfo> devices;
    ASSERT_TRUE(backend.ListDevices(devices));
    QStringList serials;
    for (const TAdapterInfo& info : devices) {
        EXPECT_LE(info.SerialNumber.size(), 9) << info.SerialNumber.toStdString();
        serials << info.SerialNumber;
    }
    // removeDuplicates returns how many entries it removed, so 0 means that the serial numbers are
    // unique.
    EXPECT_EQ(serials.removeDuplicates(), 0);
    // Serial number and description must match in the same entry, not merely occur somewhere in
    // the list.
    const auto listed = [&](const char* serial, const char* description) {
        return std::any_of(devices.begin(), devices.end(), [&](const TAdapterInfo& info) {
            return info.SerialNumber == QLatin1String(serial) && info.Description == QLatin1String(description);
        });
    };
    EXPECT_TRUE(listed("VCCAN0", "VirtualCAN can0"));
    EXPECT_TRUE(listed("VCCAN1", "VirtualCAN can1"));
    EXPECT_NE(backend.CreateDevice("VCCAN0"), nullptr);
    // A serial number that does not belong to this backend yields no device, which leaves it to
    // the caller to look elsewhere.
    EXPECT_EQ(backend.CreateDevice("SIM00001"), nullptr);
}

TEST_F(VirtualBus, FramesTravelBothWaysWithTheirFlags)
{
    OpenPeer();
    OpenDevice(PrivateBus());
    // A failed assertion inside a helper only leaves that helper; this wrapper ends the test as
    // well, so the checks below do not run on a bus without connection.
    ASSERT_NO_FATAL_FAILURE(Handshake());
    EXPECT_TRUE(std::any_of(Log->Diagnostics.begin(), Log->Diagnostics.end(),
                            [](const QString& line) { return line.contains("Bitrate"); }))
        << "virtualcan has no bit rate, and Telvarin says so";

    // Peer to Telvarin, all written in one go: they arrive in fewer batches than frames.
    const QList<QCanBusFrame> toTelvarin = {
        BusFrame(0x123, Bytes({0x11, 0x22, 0x33})),
        BusFrame(0x18FEF100, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), true),
        BusFrame(0x7FF, QByteArray(4, '\0'), false, QCanBusFrame::RemoteRequestFrame),
        BusFrame(0x1ABCDE, QByteArray(2, '\0'), true, QCanBusFrame::RemoteRequestFrame),
        BusFrame(0x001, QByteArray()),
    };
    for (int round = 0; round < 4; ++round)
        for (const QCanBusFrame& frame : toTelvarin)
            ASSERT_TRUE(Peer->writeFrame(frame));
    // Four rounds of five frames make 20. The wait ends at 20 or more, and the exact comparison
    // after it catches duplicates that have arrived by then.
    const size_t count = size_t(4 * toTelvarin.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedWithoutProbes().size() >= count; }, WaitMs));
    const std::vector<TCanMsg> received = ReceivedWithoutProbes();
    ASSERT_EQ(received.size(), count);
    // Late probes may add batches here, so only fewer batches than frames is required, not a fixed
    // number.
    EXPECT_LT(Log->BatchSizes.size(), count);
    for (size_t i = 0; i < count; ++i) {
        const QCanBusFrame& sent = toTelvarin[qsizetype(i % toTelvarin.size())];
        TCanMsg expected;
        // The expected message comes from the same conversion that the table tests above check, so
        // this test concentrates on transport, order and flags.
        ASSERT_TRUE(ToDriverFrame(sent, expected));
        const TCanMsg& got = received[i];
        EXPECT_EQ(got.Id, expected.Id) << i;
        EXPECT_EQ(got.Flags, expected.Flags) << i;
        EXPECT_EQ(DataOf(got), DataOf(expected)) << i;
        // The moment of sending is not known exactly, so it is only checked that a stamp was set
        // at all.
        EXPECT_GT(got.TimeSec, 0u) << "time stamp of the frame";
    }

    // Telvarin to the peer, including a length field above eight.
    using namespace DriverFlags;
    const TCanMsg toPeer[] = {
        Frame(0x321, 2, {0xCA, 0xFE}),
        Frame(0x1FFFFFFF, Extended | 8, {8, 7, 6, 5, 4, 3, 2, 1}),
        Frame(0x100, Remote | 3),
        Frame(0x0ABCDEF, Extended | Remote | 1),
        Frame(0x7FF, 15, {1, 2, 3, 4, 5, 6, 7, 8}),
    };
    for (const TCanMsg& frame : toPeer)
        Device->Transmit(frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return PeerReceived.size() >= qsizetype(std::size(toPeer)); }, WaitMs));
    ASSERT_EQ(PeerReceived.size(), qsizetype(std::size(toPeer)));
    for (size_t i = 0; i < std::size(toPeer); ++i) {
        const QCanBusFrame expected = ToBusFrame(toPeer[i]);
        const QCanBusFrame& got = PeerReceived[qsizetype(i)];
        EXPECT_EQ(got.frameId(), expected.frameId()) << i;
        EXPECT_EQ(got.hasExtendedFrameFormat(), expected.hasExtendedFrameFormat()) << i;
        EXPECT_EQ(got.frameType(), expected.frameType()) << i;
        EXPECT_EQ(got.payload(), expected.payload()) << i;
    }
    // The last frame was sent with length field 15, of which eight bytes may reach the bus.
    EXPECT_EQ(PeerReceived.last().payload().size(), 8);
}

// A flood is handed on in bounded batches, one per event-loop turn, so the window gets
// its turn in between; nothing is lost or reordered on the way.
TEST_F(VirtualBus, AFloodArrivesWholeInOrderInBoundedBatches)
{
    OpenPeer();
    OpenDevice(PrivateBus());
    ASSERT_NO_FATAL_FAILURE(Handshake());
    constexpr uint32_t count = 5000;
    // Identifiers wrap at 0x700 and so stay clear of ProbeId. The two data bytes carry the running
    // number, low byte first: 4660, or 0x1234, is sent as 0x34, 0x12, and is put together again
    // below to check the order.
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_TRUE(Peer->writeFrame(BusFrame(i % 0x700, Bytes({uint8_t(i), uint8_t(i >> 8)}))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedWithoutProbes().size() >= count; }, 4 * WaitMs));
    const std::vector<TCanMsg> received = ReceivedWithoutProbes();
    ASSERT_EQ(received.size(), size_t(count));
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(received[i].Data[0] | received[i].Data[1] << 8, int(i & 0xFFFF)) << i;
    // With at most 1024 frames a batch, the 5000 frames need five batches or more.
    EXPECT_LE(*std::max_element(Log->BatchSizes.begin(), Log->BatchSizes.end()), 1024);
}

// The device is read as soon as the bus signals: a lone frame comes on its own at once; what
// arrives together is read together on the next turn of the event loop, whole and in order.
TEST_F(VirtualBus, ALoneFrameIsHandedOnAtOnceAndAFlowInFewBatches)
{
    OpenPeer();
    OpenDevice(PrivateBus());
    ASSERT_NO_FATAL_FAILURE(Handshake());

    // Each frame is awaited before the next is written, so no two can be read together; a device
    // that waited for more frames before handing one on would run into the time limit.
    for (uint8_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(Peer->writeFrame(BusFrame(0x100 + i, Bytes({i}))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedWithoutProbes().size() > i; }, WaitMs));
    }
    EXPECT_EQ(ReceivedWithoutProbes().size(), 3u);

    // Frames and batch sizes are cleared together, so that the batch count below refers to the
    // flow of 200 frames and not to the three single ones.
    Log->Frames.clear();
    Log->BatchSizes.clear();
    constexpr uint32_t count = 200;
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_TRUE(Peer->writeFrame(BusFrame(0x200, Bytes({uint8_t(i)}))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedWithoutProbes().size() >= count; }, WaitMs));
    const std::vector<TCanMsg> received = ReceivedWithoutProbes();
    ASSERT_EQ(received.size(), size_t(count));
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(received[i].Data[0], uint8_t(i)) << i;
    // Fewer than 50 batches for 200 frames, or more than four frames a batch on average.
    EXPECT_LT(Log->BatchSizes.size(), size_t(count) / 4);
}

// Opened by the driver, the device lives on its reading thread, and so does the bus server the
// first device of the process starts: the bus stays up from one connection to the next.
TEST_F(VirtualBus, ADeviceOnTheReadingThreadServesTheBusAcrossReconnects)
{
    TCanDriver driver({});
    TCanEventLog log(driver);
    const auto heardFromPeer = [&](uint32_t id) {
        return std::any_of(log.Frames.begin(), log.Frames.end(), [&](const TCanMsg& f) { return f.Id == id; });
    };
    for (uint32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Without this, the running status of the first round would satisfy the wait of the second
        // before the device is up again.
        log.Statuses.clear();
        ASSERT_EQ(driver.ReplayOpen(std::make_unique<TSerialBusDevice>(QStringLiteral("virtualcan"), PrivateBus(),
                                                                        QStringLiteral("VirtualCAN can0"))), 0);
        driver.CanSetMode(0, CanMode::Start, CanMode::ClearAll);
        ASSERT_TRUE(QTest::qWaitFor([&] { return IsRunning(log); }, WaitMs));
        // The peer is opened once, after the device, and kept for the second round. There it can
        // be heard only if its connection survived the closing of the device.
        if (!Peer)
            OpenPeer();
        // Both ways, sent again while either may still be joining the bus.
        const uint32_t toTelvarin = 0x300 + round;
        // The identifiers differ from round to round (0x400, then 0x401), so a frame left over
        // from the first round cannot pass for one of the second.
        const uint32_t toPeer = 0x400 + round;
        const TCanMsg frame = Frame(toPeer, 0);
        const auto heardByPeer = [&] {
            return std::any_of(PeerReceived.begin(), PeerReceived.end(), [&](const QCanBusFrame& f) { return f.frameId() == toPeer; });
        };
        // Both directions are repeated until each has been heard once; a frame sent before the
        // other side has joined is simply lost.
        for (int i = 0; i < WaitMs / 50 && !(heardFromPeer(toTelvarin) && heardByPeer()); ++i) {
            Peer->writeFrame(BusFrame(toTelvarin, QByteArray()));
            driver.CanTransmit(0, &frame, 1);
            static_cast<void>(QTest::qWaitFor([&] { return heardFromPeer(toTelvarin) && heardByPeer(); }, 50));
        }
        EXPECT_TRUE(heardFromPeer(toTelvarin));
        EXPECT_TRUE(heardByPeer());
        driver.CanDeviceClose(0);
    }
}

TEST_F(VirtualBus, ListenOnlySendsNothingAndSaysSo)
{
    OpenPeer();
    OpenDevice(PrivateBus(), true);
    // The probes come from the peer alone, so the handshake works in this mode too and leaves
    // PeerReceived empty for the check at the end.
    ASSERT_NO_FATAL_FAILURE(Handshake());
    const TCanMsg frame = Frame(0x222, 1, {1});
    EXPECT_EQ(Device->Transmit(frame), TTransmitResult::ListenOnly);
    // Sent a second time to show that the refusal lasts and does not apply only to the first
    // frame.
    EXPECT_EQ(Device->Transmit(frame), TTransmitResult::ListenOnly);
    EXPECT_TRUE(std::any_of(Log->Diagnostics.begin(), Log->Diagnostics.end(),
                            [](const QString& line) { return line.contains("kennt keinen Lauschmodus"); }));

    // Still receiving; the peer's next frame follows anything Telvarin might have sent.
    ASSERT_TRUE(Peer->writeFrame(BusFrame(0x333, Bytes({3}))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ReceivedWithoutProbes().empty(); }, WaitMs));
    EXPECT_EQ(ReceivedWithoutProbes().back().Id, 0x333u);
    EXPECT_TRUE(PeerReceived.isEmpty());
}

namespace {

// Kept as text in the form the listener prints, so the comparison also covers the number of digits
// that tells standard from extended identifiers.
struct TListedFrame {
    QString Id;          // 3 hexadecimal digits standard, 8 extended
    int Length;
    QString Data;        // bytes as canbusutil writes them, or "Remote Request"
    bool operator==(const TListedFrame&) const = default;
};

// One line of `canbusutil -l`, e.g. "     123   [2]  CA FE" or "18FEF100   [4]  Remote Request".
std::optional<TListedFrame> ParseListenerLine(const QString& line)
{
    // Captures identifier, length and the rest of the line. The first example above becomes 123, 2
    // and "CA FE".
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*([0-9A-F]+)\s+\[(\d+)\]\s*(.*)$)"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return TListedFrame{match.captured(1), match.captured(2).toInt(), match.captured(3).trimmed()};
}

} // namespace

TEST_F(VirtualBus, IndependentListenerSeesWhatTelvarinTransmits)
{
    ASSERT_TRUE(QFileInfo::exists(CanBusUtil)) << "canbusutil is missing (package libqt6serialbus6-bin)";
    QProcess listener;
    listener.start(CanBusUtil, {QStringLiteral("-l"), QStringLiteral("virtualcan"), PrivateBus()});
    ASSERT_TRUE(listener.waitForStarted(WaitMs));
    OpenDevice(PrivateBus());

    using namespace DriverFlags;
    const TCanMsg frames[] = {
        Frame(0x123, 8, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}),
        Frame(0x18FEF100, Extended | 3, {0xCA, 0xFE, 0x01}),
        Frame(0x7FF, Remote | 4),
        Frame(0x1ABCDE, Extended | Remote | 2),
    };
    const std::vector<TListedFrame> expected = {
        {"123", 8, "11 22 33 44 55 66 77 88"},
        {"18FEF100", 3, "CA FE 01"},
        {"7FF", 4, "Remote Request"},
        {"001ABCDE", 2, "Remote Request"},
    };

    // The listener may join the bus a little after Telvarin: send until it has heard everything.
    QStringList lines;
    // Output arrives in pieces that need not end at a line break; the unfinished rest waits here
    // for the next piece.
    QByteArray pending;
    const auto heardAll = [&] {
        pending += listener.readAllStandardOutput();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            lines << QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
        }
        // Asks only whether each expected frame has been seen at least once, since the frames are
        // sent repeatedly. A line that does not parse gives an empty optional, which compares
        // unequal to any frame.
        return std::all_of(expected.begin(), expected.end(), [&](const TListedFrame& frame) {
            return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return ParseListenerLine(line) == frame; });
        });
    };
    for (int i = 0; i < WaitMs / 100 && !heardAll(); ++i) {
        for (const TCanMsg& frame : frames)
            Device->Transmit(frame);
        static_cast<void>(QTest::qWaitFor(heardAll, 100));
    }
    EXPECT_TRUE(heardAll()) << lines.join('\n').toStdString();
    // The other direction of the check: the listener must not have seen anything beyond the
    // expected frames.
    for (const QString& line : lines) {
        const std::optional<TListedFrame> parsed = ParseListenerLine(line);
        ASSERT_TRUE(parsed) << line.toStdString();
        EXPECT_NE(std::find(expected.begin(), expected.end(), *parsed), expected.end()) << line.toStdString();
    }

    // Asks the listener to end by itself first and kills it only if it does not do so in time.
    listener.terminate();
    if (!listener.waitForFinished(WaitMs))
        listener.kill();
}

TEST_F(VirtualBus, LosingTheServerReportsTheLossAndDoesNotHang)
{
    ASSERT_TRUE(QFileInfo::exists(CanBusUtil)) << "canbusutil is missing (package libqt6serialbus6-bin)";
    // The bus is served by another process; that process ends.
    const quint16 port = FreePort();
    QProcess server;
    server.start(CanBusUtil, {QStringLiteral("-l"), QStringLiteral("virtualcan"), BusAddress(port)});
    ASSERT_TRUE(server.waitForStarted(WaitMs));
    // Waits until the other process accepts connections. If the device were opened earlier, this
    // process might serve the address itself, and ending the other one would then cause no loss.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(100);
    }, WaitMs));
    OpenDevice(BusAddress(port));

    server.kill();
    server.waitForFinished(WaitMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasLoss(*Log); }, WaitMs));
    // The loss must be the last word: no later status may make the device look open again.
    EXPECT_EQ(Log->Statuses.back(), Pack(PortNotOpened, Unknown));
    EXPECT_FALSE(Log->Diagnostics.isEmpty());

    // Sending on a lost device only has to return; its result is of no interest here.
    Device->Transmit(Frame(0x1, 0));
    Device->Close();
    // Events still queued at Close would be delivered by processEvents, so an unchanged count
    // shows that the log hears nothing after closing.
    const size_t events = Log->EventCount();
    QCoreApplication::processEvents();
    EXPECT_EQ(Log->EventCount(), events);
}

TEST_F(VirtualBus, ClientThatNeverGetsThroughReportsTheLoss)
{
    OpenPeer();   // this process already serves a bus, so nobody serves the next address
    Device = std::make_unique<TSerialBusDevice>(QStringLiteral("virtualcan"), BusAddress(FreePort()),
                                                QStringLiteral("VirtualCAN can0"));
    // Set up by hand because OpenDevice waits for the running status, which must not appear in
    // this test.
    Log = std::make_unique<TCanEventLog>(*Device);
    ASSERT_TRUE(Device->Open(3));
    Device->Start(false);
    Device->Transmit(Frame(0x1, 1, {1}));   // waits for the connection that never comes
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasLoss(*Log); }, 2 * WaitMs));
    // Comparing the whole list shows that the loss is reported exactly once and that no running
    // status came before it.
    EXPECT_EQ(Log->Statuses, std::vector<uint32_t>{Pack(PortNotOpened, Unknown)});
}
