#include "bus/BusLoad.h"

#include <algorithm>

namespace {

constexpr int SecondMs = 1000;

// A frame's bits from start of frame to the end of the CRC, most significant first. The
// CRC and the stuff bits are counted a byte at a time through tables: bit by bit, random
// data costs a mispredicted branch every few bits, at every frame of a full bus.
class TBitStream {
public:
    void Append(uint32_t value, int width)
    {
        Bits = Bits << width | value;
        Count += width;
    }
    // The CRC-15 of what was appended, appended.
    void AppendCrc();
    // Stuff bits a sender inserts: a complementary bit after five equal bits, which starts
    // the next run.
    int StuffBits() const;

private:
    uint8_t Byte(int index) const { return uint8_t(Bits >> (Count - 8 * (index + 1))); }
    int Bit(int index) const { return int(Bits >> (Count - 1 - index)) & 1; }

    __extension__ typedef unsigned __int128 TWord;   // a frame's 118 bits at most
    TWord Bits = 0;
    int Count = 0;
};

// CRC-15 (0x4599) in a 16-bit register, its top 15 bits: one table step per byte.
struct TCrcTable {
    uint16_t Next[256] = {};
    constexpr TCrcTable()
    {
        for (int byte = 0; byte < 256; ++byte) {
            uint16_t reg = uint16_t(byte << 8);
            for (int bit = 0; bit < 8; ++bit)
                reg = uint16_t(reg & 0x8000 ? (reg << 1) ^ (0x4599 << 1) : reg << 1);
            Next[byte] = reg;
        }
    }
};
constexpr TCrcTable CrcTable;

uint16_t CrcBit(uint16_t reg, int bit)
{
    return uint16_t(((reg >> 15) ^ bit) & 1 ? (reg << 1) ^ (0x4599 << 1) : reg << 1);
}

void TBitStream::AppendCrc()
{
    uint16_t reg = 0;
    const int whole = Count / 8;
    for (int i = 0; i < whole; ++i)
        reg = uint16_t((reg << 8) ^ CrcTable.Next[(reg >> 8) ^ Byte(i)]);
    for (int i = whole * 8; i < Count; ++i)
        reg = CrcBit(reg, Bit(i));
    Append(reg >> 1, 15);
}

// The stuffing state between bits: the last bit sent and how many equal bits end with it
// (1 to 4; a fifth brings a stuff bit, which starts a run of its own). State 10: no bit yet.
constexpr int StartState = 10;

struct TStuffStep {
    uint8_t State;
    uint8_t Stuffed;
};

constexpr TStuffStep StuffBit(int state, int bit)
{
    const int last = state / 5;
    const int run = state == StartState || bit != last ? 1 : state % 5 + 2;
    if (run == 5)
        return {uint8_t((bit ^ 1) * 5), 1};
    return {uint8_t(bit * 5 + run - 1), 0};
}

struct TStuffTable {
    TStuffStep Next[11][256] = {};
    constexpr TStuffTable()
    {
        for (int state = 0; state < 11; ++state)
            for (int byte = 0; byte < 256; ++byte) {
                TStuffStep step{uint8_t(state), 0};
                for (int bit = 7; bit >= 0; --bit) {
                    const TStuffStep one = StuffBit(step.State, (byte >> bit) & 1);
                    step = {one.State, uint8_t(step.Stuffed + one.Stuffed)};
                }
                Next[state][byte] = step;
            }
    }
};
constexpr TStuffTable StuffTable;

int TBitStream::StuffBits() const
{
    int state = StartState;
    int stuffed = 0;
    const int whole = Count / 8;
    for (int i = 0; i < whole; ++i) {
        const TStuffStep step = StuffTable.Next[state][Byte(i)];
        state = step.State;
        stuffed += step.Stuffed;
    }
    for (int i = whole * 8; i < Count; ++i) {
        const TStuffStep step = StuffBit(state, Bit(i));
        state = step.State;
        stuffed += step.Stuffed;
    }
    return stuffed;
}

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
    TBitStream stream;
    stream.Append(0, 1);   // start of frame
    if (frame.Flags & DriverFlags::Extended) {
        stream.Append(frame.Id >> 18, 11);
        stream.Append(0b11, 2);   // substitute remote request, identifier extension
        stream.Append(frame.Id & 0x3FFFF, 18);
        stream.Append(remote, 1);
        stream.Append(0, 2);      // reserved
    } else {
        stream.Append(frame.Id & 0x7FF, 11);
        stream.Append(remote, 1);
        stream.Append(0, 2);      // identifier extension, reserved
    }
    stream.Append(frame.Flags & DriverFlags::LengthMask, 4);
    const int bytes = DataBytes(frame);
    for (int i = 0; i < bytes; ++i)
        stream.Append(frame.Data[i], 8);
    stream.AppendCrc();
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
