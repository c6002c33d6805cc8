/*
 * Stores samples in a queue of chunks, appending at the back and dropping whole chunks at the
 * front. Searches first find the chunk, then the place in it. Callers' indices start at the oldest
 * kept sample, while chunks number theirs from the store's beginning; adding or subtracting
 * Dropped converts between the two.
 */
#include "instruments/graphs/GraphSamples.h"

#include <algorithm>
#include <new>

namespace {

void Widen(TKeyRange& range, int32_t key)
{
    range.Min = std::min(range.Min, key);
    range.Max = std::max(range.Max, key);
}

void Widen(TKeyRange& range, const TKeyRange& other)
{
    range.Min = std::min(range.Min, other.Min);
    range.Max = std::max(range.Max, other.Max);
}

// Minimum and maximum start at the opposite extremes, so the first key widened in sets both.
constexpr TKeyRange EmptyRange{INT32_MAX, INT32_MIN};

} // namespace

bool TGraphSamples::Append(int64_t timeUs, int32_t key)
{
    // Keeps times ascending, which the binary searches rely on, and the offset from the chunk's
    // start from going negative.
    timeUs = std::max(timeUs, LastUs);
    TChunk* chunk = Chunks.empty() ? nullptr : Chunks.back().get();
    if (!chunk || chunk->Length == ChunkLength || uint64_t(timeUs - chunk->BaseUs) > UINT32_MAX) {
        chunk = new (std::nothrow) TChunk;
        if (!chunk)
            return false;
        chunk->BaseUs = timeUs;
        chunk->First = Total;
        chunk->Length = 0;
        chunk->All = EmptyRange;
        try {
            Chunks.emplace_back(chunk);
        } catch (const std::bad_alloc&) {
            // The queue has not taken ownership when it fails to grow, so the chunk must be freed
            // here.
            delete chunk;
            return false;
        }
    }
    const int i = chunk->Length++;
    chunk->Offsets[i] = uint32_t(timeUs - chunk->BaseUs);
    chunk->Keys[i] = key;
    // Blocks start out as 0 to 0, so the first key must replace that: merely widening with 500
    // would leave a minimum of 0.
    if (i % BlockLength == 0)
        chunk->Blocks[i / BlockLength] = {key, key};
    else
        Widen(chunk->Blocks[i / BlockLength], key);
    Widen(chunk->All, key);
    LastUs = timeUs;
    ++Total;
    return true;
}

size_t TGraphSamples::ChunkOf(int64_t total) const
{
    // Chunks are full but where a time span ended them, so the guess is nearly always right.
    size_t guess = size_t((total - Dropped) / ChunkLength);
    if (guess < Chunks.size() && Chunks[guess]->First <= total && total < Chunks[guess]->First + Chunks[guess]->Length)
        return guess;
    // Finds the first chunk that starts after the sample; the one before it holds the sample. This
    // needs the index of a kept sample.
    const auto next = std::partition_point(Chunks.begin(), Chunks.end(),
                                           [total](const auto& chunk) { return chunk->First <= total; });
    return size_t(next - Chunks.begin()) - 1;
}

TGraphSample TGraphSamples::At(int64_t index) const
{
    const TChunk& chunk = *Chunks[ChunkOf(index + Dropped)];
    const int i = int(index + Dropped - chunk.First);
    return {chunk.BaseUs + chunk.Offsets[i], chunk.Keys[i]};
}

int64_t TGraphSamples::FirstAtOrAfter(int64_t timeUs) const
{
    const auto chunk = std::partition_point(Chunks.begin(), Chunks.end(), [timeUs](const auto& c) {
        // A chunk gets its first sample as soon as it is made, so there is a last offset to read.
        return c->BaseUs + int64_t(c->Offsets[c->Length - 1]) < timeUs;
    });
    if (chunk == Chunks.end())
        return Count();
    const TChunk& c = **chunk;
    // The time may lie in the gap before this chunk, where the unsigned offset below would wrap
    // around.
    if (timeUs <= c.BaseUs)
        return c.First - Dropped;
    const uint32_t offset = uint32_t(timeUs - c.BaseUs);
    const uint32_t* at = std::lower_bound(c.Offsets, c.Offsets + c.Length, offset);
    return c.First + (at - c.Offsets) - Dropped;
}

TKeyRange TGraphSamples::ChunkRange(const TChunk& chunk, int begin, int end)
{
    if (begin == 0 && end == chunk.Length)
        return chunk.All;
    TKeyRange range = EmptyRange;
    // For 10 to 200 the whole blocks are 1 and 2; keys 10 to 63 and 192 to 199 are read singly.
    const int firstWhole = (begin + BlockLength - 1) / BlockLength;
    const int endWhole = end / BlockLength;
    if (firstWhole >= endWhole) {
        for (int i = begin; i < end; ++i)
            Widen(range, chunk.Keys[i]);
        return range;
    }
    for (int i = begin; i < firstWhole * BlockLength; ++i)
        Widen(range, chunk.Keys[i]);
    for (int b = firstWhole; b < endWhole; ++b)
        Widen(range, chunk.Blocks[b]);
    for (int i = endWhole * BlockLength; i < end; ++i)
        Widen(range, chunk.Keys[i]);
    return range;
}

TKeyRange TGraphSamples::Range(int64_t begin, int64_t end) const
{
    begin += Dropped;
    end += Dropped;
    TKeyRange range = EmptyRange;
    for (size_t c = ChunkOf(begin); c < Chunks.size(); ++c) {
        const TChunk& chunk = *Chunks[c];
        if (chunk.First >= end)
            break;
        const int from = int(std::max<int64_t>(begin - chunk.First, 0));
        const int to = int(std::min<int64_t>(end - chunk.First, chunk.Length));
        Widen(range, ChunkRange(chunk, from, to));
    }
    return range;
}

int64_t TGraphSamples::DropOldestChunk()
{
    if (Chunks.empty())
        return 0;
    const int64_t length = Chunks.front()->Length;
    Chunks.pop_front();
    // Total and the other chunks' numbering stay as they are; only the callers' indices shift down
    // by this length.
    Dropped += length;
    return length;
}

void TGraphSamples::Clear()
{
    Chunks.clear();
    Chunks.shrink_to_fit();
    // Empties the count while numbering runs on, so the next chunk's First still fits.
    Dropped = Total;
    LastUs = INT64_MIN;
}
