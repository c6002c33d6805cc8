#pragma once

#include "core/CanMessage.h"
#include "core/ChunkedArray.h"

#include <cstddef>
#include <cstring>

// Id, Time, Flags, Dlc and Data packed without padding.
struct TPackedFrame {
    uint8_t Bytes[18];
};

// Every frame of a trace, in arrival order, in chunks that never move. A trace needs no
// interval statistics, so a stored frame takes 18 bytes instead of 28.
class TEntryStore : protected TChunkedArray<TPackedFrame, 16384> {
    using TChunks = TChunkedArray<TPackedFrame, 16384>;

public:
    using TChunks::ChunkEntries;
    using TChunks::Clear;
    using TChunks::Count;

    // False when no memory is left for a new chunk; the store is then unchanged.
    bool Append(const TCanMessage& message)
    {
        TPackedFrame packed;
        std::memcpy(packed.Bytes, &message.Id, 4);
        std::memcpy(packed.Bytes + 4, &message.Time, 4);
        packed.Bytes[8] = message.Flags;
        packed.Bytes[9] = message.Dlc;
        std::memcpy(packed.Bytes + 10, message.Data, 8);
        return TChunks::Append(packed);
    }

    TCanMessage operator[](size_t index) const
    {
        const uint8_t* stored = TChunks::operator[](index).Bytes;
        TCanMessage message;
        std::memcpy(&message.Id, stored, 4);
        std::memcpy(&message.Time, stored + 4, 4);
        message.Flags = stored[8];
        message.Dlc = stored[9];
        std::memcpy(message.Data, stored + 10, 8);
        return message;
    }
};
