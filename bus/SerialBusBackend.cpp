/*
 * Runs the interfaces of Qt's CAN bus plugins as devices of the driver. The backend gives each
 * openable interface a serial number, and from that number it makes a device that creates its Qt
 * counterpart in Open. Received frames are drained in batches, converted, dated and emitted
 * together; frames to send go the other way, or wait until the connection stands. The controller
 * state comes from error frames and from a periodic check, and both end in SetControllerStatus,
 * which reports changes only. A loss is reported once, whichever source notices it first, and
 * after it Start and Reset do nothing.
 */
#include "bus/SerialBusBackend.h"

#include "core/ErrorFrame.h"

#include <QAbstractEventDispatcher>
#include <QCanBus>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

using namespace DeviceStatus;

namespace {

// Runs from Open while the connection is still being made; when it expires, the device counts as
// lost.
constexpr int ConnectTimeoutMs = 3000;
constexpr int CheckIntervalMs = 1000;
// virtualcan signals every single frame; a drain on the next turn of the event loop reads
// what came meanwhile as one batch. A drain hands on at most MaxBatchFrames; the rest waits
// in the device's queue for the next turn.
constexpr int MaxBatchFrames = 1024;
const QString SocketCan = QStringLiteral("socketcan");

struct TPluginName {
    const char* Plugin;
    const char* Code;      // first part of the serial number
    const char* Display;   // first part of the description
};

// The codes have two letters, so a serial number of at most nine characters leaves seven for the
// interface name.
constexpr TPluginName PluginNames[] = {
    {"socketcan", "SC", "SocketCAN"},     {"virtualcan", "VC", "VirtualCAN"},
    {"tinycan", "TC", "TinyCAN"},         {"peakcan", "PC", "PeakCAN"},
    {"passthrucan", "PT", "PassThruCAN"}, {"systeccan", "SY", "SystecCAN"},
    {"vectorcan", "VE", "VectorCAN"},
};

// Points into the static table, or is null for a plugin not in it; callers then fall back on the
// plugin's own name.
const TPluginName* FindPlugin(const QString& plugin)
{
    const auto it = std::find_if(std::begin(PluginNames), std::end(PluginNames),
                                 [&](const TPluginName& name) { return plugin == QLatin1String(name.Plugin); });
    return it == std::end(PluginNames) ? nullptr : it;
}

QString PluginCode(const QString& plugin)
{
    const TPluginName* name = FindPlugin(plugin);
    return name ? QString::fromLatin1(name->Code) : plugin.left(2).toUpper();
}

// Used where the interface name is too long for a serial number or collides.
QString HashedSerialNumber(const QString& plugin, const QString& interfaceName)
{
    // The checksum is taken over the unchanged name, so names that differ only in case or
    // punctuation usually still get different numbers. Padded to four hex digits, it makes six
    // characters with a two-letter code.
    const quint16 hash = qChecksum(interfaceName.toUtf8());
    return PluginCode(plugin) + QStringLiteral("%1").arg(hash, 4, 16, QLatin1Char('0')).toUpper();
}

// Whether the plugin lists the interface; nothing when the plugin cannot list.
std::optional<bool> IsListed(const QString& plugin, const QString& interfaceName)
{
    // Asks Qt anew at each call. The answer has three values, and an empty one must not be read as
    // "gone".
    const std::optional<QStringList> names = TQtCanBusPlugins().Interfaces(plugin);
    if (!names)
        return std::nullopt;
    return names->contains(interfaceName);
}

// A state Qt does not know gives no value, so that the caller can keep the last known one instead
// of reporting a change.
std::optional<uint8_t> ControllerStatusOf(QCanBusDevice::CanBusStatus status)
{
    switch (status) {
    case QCanBusDevice::CanBusStatus::Good: return Ok;
    case QCanBusDevice::CanBusStatus::Warning: return ErrorWarning;
    case QCanBusDevice::CanBusStatus::Error: return ErrorPassive;
    case QCanBusDevice::CanBusStatus::BusOff: return BusOff;
    default: return std::nullopt;
    }
}

} // namespace

