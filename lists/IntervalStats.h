#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

// The intervals between an identifier's frames in milliseconds: the last, the shortest,
// the longest and their standard deviation (jitter), kept by Welford's method so that a
// long run neither loses precision nor needs more than a few updates per frame.
class TIntervalStats {
public:
    void Add(uint32_t intervalMs)
    {
        ++Count;
        Last = intervalMs;
        Min = std::min(Min, intervalMs);
        Max = std::max(Max, intervalMs);
        const double delta = intervalMs - Mean;
        Mean += delta / Count;
        SquaredDeviations += delta * (intervalMs - Mean);
    }

    // None before the first interval.
    std::optional<uint32_t> LastMs() const { return Count ? std::optional(Last) : std::nullopt; }
    std::optional<uint32_t> MinMs() const { return Count ? std::optional(Min) : std::nullopt; }
    std::optional<uint32_t> MaxMs() const { return Count ? std::optional(Max) : std::nullopt; }
    std::optional<double> JitterMs() const
    {
        return Count ? std::optional(std::sqrt(std::max(0.0, SquaredDeviations / Count))) : std::nullopt;
    }

private:
    uint32_t Count = 0;
    uint32_t Last = 0;
    uint32_t Min = UINT32_MAX;
    uint32_t Max = 0;
    double Mean = 0;
    double SquaredDeviations = 0;
};
