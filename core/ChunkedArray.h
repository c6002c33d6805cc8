#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

// Records by value in fixed-size chunks: appending never moves what is stored and costs
// one allocation per chunk, so storage that grows without bound stays cheap per record.
template <class TRecord, size_t ChunkLength>
class TChunkedArray {
public:
    static constexpr size_t ChunkEntries = ChunkLength;

    TChunkedArray() = default;
    TChunkedArray(const TChunkedArray&) = delete;
    TChunkedArray& operator=(const TChunkedArray&) = delete;
    virtual ~TChunkedArray() = default;

    // False when no memory is left for a new chunk; the array is then unchanged.
    bool Append(const TRecord& record)
    {
        if (Size == Chunks.size() * ChunkLength && !AddChunk())
            return false;
        Chunks[Size / ChunkLength][Size % ChunkLength] = record;
        ++Size;
        return true;
    }

    size_t Count() const { return Size; }
    const TRecord& operator[](size_t index) const { return Chunks[index / ChunkLength][index % ChunkLength]; }

    // Gives every chunk back.
    void Clear()
    {
        Chunks.clear();
        Chunks.shrink_to_fit();
        Size = 0;
    }

protected:
    using TChunk = std::unique_ptr<TRecord[]>;
    virtual TChunk AllocateChunk() { return std::make_unique_for_overwrite<TRecord[]>(ChunkLength); }

private:
    bool AddChunk()
    {
        try {
            Chunks.push_back(AllocateChunk());
        } catch (const std::bad_alloc&) {
            return false;   // a failed push_back frees the new chunk again
        }
        return true;
    }

    std::vector<TChunk> Chunks;
    size_t Size = 0;
};
