#pragma once

#include "core/CanMessage.h"
#include "traces/TextTraceReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// One line of a can-utils "candump -l" log:
//   (1436509052.249713) can0 044#2A366C2BBA
// time in seconds with six decimals, interface, then the frame: three hexadecimal
// identifier digits for a standard frame, eight for an extended one (an eight-digit
// identifier with bit 29, CAN_ERR_FLAG, set is an error frame: its classes below that bit,
// its details as eight data bytes; read and written with DriverFlags::Error), "#", up to eight data bytes in
// hexadecimal (optionally separated by "."), or "R" and an optional length digit for a
// remote frame. A classic frame of eight bytes may carry its raw DLC 9..F after "_".
// CAN FD frames have "##", a flags nibble, then up to 64 data bytes.
namespace Candump {

using TLine = TTextLine;

// Longest line FormatLine writes, line feed included.
constexpr size_t MaxFormattedLine = 80;

// `line` without its line feed (a trailing CR is allowed). `timeUs` is the time stamp in
// microseconds; frame.TimeSec/TimeUSec carry it too (seconds beyond 32 bits are malformed).
TLine ParseLine(std::string_view line, TCanMsg& frame, int64_t& timeUs);

// Writes one line, line feed included, into `out` (room for MaxFormattedLine); returns its
// length. The time is the frame's TimeSec and TimeUSec.
size_t FormatLine(char* out, const TCanMsg& frame, std::string_view interfaceName);

// The interface name Telvarin writes: its logs read like those of a first SocketCAN bus.
constexpr std::string_view InterfaceName = "can0";

} // namespace Candump

// The driver frame of a kept record, with its whole time.
TCanMsg DriverFrame(const TCanMessage& message);
