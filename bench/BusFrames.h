#pragma once

#include "core/CanMessage.h"

#include <cstdint>

// Traffic as a busy vehicle bus has it: mostly standard frames of eight bytes, some
// shorter, some extended, a remote frame now and then; 48 µs apart (21,000 frames per second).
inline TCanMsg BusFrame(int64_t i)
{
    TCanMsg frame;
    const uint32_t kind = uint32_t(i % 16);
    frame.Id = kind == 15 ? 0x18FEF100 + uint32_t(i % 7) : 0x100 + uint32_t(i % 40) * 8;
    frame.Flags = kind == 15 ? DriverFlags::Extended | 8 : kind == 14 ? DriverFlags::Remote | 2 : kind % 3 == 0 ? 4 : 8;
    for (int b = 0; b < 8; ++b)
        frame.Data[b] = uint8_t(i * 31 + b * 7);
    const int64_t us = 1'700'000'000'000'000 + i * 48;
    frame.TimeSec = uint32_t(us / 1'000'000);
    frame.TimeUSec = uint32_t(us % 1'000'000);
    return frame;
}
