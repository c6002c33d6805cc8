#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

// One stored reading: its time and its key, a whole number whose order is the order of the
// values it stands for (TSampleCoding turns keys into values).
struct TGraphSample {
    int64_t TimeUs = 0;
    int32_t Key = 0;
};

// The smallest and largest key of a run of samples.
struct TKeyRange {
    int32_t Min = 0;
    int32_t Max = 0;
};

// The readings of one signal, oldest first, in chunks of 4096 that never move: per sample a
// 32-bit key and a 32-bit time in microseconds from its chunk's start, 8 bytes, plus a
// min/max pyramid (per 64 samples and per chunk, 1/8 byte a sample). A chunk ends early
// when its time span would pass 32 bits (71 minutes), so a sparse signal costs at most one
// chunk per 71 minutes. Times never go back: an earlier time is stored as the last one.
// Indices count from the oldest sample kept.
class TGraphSamples {
public:
    static constexpr int ChunkLength = 4096;
    static constexpr int BlockLength = 64;

    // False when no memory is left for a new chunk; nothing is stored then.
    bool Append(int64_t timeUs, int32_t key);
    int64_t Count() const { return Total - Dropped; }
    bool IsEmpty() const { return Count() == 0; }
    TGraphSample At(int64_t index) const;

    // The first sample at `timeUs` or later; Count() when none.
    int64_t FirstAtOrAfter(int64_t timeUs) const;
    // The last sample at `timeUs` or earlier; -1 when none.
    int64_t LastAtOrBefore(int64_t timeUs) const { return FirstAtOrAfter(timeUs + 1) - 1; }
    // Keys of the samples begin .. end - 1 (begin < end), from the pyramid.
    TKeyRange Range(int64_t begin, int64_t end) const;

    // Drops the oldest chunk; answers how many samples went.
    int64_t DropOldestChunk();
    void Clear();
    // The bytes held, for the memory bound.
    size_t Bytes() const { return Chunks.size() * sizeof(TChunk); }

private:
    struct TChunk {
        int64_t BaseUs;
        int64_t First;   // index of its first sample, counted since the store began
        int32_t Length;
        TKeyRange All;
        uint32_t Offsets[ChunkLength];
        int32_t Keys[ChunkLength];
        TKeyRange Blocks[ChunkLength / BlockLength];
    };

    // The chunk holding the sample of index `total` (counted since the store began).
    size_t ChunkOf(int64_t total) const;
    static TKeyRange ChunkRange(const TChunk& chunk, int begin, int end);

    std::deque<std::unique_ptr<TChunk>> Chunks;
    int64_t Total = 0;     // samples appended since the store began
    int64_t Dropped = 0;   // of those, dropped with the oldest chunks
    int64_t LastUs = INT64_MIN;
};