namespace SerialBusMapping {

// Leaves `msg` untouched when it returns false. An extended data frame with eight bytes gets the
// flags 8 | Extended; a remote frame gets its length from the payload's size, but no data.
bool ToDriverFrame(const QCanBusFrame& frame, TCanMsg& msg)
{
    const QCanBusFrame::FrameType type = frame.frameType();
    if (frame.hasFlexibleDataRateFormat()
        || (type != QCanBusFrame::DataFrame && type != QCanBusFrame::RemoteRequestFrame
            && type != QCanBusFrame::ErrorFrame))
        return false;
    const QByteArray payload = frame.payload();
    // Qt marks classic frames with more than eight bytes invalid; the copy stays bounded anyway.
    const auto length = uint32_t(std::min<qsizetype>(payload.size(), 8));
    // Bytes beyond the length then read as zero, whatever `msg` held before.
    std::memset(msg.Data, 0, sizeof msg.Data);
    if (type == QCanBusFrame::ErrorFrame) {
        // Qt's error bits are SocketCAN's error classes; the details keep their eight bytes.
        msg.Id = uint32_t(frame.error().toInt()) & ErrorFrames::ClassMask;
        msg.Flags = DriverFlags::Error | ErrorFrames::DataLength;
        std::memcpy(msg.Data, payload.constData(), length);
    } else {
        const bool remote = type == QCanBusFrame::RemoteRequestFrame;
        msg.Id = frame.frameId();
        msg.Flags = length | (frame.hasExtendedFrameFormat() ? DriverFlags::Extended : 0)
                  | (remote ? DriverFlags::Remote : 0);
        if (!remote)
            std::memcpy(msg.Data, payload.constData(), length);
    }
    // A frame without a stamp yields 0 here, which TFrameDates::WallUs takes as "no time given".
    const QCanBusFrame::TimeStamp stamp = frame.timeStamp();
    msg.TimeSec = uint32_t(stamp.seconds());
    msg.TimeUSec = uint32_t(stamp.microSeconds());
    return true;
}

QCanBusFrame ToBusFrame(const TCanMsg& msg)
{
    // Length codes 9 to 15 send eight bytes.
    const int length = std::min<int>(msg.Flags & DriverFlags::LengthMask, 8);
    QCanBusFrame frame;
    frame.setFrameId(msg.Id);
    // Has to follow setFrameId, which turns the extended format on by itself for identifiers above
    // 0x7FF. Set afterwards, the flag of the message decides, and a standard frame with such an
    // identifier becomes invalid instead of silently going out as an extended one.
    frame.setExtendedFrameFormat(msg.Flags & DriverFlags::Extended);
    if (msg.Flags & DriverFlags::Remote) {
        // A remote frame carries its length code as the size of an empty payload.
        frame.setFrameType(QCanBusFrame::RemoteRequestFrame);
        frame.setPayload(QByteArray(length, '\0'));
    } else {
        frame.setPayload(QByteArray(reinterpret_cast<const char*>(msg.Data), length));
    }
    return frame;
}

// Keeps only ASCII letters and digits, so "can0" and "can-0" of SocketCAN both become "SCCAN0";
// Entries settles such collisions. A name like "slcan-bus10" would need twelve characters and gets
// the hashed form, as does a name with no usable character.
QString SerialNumberOf(const QString& plugin, const QString& interfaceName)
{
    QString letters;
    for (const QChar c : interfaceName)
        if (c.unicode() < 128 && c.isLetterOrNumber())
            letters += c.toUpper();
    const QString serial = PluginCode(plugin) + letters;
    return letters.isEmpty() || serial.size() > 9 ? HashedSerialNumber(plugin, interfaceName) : serial;
}

QString ErrorText(QCanBusDevice::CanBusError error)
{
    switch (error) {
    case QCanBusDevice::ReadError: return QStringLiteral("Fehler beim Lesen vom Bus");
    case QCanBusDevice::WriteError: return QStringLiteral("Fehler beim Senden auf den Bus");
    case QCanBusDevice::ConnectionError: return QStringLiteral("Verbindung zum Adapter gestört");
    case QCanBusDevice::ConfigurationError: return QStringLiteral("Einstellung vom Adapter nicht angenommen");
    case QCanBusDevice::OperationError: return QStringLiteral("Vorgang im jetzigen Zustand nicht möglich");
    case QCanBusDevice::TimeoutError: return QStringLiteral("Zeitüberschreitung");
    default: return QStringLiteral("unbekannter Fehler des Adapters");
    }
}

QString DescriptionOf(const QString& plugin, const QString& interfaceName)
{
    const TPluginName* name = FindPlugin(plugin);
    return (name ? QString::fromLatin1(name->Display) : plugin) + QLatin1Char(' ') + interfaceName;
}

} // namespace SerialBusMapping

