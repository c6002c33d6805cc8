#pragma once

#include "core/MonotonicClock.h"

#include <cstdint>

// The recording's time a replay has reached, counted from its first frame: it runs with the
// monotonic clock at a speed that may change, stands while paused, and jumps.
class TReplayClock {
public:
    explicit TReplayClock(const TMonotonicClock& time) : Time(time) {}

    int64_t PositionUs() const
    {
        return Paused ? AnchorPosUs : AnchorPosUs + int64_t(double(Time.NowUs() - AnchorNowUs) * Speed);
    }
    // The monotonic time until `positionUs` is reached at this speed.
    int64_t WaitUs(int64_t positionUs) const { return int64_t(double(positionUs - PositionUs()) / Speed); }
    // Runs on from `positionUs`, now.
    void Restart(int64_t positionUs)
    {
        AnchorPosUs = positionUs;
        AnchorNowUs = Time.NowUs();
    }
    // `speed` above 0; 1 is the recorded pace.
    void SetSpeed(double speed)
    {
        Restart(PositionUs());
        Speed = speed;
    }
    void SetPaused(bool paused)
    {
        Restart(PositionUs());
        Paused = paused;
    }
    bool IsPaused() const { return Paused; }

private:
    const TMonotonicClock& Time;
    int64_t AnchorNowUs = 0;
    int64_t AnchorPosUs = 0;
    double Speed = 1.0;
    bool Paused = false;
};
