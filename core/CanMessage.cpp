/*
 * Copies a driver frame into the program's record, translating the driver's flag bits into the
 * record's own.
 */
#include "core/CanMessage.h"

#include <algorithm>
#include <cstring>

void BuildCanMessage(const TCanMsg& frame, TCanMessage& msg)
{
    msg.Id = frame.Id;
    msg.Time = frame.TimeSec * 1000u + frame.TimeUSec / 1000u;
    msg.TimeUs = FrameTimeUs(frame);
    msg.Flags = ((frame.Flags & DriverFlags::Extended) ? ExtendedFlag : 0)
              | ((frame.Flags & DriverFlags::Remote) ? RemoteFlag : 0)
              | ((frame.Flags & DriverFlags::Error) ? ErrorFlag : 0);
    msg.Dlc = static_cast<uint8_t>(frame.Flags & DriverFlags::LengthMask);
    // The length may say up to 15, but both arrays hold 8 bytes: 12 copies 8, 3 copies 3 and
    // zeroes 5.
    const size_t copied = std::min<size_t>(msg.Dlc, 8);
    std::memcpy(msg.Data, frame.Data, copied);
    std::memset(msg.Data + copied, 0, 8 - copied);
    msg.IntervalCount = 0;
    msg.IntervalSum = 0;
}