// Reads both clocks as a pair. Later times are this wall time plus monotonic time elapsed, so
// setting the system clock during a connection does not shift them. The offset is dropped because
// the adapter may count anew.
void TFrameDates::Connected()
{
    ConnectedUs = Time.NowUs();
    ConnectedWallUs = Time.WallClockUs();
    OffsetUs.reset();
}

// Example: the first frame is stamped 5,000 and read 2,000,000 us after connecting at wall time W.
// The offset becomes W + 1,995,000, so a frame stamped 6,000 is dated W + 2,001,000 no matter when
// it is read. A stamp of 100 after that is below 6,000 and sets a new offset.
int64_t TFrameDates::WallUs(int64_t stampUs)
{
    if (stampUs >= FirstDateUs)
        return stampUs;
    if (stampUs <= 0)
        return NowWallUs();
    if (!OffsetUs || stampUs < LastStampUs)
        OffsetUs = NowWallUs() - stampUs;
    LastStampUs = stampUs;
    return stampUs + *OffsetUs;
}

TSerialBusDevice::TSerialBusDevice(const QString& plugin, const QString& interfaceName, const QString& description,
                                   const TMonotonicClock& time)
    : Plugin(plugin), InterfaceName(interfaceName), Description(description)
    // Children, so that they move with the device onto the thread it is read on.
    , ConnectTimer(this), CheckTimer(this), DrainTimer(this), Dates(time)
{
    // A drain adds at most one message per frame read, so the buffer never grows beyond this.
    Received.reserve(MaxBatchFrames);
    ConnectTimer.setSingleShot(true);
    ConnectTimer.setInterval(ConnectTimeoutMs);
    connect(&ConnectTimer, &QTimer::timeout, this,
            [this] { ReportLoss(QStringLiteral("keine Verbindung zum Bus (Zeitüberschreitung)")); });
    CheckTimer.setInterval(CheckIntervalMs);
    connect(&CheckTimer, &QTimer::timeout, this, &TSerialBusDevice::CheckDevice);
    DrainTimer.setSingleShot(true);
    connect(&DrainTimer, &QTimer::timeout, this, &TSerialBusDevice::Drain);
}

TSerialBusDevice::~TSerialBusDevice()
{
    Close();
}

bool TSerialBusDevice::Open(int speedIndex)
{
    Bus.reset(QCanBus::instance()->createDevice(Plugin, InterfaceName));
    if (!Bus) {
        Note(QStringLiteral("kann nicht geöffnet werden (Treiber des Adapters fehlt)"));
        return false;
    }
    // Connected before the configuration, so that errors while setting up and connecting are heard
    // too. Opened is still false then, hence OnError only notes them and the result of Open tells
    // of the failure.
    connect(Bus.get(), &QCanBusDevice::errorOccurred, this, &TSerialBusDevice::OnError);
    ApplyBitRate(speedIndex);
    if (Plugin == SocketCan)   // the kernel sends error frames only to sockets that ask for them
        Bus->setConfigurationParameter(QCanBusDevice::ErrorFilterKey,
                                       QVariant::fromValue(QCanBusFrame::FrameErrors(QCanBusFrame::AnyError)));
    if (!Bus->connectDevice()) {
        Note(QStringLiteral("kann nicht geöffnet werden"));
        DropBus();
        return false;
    }
    Opened = true;
    Dates.Connected();
    // Connected only after connectDevice has succeeded; a failed attempt falling back to the
    // unconnected state would otherwise be reported as a loss as well.
    connect(Bus.get(), &QCanBusDevice::stateChanged, this, &TSerialBusDevice::OnStateChanged);
    connect(Bus.get(), &QCanBusDevice::framesReceived, this, &TSerialBusDevice::ScheduleDrain);
    // What came in this wakeup is drained before the thread sleeps again, not in a wakeup of
    // its own; the timer stays for event loops that do not tell when they sleep.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        BeforeSleep = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (DrainTimer.isActive())
                Drain();
        });
    // Some plugins are connected when connectDevice returns, others finish later. In the first
    // case the state change has already passed unheard, so the state is asked for here.
    if (!IsConnected())
        ConnectTimer.start();
    // Presence is watched only if the plugin lists the interface now. One that cannot list, or
    // does not name this interface, would otherwise seem to vanish at the first check.
    WatchPresence = IsListed(Plugin, InterfaceName).value_or(false);
    if (WatchPresence || Bus->hasBusStatus())
        CheckTimer.start();
    return true;
}

