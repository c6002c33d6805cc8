#pragma once

#include "core/CanMessage.h"

#include <cstddef>
#include <memory>
#include <vector>

// Every frame of a trace, in arrival order. Records live by value in fixed-size chunks,
// so growing never moves what is stored and costs one allocation per chunk.
class TEntryStore {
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
        Chunks[Size / ChunkEntries][Size % ChunkEntries] = message;
        ++Size;
        return true;
    }

    size_t Count() const { return Size; }
    const TCanMessage& operator[](size_t index) const { return Chunks[index / ChunkEntries][index % ChunkEntries]; }
    // Gives every chunk back.
    void Clear();

protected:
    using TChunk = std::unique_ptr<TCanMessage[]>;
    virtual TChunk AllocateChunk();

private:
    bool AddChunk();

    std::vector<TChunk> Chunks;
    size_t Size = 0;
};
