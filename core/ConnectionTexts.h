#pragma once

#include <QString>
#include <cstdint>

constexpr int BitRateCount = 9;

// Ten characters each; an index outside the table gives "Unbekannt".
QString BitRateText(int32_t baudIdx);
QString DriverStatusText(uint8_t driverStatus);
QString ControllerStatusText(uint8_t controllerStatus);