void TSerialBusDevice::Start(bool listenOnly)
{
    if (!Opened || Lost)
        return;
    // Comes before ReportStatus, which reads Started to tell a running device from one merely
    // open.
    MarkStarted(listenOnly);
    WaitingToSend.clear();
    if (listenOnly) {
        Note(Plugin == SocketCan
                 ? QStringLiteral("der Lauschmodus ist eine Einstellung der Schnittstelle "
                                  "(ip link set %1 type can bitrate %2 listen-only on); Telvarin sendet nichts")
                       .arg(InterfaceName).arg(BitRate)
                 : QStringLiteral("der Treiber kennt keinen Lauschmodus; Telvarin sendet nichts, "
                                  "der Adapter nimmt aber weiter am Bus teil"));
    }
    // Frames that piled up before the start are thrown away. If the connection is still pending,
    // OnStateChanged reports the status once it stands.
    if (IsConnected()) {
        Bus->clear();
        ReportStatus();
    }
}

// Drops what waits in both directions but leaves Controller as it is; an error frame or
// CheckDevice brings the new state.
void TSerialBusDevice::Reset()
{
    if (!Opened || Lost)
        return;
    WaitingToSend.clear();
    if (IsConnected())
        Bus->clear();
    if (Controller == BusOff)
        Bus->resetController();   // plugins that cannot say so through errorOccurred
}

// Taken means accepted, not sent: a frame that cannot be written shows up later as a diagnostic.
// Frames accepted while connecting are written by OnStateChanged in their order.
TTransmitResult TSerialBusDevice::Transmit(const TCanMsg& frame)
{
    if (const TTransmitResult state = TransmitState(); state != TTransmitResult::Taken)
        return state;
    if (IsConnected())
        Write(frame);
    else
        WaitingToSend.push_back(frame);
    return TTransmitResult::Taken;
}

// May be called repeatedly, also by the destructor after an explicit close. Lost is not cleared.
void TSerialBusDevice::Close()
{
    ConnectTimer.stop();
    CheckTimer.stop();
    DrainTimer.stop();
    WaitingToSend.clear();
    Opened = false;
    MarkStopped();
    if (Bus)
        DropBus();
}

// Needs Bus to be set. Bus is null as soon as this returns, though the Qt object lives until the
// event loop deletes it; code that emits signals therefore has to test Bus again afterwards.
void TSerialBusDevice::DropBus()
{
    // The dispatcher outlives the Qt device; left connected, it would gain one more handler with
    // each Open.
    disconnect(BeforeSleep);
    Bus->disconnect(this);   // closing is no loss to report
    const QCanBusDevice::CanBusDeviceState state = Bus->state();
    if (state == QCanBusDevice::ConnectedState || state == QCanBusDevice::ConnectingState)
        Bus->disconnectDevice();
    Bus.reset();
}

bool TSerialBusDevice::IsConnected() const
{
    return Bus && Bus->state() == QCanBusDevice::ConnectedState;
}

void TSerialBusDevice::ApplyBitRate(int speedIndex)
{
    BitRate = BitRateKbit(speedIndex) * 1000;
    // Reading the value back shows whether the plugin took it: a parameter it did not keep reads
    // as 0, which differs from, say, 500,000, and the note follows.
    Bus->setConfigurationParameter(QCanBusDevice::BitRateKey, BitRate);
    if (Plugin == SocketCan)
        Note(QStringLiteral("die Bitrate ist eine Einstellung der Schnittstelle; ohne die Rechte dazu gilt, "
                            "was dort eingestellt ist (ip link set %1 type can bitrate %2)")
                 .arg(InterfaceName).arg(BitRate));
    else if (Bus->configurationParameter(QCanBusDevice::BitRateKey).toInt() != BitRate)
        Note(QStringLiteral("der Treiber übernimmt keine Bitrate; %1 kBit/s bleibt ohne Wirkung")
                 .arg(BitRateKbit(speedIndex)));
}

