#include "lists/SendList.h"

#include <algorithm>

uint8_t NextRemoteMark(uint8_t flags)
{
    uint8_t mark = (flags + 1) & SendFlags::RemoteMark;
    if (mark == 1)
        mark = 2;
    return static_cast<uint8_t>((flags & ~SendFlags::RemoteMark) | mark);
}

TCanMsg TransmitFrame(const TSendRow& row, bool extendedIds)
{
    const uint8_t length = std::min<uint8_t>(row.Dlc, 8);
    TCanMsg frame;
    frame.Id = row.Id;
    frame.Flags = length;
    if (row.Flags & SendFlags::RemoteFrame)
        frame.Flags |= DriverFlags::Remote;
    if (extendedIds)
        frame.Flags |= DriverFlags::Extended;
    std::copy_n(row.Data, length, frame.Data);
    return frame;
}

void AutoSendTick(std::vector<TSendRow>& rows, const std::function<void(std::size_t)>& send)
{
    const std::size_t count = rows.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!(rows[i].Flags & SendFlags::Auto))
            continue;
        if (rows[i].Countdown == 0) {
            send(i);
            rows[i].Countdown = rows[i].Interval;
        }
        if (rows[i].Countdown > 0)
            --rows[i].Countdown;
    }
}
