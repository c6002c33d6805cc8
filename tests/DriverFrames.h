#pragma once

#include "core/CanMessage.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

// A driver frame with the given identifier, flags (length, remote, extended) and data.
inline TCanMsg Frame(uint32_t id, uint32_t flags, std::initializer_list<uint8_t> data = {})
{
    TCanMsg frame;
    frame.Id = id;
    frame.Flags = flags;
    std::copy(data.begin(), data.end(), frame.Data);
    return frame;
}

// The same with its time stamp.
inline TCanMsg Frame(uint32_t id, uint32_t flags, std::initializer_list<uint8_t> data, uint32_t sec, uint32_t usec = 0)
{
    TCanMsg frame = Frame(id, flags, data);
    frame.TimeSec = sec;
    frame.TimeUSec = usec;
    return frame;
}

inline void ExpectSameFrame(const TCanMsg& a, const TCanMsg& b)
{
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_EQ(a.Flags, b.Flags);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.Data), 8), std::string(reinterpret_cast<const char*>(b.Data), 8));
    EXPECT_EQ(a.TimeSec, b.TimeSec);
    EXPECT_EQ(a.TimeUSec, b.TimeUSec);
}