void TSerialBusDevice::OnStateChanged(QCanBusDevice::CanBusDeviceState state)
{
    if (state == QCanBusDevice::UnconnectedState) {
        ReportLoss(QStringLiteral("Verbindung getrennt"));
    } else if (state == QCanBusDevice::ConnectedState) {
        ConnectTimer.stop();
        // Without a start there is nothing to send or report yet; Start reports the status itself.
        if (!Started)
            return;
        // The list is moved out first, since a failing Write can lead through OnError to
        // ReportLoss, which clears WaitingToSend while the loop runs.
        const std::vector<TCanMsg> waiting = std::move(WaitingToSend);
        WaitingToSend.clear();
        for (const TCanMsg& frame : waiting)
            Write(frame);
        ReportStatus();
    }
}

// Only a connection error on an open device ends it; other errors are noted and the device goes
// on.
void TSerialBusDevice::OnError(QCanBusDevice::CanBusError error)
{
    // The plugins' own texts are English and have no German translation.
    if (error == QCanBusDevice::ConnectionError && Opened)
        ReportLoss(SerialBusMapping::ErrorText(error));
    else
        Note(SerialBusMapping::ErrorText(error));
}

// A timer already running is left alone, so a burst of signals leads to one drain.
void TSerialBusDevice::ScheduleDrain()
{
    if (!DrainTimer.isActive())
        DrainTimer.start(0);
}

// With 2,500 frames waiting, three turns read 1,024, 1,024 and 452, and other events get their
// turn in between. Bus is tested again after each signal because a receiver may have closed the
// device.
void TSerialBusDevice::Drain()
{
    // When called before the thread sleeps, the timer is still pending and would fire once more
    // for nothing.
    DrainTimer.stop();
    if (!Bus)
        return;
    Received.clear();
    // Error frames of the batch change this copy, and the result is reported once, after the
    // frames. A batch going from warning to passive reports passive only.
    uint8_t controller = Controller;
    // A diagnostic's receiver may close the device.
    for (int read = 0; read < MaxBatchFrames && Bus && Bus->framesAvailable() > 0; ++read)
        Accept(Bus->readFrame(), controller);
    if (!Received.empty())
        emit FramesReceived(Received.data(), int(Received.size()));
    if (!Bus)
        return;
    SetControllerStatus(controller);
    if (Bus && Bus->framesAvailable() > 0)
        DrainTimer.start(0);
}

void TSerialBusDevice::Accept(const QCanBusFrame& frame, uint8_t& controller)
{
    // Frames read before the start are dropped here, which still keeps the device's queue from
    // filling.
    if (!Started)
        return;
    if (frame.hasFlexibleDataRateFormat()) {
        if (!FdReported)
            Note(QStringLiteral("CAN-FD-Nachrichten werden nicht angezeigt"));
        FdReported = true;
        return;
    }
    TCanMsg msg;
    if (!SerialBusMapping::ToDriverFrame(frame, msg))
        return;
    // Replaces the adapter's stamp with the wall clock date, limited to the range from 0 to
    // MaxFrameTimeUs.
    SetFrameTime(msg, std::clamp<int64_t>(Dates.WallUs(FrameTimeUs(msg)), 0, MaxFrameTimeUs));
    if (msg.Flags & DriverFlags::Error)
        controller = ErrorFrames::ControllerStatusAfter(msg.Id, msg.Data, controller);
    Received.push_back(msg);
}

void TSerialBusDevice::CheckDevice()
{
    // Only a definite "not listed" counts as loss; a plugin that fails to list this time changes
    // nothing.
    if (WatchPresence && IsListed(Plugin, InterfaceName) == std::optional<bool>(false)) {
        ReportLoss(QStringLiteral("Adapter nicht mehr vorhanden"));
        return;
    }
    if (Started && Bus->hasBusStatus())
        SetControllerStatus(ControllerStatusOf(Bus->busStatus()).value_or(Controller));
}

