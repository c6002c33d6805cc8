#pragma once

#include "core/MonotonicClock.h"

// A clock that stands still until the test moves it on.
class TManualClock : public TMonotonicClock {
public:
    int64_t Us = 0;

    int64_t NowUs() const override { return Us; }
    void SetMs(int64_t ms) { Us = ms * 1000; }
};
