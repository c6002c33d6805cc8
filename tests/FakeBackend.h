#pragma once

#include "bus/CanDriver.h"
#include "core/ThreadCall.h"

#include <QPointer>
#include <QVector>
#include <atomic>
#include <mutex>
#include <vector>

// The frames a device took. It is told on the reading thread, maybe while the test reads.
class TTakenFrames {
public:
    void push_back(const TCanMsg& frame)
    {
        const std::lock_guard lock(Mutex);
        Frames.push_back(frame);
    }
    qsizetype size() const
    {
        const std::lock_guard lock(Mutex);
        return Frames.size();
    }
    bool isEmpty() const { return size() == 0; }
    TCanMsg operator[](qsizetype index) const
    {
        const std::lock_guard lock(Mutex);
        return Frames.at(index);
    }
    operator QVector<TCanMsg>() const
    {
        const std::lock_guard lock(Mutex);
        return Frames;
    }
    // For reading once nothing more is sent.
    QVector<TCanMsg>::const_iterator begin() const
    {
        const std::lock_guard lock(Mutex);
        return Frames.cbegin();
    }
    QVector<TCanMsg>::const_iterator end() const
    {
        const std::lock_guard lock(Mutex);
        return Frames.cend();
    }

private:
    mutable std::mutex Mutex;
    QVector<TCanMsg> Frames;
};

// A device that only records what it is told; tests make it report through Receive and
// Report, which emit on the thread it lives on, as an adapter does.
class TFakeDevice : public TCanDevice {
public:
    bool OpenResult = true;
    int Speed = -1;
    bool Started = false;
    bool ListenOnly = false;
    int Resets = 0;
    TTakenFrames Transmitted;
    std::atomic<int> Offered = 0;   // frames handed to Transmit, taken or not
    bool BufferFull = false;        // refuses frames as a full transmit buffer does

    bool Open(int speedIndex) override { Speed = speedIndex; return OpenResult; }
    void Start(bool listenOnly) override
    {
        Started = true;
        ListenOnly = listenOnly;
        emit StatusChanged(DeviceStatus::Pack(DeviceStatus::CanRunning, DeviceStatus::Ok));
    }
    void Reset() override { ++Resets; }
    TTransmitResult Transmit(const TCanMsg& frame) override
    {
        ++Offered;
        if (ListenOnly)
            return TTransmitResult::ListenOnly;
        if (BufferFull)
            return TTransmitResult::BufferFull;
        Transmitted.push_back(frame);
        return TTransmitResult::Taken;
    }
    void Close() override { Started = false; }

    void Receive(const TCanMsg* frames, int count)
    {
        RunOnThreadOf(*this, [&] { emit FramesReceived(frames, count); });
    }
    void Receive(const std::vector<TCanMsg>& frames) { Receive(frames.data(), int(frames.size())); }
    void Report(uint32_t deviceStatus)
    {
        RunOnThreadOf(*this, [&] { emit StatusChanged(deviceStatus); });
    }
};

// Lists a chosen set of adapters; the device of the last open is kept for inspection.
class TFakeBackend : public TCanBackend {
public:
    QVector<TAdapterInfo> Adapters;
    bool ListingFails = false;
    bool OpenFails = false;
    bool VirtualBuses = false;           // as the driver was last told
    QPointer<TFakeDevice> LastDevice;    // owned by the driver while open

    explicit TFakeBackend(QVector<TAdapterInfo> adapters = {}) : Adapters(std::move(adapters)) {}

    bool ListDevices(QVector<TAdapterInfo>& devices) override
    {
        if (ListingFails)
            return false;
        devices += Adapters;
        return true;
    }
    void OfferVirtualBuses(bool offer) override { VirtualBuses = offer; }
    std::unique_ptr<TCanDevice> CreateDevice(const QString& serialNumber) override
    {
        for (const TAdapterInfo& adapter : Adapters) {
            if (adapter.SerialNumber == serialNumber) {
                auto device = std::make_unique<TFakeDevice>();
                device->OpenResult = !OpenFails;
                LastDevice = device.get();
                return device;
            }
        }
        return nullptr;
    }
};