void TSerialBusDevice::Write(const TCanMsg& frame)
{
    const QCanBusFrame busFrame = SerialBusMapping::ToBusFrame(frame);
    // For example identifier 0x800 without the Extended flag. Transmit has already answered Taken,
    // so the note is the only sign that the frame was not sent.
    if (!busFrame.isValid()) {
        Note(QStringLiteral("Identifier $%1 passt nicht zum Rahmenformat, nicht gesendet")
                 .arg(frame.Id, 0, 16).toUpper());
        return;
    }
    Bus->writeFrame(busFrame);   // failures arrive through errorOccurred
}

// Dropping equal values keeps the check, which runs every second, from repeating the same status.
// Controller is set first because ReportStatus packs it.
void TSerialBusDevice::SetControllerStatus(uint8_t status)
{
    if (status == Controller)
        return;
    Controller = status;
    ReportStatus();
}

void TSerialBusDevice::ReportStatus()
{
    emit StatusChanged(Pack(Started && IsConnected() ? CanRunning : DeviceOpen, Controller));
}

// A timeout, a state change, an error and a missing interface can all tell of the same loss; the
// first one wins. Lost is set before any signal goes out, so a receiver that triggers another
// report finds it done. The reason is emitted before the status, and Bus stays until Close drops
// it.
void TSerialBusDevice::ReportLoss(const QString& reason)
{
    if (Lost)
        return;
    Lost = true;
    MarkStopped();
    ConnectTimer.stop();
    CheckTimer.stop();
    WaitingToSend.clear();
    Note(reason);
    emit StatusChanged(Pack(PortNotOpened, Unknown));
}

void TSerialBusDevice::Note(const QString& text)
{
    emit Diagnostic(Description + QStringLiteral(": ") + text);
}

TSerialBusBackend::TSerialBusBackend(std::unique_ptr<TCanBusPlugins> plugins)
    : BusPlugins(std::move(plugins))
{
}

std::vector<TSerialBusBackend::TEntry> TSerialBusBackend::Entries()
{
    // Has to come first: `inUse` follows these pointers without testing them.
    std::erase_if(CreatedDevices, [](const QPointer<TSerialBusDevice>& device) { return device.isNull(); });
    // An interface Telvarin has open cannot be opened a second time, yet it is there.
    const auto inUse = [this](const TBusInterface& bus) {
        return std::any_of(CreatedDevices.begin(), CreatedDevices.end(),
                           [&](const QPointer<TSerialBusDevice>& device) { return device->IsOpenOn(bus); });
    };
    std::vector<TEntry> entries;
    const auto taken = [&](const QString& serial) {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const TEntry& entry) { return entry.Info.SerialNumber == serial; });
    };
    for (const TBusInterface& bus : OpenableInterfaces(*BusPlugins, VirtualBuses, inUse)) {
        QString serial = SerialBusMapping::SerialNumberOf(bus.Plugin, bus.InterfaceName);
        // The first interface keeps the plain number and a later one with the same number gets the
        // hashed form. If that is taken as well, the interface is left out, so numbers in the list
        // are unique.
        if (taken(serial))
            serial = HashedSerialNumber(bus.Plugin, bus.InterfaceName);
        if (taken(serial))
            continue;
        entries.push_back({{serial, SerialBusMapping::DescriptionOf(bus.Plugin, bus.InterfaceName)}, bus.Plugin, bus.InterfaceName});
    }
    return entries;
}

bool TSerialBusBackend::ListDevices(QVector<TAdapterInfo>& devices)
{
    for (const TEntry& entry : Entries())
        devices.append(entry.Info);
    return true;
}

// Lists anew instead of remembering the last list, so an interface that has vanished since yields
// null. The caller owns the device; the pointer kept here only lets Entries see whether the
// interface is in use.
std::unique_ptr<TCanDevice> TSerialBusBackend::CreateDevice(const QString& serialNumber)
{
    for (const TEntry& entry : Entries()) {
        if (entry.Info.SerialNumber == serialNumber) {
            auto device = std::make_unique<TSerialBusDevice>(entry.Plugin, entry.InterfaceName, entry.Info.Description);
            CreatedDevices.emplace_back(device.get());
            return device;
        }
    }
    return nullptr;
}
