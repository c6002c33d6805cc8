#pragma once

#include "core/ChunkedArray.h"

#include <cstdint>

// One recorded reading of the oscillogram: the term's result and the frame's time stamp.
struct TSample {
    int32_t Value;
    uint32_t Time;   // milliseconds
};
static_assert(sizeof(TSample) == 8);

// Every sample since recording began, oldest first; grows by 1024 samples (8 KiB) at a
// time without moving what is stored.
class TSampleStore : public TChunkedArray<TSample, 1024> {};
