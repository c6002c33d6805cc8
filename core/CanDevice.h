#pragma once

#include "core/CanMessage.h"

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>

// The room for frames on their way to the window. A device that reads no faster than the
// windows take (a recording opened at once) asks here rather than lose what does not fit.
class TReceptionRoom {
public:
    // Frames that fit now. When fewer than `wanted`, the device's RoomFreed follows once
    // `wanted` fit.
    virtual size_t Free(size_t wanted) = 0;

protected:
    ~TReceptionRoom() = default;
};

// Status reported by a device, packed as the driver reports it.
namespace DeviceStatus {
enum Driver : uint8_t {
    NotLoaded = 0, NotInitialised = 1, Loaded = 2, PortNotOpened = 3,
    Initialising = 4, DeviceOpen = 6, CanRunning = 8
};
enum Controller : uint8_t { Ok = 0, Error = 1, ErrorWarning = 2, ErrorPassive = 3, BusOff = 4, Unknown = 5 };
constexpr uint32_t Pack(uint8_t driver, uint8_t controller) { return driver | (uint32_t(controller) << 8); }
}

// kbit/s of bit-rate index 0..8 (10, 20, 50, 100, 125, 250, 500, 800, 1000); 0 outside the table.
int BitRateKbit(int speedIndex);

// Controller modes of CanSetMode.
namespace CanMode {
constexpr int Start = 1;
constexpr int Reset = 3;
constexpr int ListenOnlyStart = 4;
constexpr int ClearAll = 0x0FFF;
constexpr int ClearQueues = 0x000A;
}

// One opened adapter. The driver moves it onto its reading thread, where it lives and
// emits from opening to closing; the frame array of FramesReceived is valid only during the
// emission. Received frames are dated since 1970 (UTC): by the adapter where it stamps with
// the wall clock, else by the wall clock at connecting plus the monotonic time since; a
// replay keeps the recording's times.
class TCanDevice : public QObject {
    Q_OBJECT
public:
    // Where the device's frames wait for the window; set by the driver before the device opens.
    void SetRoom(TReceptionRoom* room) { Room = room; }
    // On the device's thread, once the room a device asked for (TReceptionRoom::Free) is there.
    virtual void RoomFreed() {}

    // speedIndex 0..8: 10, 20, 50, 100, 125, 250, 500, 800, 1000 kbit/s.
    virtual bool Open(int speedIndex) = 0;
    virtual void Start(bool listenOnly) = 0;
    virtual void Reset() = 0;               // clears receive and transmit queues
    // Taken, or why not: not started, listen-only, a full transmit buffer.
    virtual TTransmitResult Transmit(const TCanMsg& frame) = 0;
    virtual void Close() = 0;               // no signal is emitted after Close returns
    // Only the simulator makes an error frame on request; false where it cannot now.
    virtual bool SimulateErrorFrame() { return false; }
    virtual bool SimulatesErrorFrames() const { return false; }

signals:
    void FramesReceived(const TCanMsg* frames, int count);
    void StatusChanged(uint32_t deviceStatus);
    void Diagnostic(const QString& line);   // for the log window

protected:
    void MarkStarted(bool listenOnly);
    TReceptionRoom* Room = nullptr;
    void MarkStopped() { Started = false; }
    // Taken when a frame may go onto the bus (started, and not listen-only); else why not.
    TTransmitResult TransmitState() const;

    bool Started = false;

private:
    bool ListenOnly = false;
};

// Sees every received frame on the reading side, before the window's thread does (the live
// recording). The driver moves it onto its reading thread while it is set, and calls it there.
class TReceptionTap : public QObject {
public:
    virtual void Received(const TCanMsg* frames, int count) = 0;
};
