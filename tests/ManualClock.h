#pragma once

#include "core/MonotonicClock.h"

#include <atomic>

// A clock that stands still until the test moves it on. Its wall clock stands at WallUs
// (1970 unless the test dates it), so frames dated at connecting count from 0 as before.
// Devices read it on the driver's reading thread while the test moves it.
class TManualClock : public TMonotonicClock {
public:
    std::atomic<int64_t> Us = 0;
    std::atomic<int64_t> WallUs = 0;

    int64_t NowUs() const override { return Us; }
    int64_t WallClockUs() const override { return WallUs; }
    void SetMs(int64_t ms) { Us = ms * 1000; }
};
