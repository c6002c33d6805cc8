#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

// The driver's frame as adapters deliver and take it.
namespace DriverFlags {
constexpr uint32_t LengthMask = 0x0F;
constexpr uint32_t Remote = 0x40;
constexpr uint32_t Extended = 0x80;
// An error frame: Id holds the error classes, Data their details (core/ErrorFrame).
constexpr uint32_t Error = 0x100;
}

struct TCanMsg {
    uint32_t Id = 0;
    uint32_t Flags = 0;   // length in the low nibble, DriverFlags::Remote, Extended, Error
    uint8_t Data[8] = {};
    uint32_t TimeSec = 0;    // since 1970 (UTC): devices date their frames (TCanDevice)
    uint32_t TimeUSec = 0;
};

// The latest time a driver frame can carry: its seconds have 32 bits.
constexpr int64_t MaxFrameTimeUs = (int64_t(UINT32_MAX) + 1) * 1'000'000 - 1;

inline int64_t FrameTimeUs(const TCanMsg& frame)
{
    return int64_t(frame.TimeSec) * 1'000'000 + frame.TimeUSec;
}

// `us` from 0 to MaxFrameTimeUs.
inline void SetFrameTime(TCanMsg& frame, int64_t us)
{
    frame.TimeSec = uint32_t(us / 1'000'000);
    frame.TimeUSec = uint32_t(us % 1'000'000);
}

// The largest identifier of each frame format: 11 and 29 bits.
constexpr uint32_t MaxStandardId = 0x7FF;
constexpr uint32_t MaxExtendedId = 0x1FFFFFFF;

inline bool IdFitsFormat(const TCanMsg& frame)
{
    return frame.Id <= (frame.Flags & DriverFlags::Extended ? MaxExtendedId : MaxStandardId);
}

// What became of a frame handed to the adapter: only a frame taken goes onto the bus.
enum class TTransmitResult {
    Taken,
    NotConnected,   // no adapter open, or not started
    ListenOnly,
    BufferFull,
    IdOutOfRange,   // the identifier does not fit the frame's format
};

constexpr uint8_t ExtendedFlag = 0x10;
constexpr uint8_t RemoteFlag = 0x20;
constexpr uint8_t ErrorFlag = 0x40;   // an error frame, never data: Id holds the error classes

// The program's record of one received frame.
struct TCanMessage {
    uint32_t Id = 0;
    uint32_t Time = 0;      // milliseconds, wraps after about 49.7 days of driver time
    uint8_t Flags = 0;      // ExtendedFlag, RemoteFlag, ErrorFlag
    uint8_t Dlc = 0;        // as delivered (0..15); never more than 8 data bytes are copied
    uint8_t Data[8] = {};
    uint32_t IntervalCount = 0;
    uint32_t IntervalSum = 0;
    // The whole driver time in microseconds, of which Time keeps the milliseconds' low
    // 32 bits: what a saved trace writes.
    int64_t TimeUs = 0;
};

// The mean time between an identifier's frames in milliseconds; none before its second frame.
inline std::optional<uint32_t> MeanInterval(const TCanMessage& msg)
{
    if (msg.IntervalCount == 0)
        return std::nullopt;
    return msg.IntervalSum / msg.IntervalCount;
}

// The data bytes a frame shows: none for a remote frame, which only asks for them.
inline int DataBytesShown(const TCanMessage& msg)
{
    return msg.Flags & RemoteFlag ? 0 : std::min<int>(msg.Dlc, 8);
}

// Fills `msg` from a driver frame; every field is written, so a reused buffer needs no clearing.
void BuildCanMessage(const TCanMsg& frame, TCanMessage& msg);
