#pragma once

#include <QString>
#include <cstdint>

constexpr int BitRateCount = 9;

// Ten characters each; an index outside the table gives "Unbekannt".
QString BitRateText(int32_t baudIdx);
QString DriverStatusText(uint8_t driverStatus);
QString ControllerStatusText(uint8_t controllerStatus);
// The controller's state in words for the log: "fehleraktiv", "Fehler passiv", "Bus-Off", ...
QString ControllerStateName(uint8_t controllerStatus);
