#pragma once

#include "core/CanMessage.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

// Every frame of a trace, in arrival order. Records live by value in fixed-size chunks,
// so growing never moves what is stored and costs one allocation per chunk. A trace
// needs no interval statistics, so a stored frame takes 18 bytes instead of 28.
class TEntryStore {
    // Id, Time, Flags, Dlc and Data packed without padding.
    struct TStoredFrame {
        uint8_t Bytes[18];
    };

public:
    static constexpr size_t ChunkEntries = 16384;

    TEntryStore() = default;
    TEntryStore(const TEntryStore&) = delete;
    TEntryStore& operator=(const TEntryStore&) = delete;
    virtual ~TEntryStore() = default;

    // False when no memory is left for a new chunk; the store is then unchanged.
    bool Append(const TCanMessage& message)
    {
        if (Size == Chunks.size() * ChunkEntries && !AddChunk())
            return false;
        uint8_t* stored = Chunks[Size / ChunkEntries][Size % ChunkEntries].Bytes;
        std::memcpy(stored, &message.Id, 4);
        std::memcpy(stored + 4, &message.Time, 4);
        stored[8] = message.Flags;
        stored[9] = message.Dlc;
        std::memcpy(stored + 10, message.Data, 8);
        ++Size;
        return true;
    }

    size_t Count() const { return Size; }
    TCanMessage operator[](size_t index) const
    {
        const uint8_t* stored = Chunks[index / ChunkEntries][index % ChunkEntries].Bytes;
        TCanMessage message;
        std::memcpy(&message.Id, stored, 4);
        std::memcpy(&message.Time, stored + 4, 4);
        message.Flags = stored[8];
        message.Dlc = stored[9];
        std::memcpy(message.Data, stored + 10, 8);
        return message;
    }
    // Gives every chunk back.
    void Clear();

protected:
    using TChunk = std::unique_ptr<TStoredFrame[]>;
    virtual TChunk AllocateChunk();

private:
    bool AddChunk();

    std::vector<TChunk> Chunks;
    size_t Size = 0;
};
