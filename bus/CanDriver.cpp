#include "bus/CanDriver.h"

using namespace DeviceStatus;

TCanDriver::TCanDriver(std::vector<std::unique_ptr<TCanBackend>> backends, QObject* parent)
    : QObject(parent), Backends(std::move(backends))
{
}

TCanDriver::~TCanDriver()
{
    // The backends go with the driver, so the device must not outlive it.
    if (Device) {
        Device->disconnect(this);
        Device->Close();
    }
}

void TCanDriver::OfferVirtualBuses(bool offer)
{
    for (const auto& backend : Backends)
        backend->OfferVirtualBuses(offer);
}

bool TCanDriver::DeviceCount(int& count)
{
    QVector<TAdapterInfo> devices;
    if (!DeviceInfoList(devices))
        return false;
    count = int(devices.size());
    return true;
}

bool TCanDriver::SerialNumber(int index, QString& serial)
{
    QVector<TAdapterInfo> devices;
    if (!DeviceInfoList(devices) || index < 0 || index >= devices.size())
        return false;
    serial = devices[index].SerialNumber;
    return true;
}

bool TCanDriver::DeviceInfoList(QVector<TAdapterInfo>& devices)
{
    devices.clear();
    for (const auto& backend : Backends)
        if (!backend->ListDevices(devices))
            return false;
    return true;
}

int TCanDriver::DriverOpen()
{
    ReleaseDevice();
    emit CanStatusEvent(0, Pack(Loaded, Ok));

    std::unique_ptr<TCanDevice> device;
    if (BitRateKbit(CanSpeed) == 0)
        emit Diagnostic(QStringLiteral("Ungültiger Bitraten-Index %1").arg(CanSpeed));
    else if (!(device = CreateDevice(DeviceSnr)))
        emit Diagnostic(QStringLiteral("Kein Adapter mit der Seriennummer \"%1\" vorhanden").arg(DeviceSnr));
    return OpenDevice(std::move(device));
}

int TCanDriver::ReplayOpen(std::unique_ptr<TCanDevice> replay)
{
    ReleaseDevice();
    emit CanStatusEvent(0, Pack(Loaded, Ok));
    return OpenDevice(std::move(replay));
}

int TCanDriver::OpenDevice(std::unique_ptr<TCanDevice> device)
{
    if (device) {
        ForwardSignals(*device);
        if (device->Open(CanSpeed)) {
            Device = std::move(device);
            emit CanStatusEvent(0, Pack(DeviceOpen, Ok));
            return 0;
        }
        Discard(std::move(device));
    }
    emit CanStatusEvent(0, Pack(PortNotOpened, Ok));
    return -1;
}

void TCanDriver::CanSetMode(int, int mode, int)
{
    if (!Device)
        return;
    switch (mode) {
    case CanMode::Start: Device->Start(false); break;
    case CanMode::ListenOnlyStart: Device->Start(true); break;
    case CanMode::Reset: Device->Reset(); break;
    default: break;
    }
}

void TCanDriver::CanDeviceClose(int)
{
    if (!Device)
        return;
    ReleaseDevice();
    emit CanStatusEvent(0, Pack(Loaded, Ok));
}

void TCanDriver::DriverClose()
{
    ReleaseDevice();
    emit CanStatusEvent(0, Pack(NotLoaded, Ok));
}

TTransmitResult TCanDriver::CanTransmit(int, const TCanMsg* frames, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!IdFitsFormat(frames[i]))
            return TTransmitResult::IdOutOfRange;
        // A handler may close the device while a frame is being sent.
        if (!Device)
            return TTransmitResult::NotConnected;
        if (const TTransmitResult result = Device->Transmit(frames[i]); result != TTransmitResult::Taken)
            return result;
    }
    return TTransmitResult::Taken;
}

std::unique_ptr<TCanDevice> TCanDriver::CreateDevice(const QString& serialNumber)
{
    for (const auto& backend : Backends)
        if (auto device = backend->CreateDevice(serialNumber))
            return device;
    return nullptr;
}

void TCanDriver::ForwardSignals(TCanDevice& device)
{
    connect(&device, &TCanDevice::FramesReceived, this,
            [this](const TCanMsg* frames, int count) { emit CanRxDEvent(0, frames, count); });
    connect(&device, &TCanDevice::StatusChanged, this,
            [this](uint32_t deviceStatus) { emit CanStatusEvent(0, deviceStatus); });
    connect(&device, &TCanDevice::Diagnostic, this, &TCanDriver::Diagnostic);
}

void TCanDriver::ReleaseDevice()
{
    if (Device)
        Discard(std::move(Device));
}

// Closes a device and lets it go. It may be in the middle of emitting the signal
// that led here, so it is deleted only once control is back in the event loop. What it
// says while closing (a replay's counts) still reaches the log; frames and status do not.
void TCanDriver::Discard(std::unique_ptr<TCanDevice> device)
{
    disconnect(device.get(), &TCanDevice::FramesReceived, this, nullptr);
    disconnect(device.get(), &TCanDevice::StatusChanged, this, nullptr);
    device->Close();
    device->disconnect(this);
    device.release()->deleteLater();
}
