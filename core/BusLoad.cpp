#include "core/BusLoad.h"

#include <algorithm>

namespace {

constexpr int SecondMs = 1000;

// The bits from start of frame to the end of the CRC, fed in as sent: the CRC-15 of what
// went before the CRC, and the stuff bits a sender inserts after five equal bits (a stuff
// bit starts the next run).
class TStuffCounter {
public:
    // Part of what the CRC covers.
    void Feed(uint32_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            const uint32_t bit = (value >> i) & 1;
            const uint32_t top = (Crc >> 14) & 1;
            Crc = (Crc << 1) & 0x7FFF;
            if (bit != top)
                Crc ^= 0x4599;
            Send(bit);
        }
    }
    void SendCrc()
    {
        for (int i = 14; i >= 0; --i)
            Send((Crc >> i) & 1);
    }
    int StuffBits() const { return Stuffed; }

private:
    void Send(uint32_t bit)
    {
        Run = bit == Last ? Run + 1 : 1;
        Last = bit;
        if (Run == 5) {
            ++Stuffed;
            Last = bit ^ 1;
            Run = 1;
        }
    }

    uint32_t Crc = 0;
    uint32_t Last = 2;   // no bit yet
    int Run = 0;
    int Stuffed = 0;
};

int DataBytes(const TCanMsg& frame)
{
    return frame.Flags & DriverFlags::Remote ? 0 : std::min<int>(int(frame.Flags & DriverFlags::LengthMask), 8);
}

} // namespace

int UnstuffedFrameBits(const TCanMsg& frame)
{
    return (frame.Flags & DriverFlags::Extended ? 67 : 47) + 8 * DataBytes(frame);
}

int CanFrameBits(const TCanMsg& frame)
{
    const uint32_t remote = frame.Flags & DriverFlags::Remote ? 1 : 0;
    TStuffCounter stream;
    stream.Feed(0, 1);   // start of frame
    if (frame.Flags & DriverFlags::Extended) {
        stream.Feed(frame.Id >> 18, 11);
        stream.Feed(0b11, 2);   // substitute remote request, identifier extension
        stream.Feed(frame.Id & 0x3FFFF, 18);
        stream.Feed(remote, 1);
        stream.Feed(0, 2);      // reserved
    } else {
        stream.Feed(frame.Id & 0x7FF, 11);
        stream.Feed(remote, 1);
        stream.Feed(0, 2);      // identifier extension, reserved
    }
    stream.Feed(frame.Flags & DriverFlags::LengthMask, 4);
    const int bytes = DataBytes(frame);
    for (int i = 0; i < bytes; ++i)
        stream.Feed(frame.Data[i], 8);
    stream.SendCrc();
    return UnstuffedFrameBits(frame) + stream.StuffBits();
}

void TBusLoadMeter::Start(int bitRate, int64_t nowMs)
{
    BitRate = bitRate;
    Bits = 0;
    EndMs = nowMs + SecondMs;
    Load = 0;
    Peak = 0;
}

bool TBusLoadMeter::Advance(int64_t nowMs)
{
    if (!Running() || nowMs < EndMs)
        return false;
    // What was counted came before the running second ended; seconds after it that no
    // batch reached carried nothing.
    const double ended = 100.0 * double(Bits) / BitRate;
    Peak = std::max(Peak, ended);
    Load = nowMs < EndMs + SecondMs ? ended : 0.0;
    EndMs += ((nowMs - EndMs) / SecondMs + 1) * SecondMs;
    Bits = 0;
    return true;
}
