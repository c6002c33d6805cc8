/*
 * Reads the standard library's steady and system clocks in microseconds and offers both through
 * one shared object.
 */
#include "core/MonotonicClock.h"

#include <chrono>

namespace {

class TSystemClock final : public TMonotonicClock {
public:
    int64_t NowUs() const override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }

    int64_t WallClockUs() const override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
};

} // namespace

const TMonotonicClock& TMonotonicClock::System()
{
    // Built at the first call and kept until the program ends, so callers may hold the reference.
    static const TSystemClock clock;
    return clock;
}
