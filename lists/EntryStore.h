#pragma once

#include "core/CanMessage.h"
#include "core/ChunkedArray.h"

#include <cstddef>
#include <cstring>

// Id, Time, Flags with Dlc (Flags use only the high nibble), Data, then the rest of the
// whole time in 24 bits: the milliseconds above Time's 32 bits (10 bits, up to 2109) and
// the microseconds within the millisecond (10 bits).
struct TPackedFrame {
    uint8_t Bytes[20];
};

// Every frame of a trace, in arrival order, in chunks that never move. A trace needs no
// interval statistics, so a stored frame takes 20 bytes instead of 40.
class TEntryStore : protected TChunkedArray<TPackedFrame, 16384> {
    using TChunks = TChunkedArray<TPackedFrame, 16384>;

public:
    using TChunks::ChunkEntries;
    using TChunks::Clear;
    using TChunks::Count;

    // False when no memory is left for a new chunk; the store is then unchanged.
    // The whole time is that of a built record (Time its low milliseconds); a record
    // without one keeps its Time.
    bool Append(const TCanMessage& message)
    {
        TPackedFrame packed;
        std::memcpy(packed.Bytes, &message.Id, 4);
        std::memcpy(packed.Bytes + 4, &message.Time, 4);
        packed.Bytes[8] = uint8_t((message.Flags & 0xF0) | (message.Dlc & 0x0F));
        std::memcpy(packed.Bytes + 9, message.Data, 8);
        const uint32_t rest = uint32_t(uint64_t(message.TimeUs / 1000) >> 32 & 0x3FF) << 10 | uint32_t(message.TimeUs % 1000 & 0x3FF);
        packed.Bytes[17] = uint8_t(rest);
        packed.Bytes[18] = uint8_t(rest >> 8);
        packed.Bytes[19] = uint8_t(rest >> 16);
        return TChunks::Append(packed);
    }

    TCanMessage operator[](size_t index) const
    {
        const uint8_t* stored = TChunks::operator[](index).Bytes;
        TCanMessage message;
        std::memcpy(&message.Id, stored, 4);
        std::memcpy(&message.Time, stored + 4, 4);
        message.Flags = stored[8] & 0xF0;
        message.Dlc = stored[8] & 0x0F;
        std::memcpy(message.Data, stored + 9, 8);
        const uint32_t rest = stored[17] | uint32_t(stored[18]) << 8 | uint32_t(stored[19]) << 16;
        message.TimeUs = int64_t(uint64_t(rest >> 10) << 32 | message.Time) * 1000 + (rest & 0x3FF);
        return message;
    }
};
