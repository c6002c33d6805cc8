#pragma once

#include <cstdint>

// Time that only runs forward, in microseconds from an arbitrary start. Whatever paces
// itself by the time (the screen beat, the simulator, a replay) reads it here, so that a
// test can hold the time and move it on itself.
class TMonotonicClock {
public:
    virtual ~TMonotonicClock() = default;
    virtual int64_t NowUs() const = 0;

    // The system's monotonic clock.
    static const TMonotonicClock& System();
};
