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

namespace {

// `steps` single ticks at once: true when the row fell due within them; its countdown
// ends where those ticks would have left it.
bool CountDown(TSendRow& row, uint32_t steps)
{
    if (steps <= row.Countdown) {
        row.Countdown -= steps;
        return false;
    }
    // Due on tick Countdown + 1; then Interval - 1 (or 0) and a full period per send.
    const uint64_t period = std::max<uint32_t>(row.Interval, 1);
    const uint64_t after = uint64_t(steps) - row.Countdown - 1;
    row.Countdown = uint32_t(period - 1 - after % period);
    return true;
}

} // namespace

void AutoSendTick(std::vector<TSendRow>& rows, const std::function<void(std::size_t)>& send, uint32_t steps)
{
    if (steps == 0)
        return;
    const std::size_t count = rows.size();
    for (std::size_t i = 0; i < count; ++i)
        if ((rows[i].Flags & SendFlags::Auto) && CountDown(rows[i], steps))
            send(i);
}
