#pragma once

#include "core/MonotonicClock.h"

#include <atomic>

// A clock that stands still until the test moves it on. Devices read it on the driver's
// reading thread while the test moves it.
class TManualClock : public TMonotonicClock {
public:
    std::atomic<int64_t> Us = 0;

    int64_t NowUs() const override { return Us; }
    void SetMs(int64_t ms) { Us = ms * 1000; }
};
