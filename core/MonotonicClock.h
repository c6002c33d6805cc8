#pragma once

#include <cstdint>

// Time that only runs forward, in microseconds from an arbitrary start. Whatever paces
// itself by the time (the screen beat, the simulator, a replay) reads it here, so that a
// test can hold the time and move it on itself. The wall clock is read beside it once, at
// connecting: frames are dated by the wall clock then plus the monotonic time since, so
// that a clock set while connected moves no frame.
class TMonotonicClock {
public:
    virtual ~TMonotonicClock() = default;
    virtual int64_t NowUs() const = 0;
    // The wall clock now: microseconds since 1970 (UTC).
    virtual int64_t WallClockUs() const = 0;

    // The system's monotonic clock and its wall clock.
    static const TMonotonicClock& System();
};
