#pragma once

#include "bus/CanDriver.h"
#include "core/MonotonicClock.h"
#include "bus/SerialBusListing.h"

#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <vector>

// Translation between Qt's frames and the driver's, kept apart from any device so
// that it can be checked without a bus.
namespace SerialBusMapping {
// False for CAN FD and other frames that are no classic data, remote or error frame.
bool ToDriverFrame(const QCanBusFrame& frame, TCanMsg& msg);
// Never more than eight data bytes; the result is invalid for identifiers that do
// not fit the frame format.
QCanBusFrame ToBusFrame(const TCanMsg& msg);
// Short, stable and readable: a plugin code and the interface name, e.g. "VCCAN0".
QString SerialNumberOf(const QString& plugin, const QString& interfaceName);
QString DescriptionOf(const QString& plugin, const QString& interfaceName);
// German text of a device error; the plugins' own texts are English.
QString ErrorText(QCanBusDevice::CanBusError error);
}

// Dates received frames by the wall clock. A stamp that is a date is kept (socketcan and
// virtualcan stamp with the system's wall clock). An adapter that counts from its own start
// is set against the wall clock at connecting plus the monotonic time since, at its first
// frame and whenever its count goes back, so its own spacing of the frames stays; a frame
// without a stamp (0) takes that time itself.
class TFrameDates {
public:
    explicit TFrameDates(const TMonotonicClock& time) : Time(time) {}

    void Connected();
    // Microseconds since 1970 of a frame stamped `stampUs`.
    int64_t WallUs(int64_t stampUs);

    // Stamps from here on are dates: no adapter counts 31 years from its start.
    static constexpr int64_t FirstDateUs = 978'307'200'000'000;   // 1.1.2001

private:
    int64_t NowWallUs() const { return ConnectedWallUs + (Time.NowUs() - ConnectedUs); }

    const TMonotonicClock& Time;
    int64_t ConnectedUs = 0;
    int64_t ConnectedWallUs = 0;
    std::optional<int64_t> OffsetUs;   // from the adapter's count to the wall clock
    int64_t LastStampUs = 0;
};

// One interface of one Qt CAN bus plugin. The Qt device is made when it opens, on the thread
// it lives on then.
class TSerialBusDevice : public TCanDevice {
    Q_OBJECT
public:
    TSerialBusDevice(const QString& plugin, const QString& interfaceName, const QString& description,
                     const TMonotonicClock& time = TMonotonicClock::System());
    ~TSerialBusDevice() override;

    bool Open(int speedIndex) override;
    void Start(bool listenOnly) override;
    void Reset() override;
    TTransmitResult Transmit(const TCanMsg& frame) override;
    void Close() override;
    bool IsOpenOn(const TBusInterface& bus) const { return Opened && Plugin == bus.Plugin && InterfaceName == bus.InterfaceName; }

private:
    struct TDeleteLater {
        void operator()(QObject* object) const { object->deleteLater(); }
    };

    bool IsConnected() const;
    void DropBus();
    void ApplyBitRate(int speedIndex);
    void OnStateChanged(QCanBusDevice::CanBusDeviceState state);
    void OnError(QCanBusDevice::CanBusError error);
    void ScheduleDrain();
    void Drain();
    void Accept(const QCanBusFrame& frame, uint8_t& controller);
    void CheckDevice();
    void Write(const TCanMsg& frame);
    void SetControllerStatus(uint8_t status);
    void ReportStatus();
    void ReportLoss(const QString& reason);
    void Note(const QString& text);

    const QString Plugin;
    const QString InterfaceName;
    const QString Description;
    // Deleted later: Close may run inside one of the device's own signals.
    std::unique_ptr<QCanBusDevice, TDeleteLater> Bus;
    QTimer ConnectTimer;                 // a client that never gets through counts as lost
    QTimer CheckTimer;                   // presence and bus state, where the plugin can tell
    QTimer DrainTimer;                   // drains on the next turn of the event loop
    QMetaObject::Connection BeforeSleep; // or before the thread sleeps, whichever is first
    TFrameDates Dates;
    std::vector<TCanMsg> Received;       // reused for every batch
    std::vector<TCanMsg> WaitingToSend;  // transmitted before the connection stood
    uint8_t Controller = DeviceStatus::Ok;
    int BitRate = 0;                     // bit/s
    bool Opened = false;
    bool WatchPresence = false;
    bool Lost = false;
    bool FdReported = false;
};

// Every interface of the Qt CAN bus plugins that can be opened (OpenableInterfaces).
class TSerialBusBackend : public TCanBackend {
public:
    explicit TSerialBusBackend(std::unique_ptr<TCanBusPlugins> plugins = std::make_unique<TQtCanBusPlugins>());

    bool ListDevices(QVector<TAdapterInfo>& devices) override;
    std::unique_ptr<TCanDevice> CreateDevice(const QString& serialNumber) override;
    void OfferVirtualBuses(bool offer) override { VirtualBuses = offer; }

private:
    struct TEntry {
        TAdapterInfo Info;
        QString Plugin;
        QString InterfaceName;
    };
    std::vector<TEntry> Entries();

    std::unique_ptr<TCanBusPlugins> BusPlugins;
    std::vector<QPointer<TSerialBusDevice>> CreatedDevices;   // owned by the driver
    bool VirtualBuses = false;
};
