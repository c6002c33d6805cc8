#pragma once

#include "core/ChunkedArray.h"

#include <cstdint>

// One recorded reading of the oscillogram: the reading times the store's scale, and the
// frame's time stamp.
struct TSample {
    int32_t Value;
    uint32_t Time;   // milliseconds
};
static_assert(sizeof(TSample) == 8);

// The most decimals a sample keeps; 10^6 still leaves a signal thousands of units of room.
constexpr int MaxSampleDecimals = 6;

// 10^decimals, for 0 to MaxSampleDecimals.
constexpr int32_t DecimalScale(int decimals)
{
    int32_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    return scale;
}

// Every sample since recording began, oldest first; grows by 1024 samples (8 KiB) at a
// time without moving what is stored. A term's whole numbers are stored as they are, a
// signal's reading with its decimals as a whole number of 10^-Decimals.
class TSampleStore : public TChunkedArray<TSample, 1024> {
public:
    int Decimals() const { return SampleDecimals; }
    int32_t Scale() const { return DecimalScale(SampleDecimals); }
    // Samples kept under another scale would be misread: a new scale empties the store.
    void SetDecimals(int decimals)
    {
        if (decimals == SampleDecimals)
            return;
        Clear();
        SampleDecimals = decimals;
    }

private:
    int SampleDecimals = 0;
};
