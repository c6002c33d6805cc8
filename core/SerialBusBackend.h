#pragma once

#include "core/CanDriver.h"

#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QTimer>
#include <vector>

// Translation between Qt's frames and the driver's, kept apart from any device so
// that it can be checked without a bus.
namespace SerialBusMapping {
// False for frames that are no classic data or remote frame (error frames, CAN FD).
bool ToDriverFrame(const QCanBusFrame& frame, TCanMsg& msg);
// Never more than eight data bytes; the result is invalid for identifiers that do
// not fit the frame format.
QCanBusFrame ToBusFrame(const TCanMsg& msg);
// The controller status after an error frame, given the status before it.
uint8_t ControllerStatusAfter(const QCanBusFrame& errorFrame, uint8_t current);
// Short, stable and readable: a plugin code and the interface name, e.g. "VCCAN0".
QString SerialNumberOf(const QString& plugin, const QString& interfaceName);
QString DescriptionOf(const QString& plugin, const QString& interfaceName);
}

// One interface of one Qt CAN bus plugin.
class TSerialBusDevice : public TCanDevice {
    Q_OBJECT
public:
    TSerialBusDevice(const QString& plugin, const QString& interfaceName, const QString& description);
    ~TSerialBusDevice() override;

    bool Open(int speedIndex) override;
    void Start(bool listenOnly) override;
    void Reset() override;
    bool Transmit(const TCanMsg& frame) override;
    void Close() override;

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
    std::vector<TCanMsg> Received;       // reused for every batch
    std::vector<TCanMsg> WaitingToSend;  // transmitted before the connection stood
    uint8_t Controller = DeviceStatus::Ok;
    int BitRate = 0;                     // bit/s
    bool Opened = false;
    bool DrainScheduled = false;
    bool WatchPresence = false;
    bool Lost = false;
    bool FdReported = false;
};

// Every interface of every Qt CAN bus plugin that can list its devices.
class TSerialBusBackend : public TCanBackend {
public:
    bool ListDevices(QVector<TAdapterInfo>& devices) override;
    std::unique_ptr<TCanDevice> CreateDevice(const QString& serialNumber) override;

private:
    struct TEntry {
        TAdapterInfo Info;
        QString Plugin;
        QString InterfaceName;
    };
    static std::vector<TEntry> Entries();
};
