#pragma once

#include "core/CanMessage.h"

#include <QString>
#include <cstdint>

// Error frames as SocketCAN reports them: the error classes (CAN_ERR_* of linux/can/error.h)
// in the identifier, their details in eight data bytes. The driver frame carries them with
// DriverFlags::Error; Qt SerialBus gives the same classes as QCanBusFrame::FrameErrors.
namespace ErrorFrames {

constexpr uint32_t ClassMask = 0x1FFFFFFF;
constexpr int DataLength = 8;

// "Fehlerrahmen: " and the German names of what the frame reports, e.g.
// "Fehlerrahmen: Stopffehler" or "Fehlerrahmen: Bus-Off".
QString Text(uint32_t classes, const uint8_t (&data)[8]);

// The controller status (DeviceStatus::Controller) after such a frame: the state it names,
// else "Error" for a fault seen while the controller was fine.
uint8_t ControllerStatusAfter(uint32_t classes, const uint8_t (&data)[8], uint8_t current);

// The driver frame of an error; the time is left at zero.
TCanMsg Frame(uint32_t classes, const uint8_t (&data)[8]);

} // namespace ErrorFrames
