#pragma once

#include "core/CanDevice.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

struct TAdapterInfo {
    QString SerialNumber;   // at most 9 characters, unique over all backends
    QString Description;    // e.g. "SocketCAN can0"
};

// Lists and creates the devices of one kind (simulator, Qt SerialBus, test fakes).
class TCanBackend {
public:
    virtual ~TCanBackend() = default;
    virtual bool ListDevices(QVector<TAdapterInfo>& devices) = 0;   // appends; false: listing failed
    virtual std::unique_ptr<TCanDevice> CreateDevice(const QString& serialNumber) = 0; // null when not ours
    // Virtual buses are listed even when no server of theirs answers.
    virtual void OfferVirtualBuses(bool) {}
};

// The driver the program talks to: the adapter list over all backends and the
// operations on the one adapter (index 0) it has open.
class TCanDriver : public QObject {
    Q_OBJECT
public:
    explicit TCanDriver(std::vector<std::unique_ptr<TCanBackend>> backends, QObject* parent = nullptr);
    ~TCanDriver() override;

    // Adapter list; false when a backend failed to list.
    bool DeviceCount(int& count);
    bool SerialNumber(int index, QString& serial);
    bool DeviceInfoList(QVector<TAdapterInfo>& devices);

    QString DeviceSnr;
    int CanSpeed = 3;

    int DriverOpen();                       // 0 = opened
    // Opens a device that is no adapter of a backend (a replay of a recording) in its
    // place; reports and answers as DriverOpen.
    int ReplayOpen(std::unique_ptr<TCanDevice> replay);
    void CanSetMode(int index, int mode, int flags);
    void CanDeviceClose(int index);
    void DriverClose();
    // Taken when every frame was taken. Otherwise why the first refused one was not: that
    // frame and the ones after it did not reach the adapter. A frame whose identifier does
    // not fit its format never does.
    TTransmitResult CanTransmit(int index, const TCanMsg* frames, int count);
    bool IsOpen() const { return Device != nullptr; }
    // The open adapter makes an error frame on request (the simulator does).
    bool SimulatesErrorFrames() const { return Device && Device->SimulatesErrorFrames(); }
    bool SimulateErrorFrame() { return Device && Device->SimulateErrorFrame(); }
    void OfferVirtualBuses(bool offer);

signals:
    void CanRxDEvent(int index, const TCanMsg* frames, int count);
    void CanStatusEvent(int index, uint32_t deviceStatus);
    void Diagnostic(const QString& line);

private:
    std::unique_ptr<TCanDevice> CreateDevice(const QString& serialNumber);
    int OpenDevice(std::unique_ptr<TCanDevice> device);
    void ForwardSignals(TCanDevice& device);
    void ReleaseDevice();
    void Discard(std::unique_ptr<TCanDevice> device);

    std::vector<std::unique_ptr<TCanBackend>> Backends;
    std::unique_ptr<TCanDevice> Device;
};
