#pragma once

#include "core/CanMessage.h"

#include <algorithm>
#include <initializer_list>

// A driver frame with the given identifier, flags (length, remote, extended) and data.
inline TCanMsg Frame(uint32_t id, uint32_t flags, std::initializer_list<uint8_t> data = {})
{
    TCanMsg frame;
    frame.Id = id;
    frame.Flags = flags;
    std::copy(data.begin(), data.end(), frame.Data);
    return frame;
}
