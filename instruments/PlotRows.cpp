#include "instruments/PlotRows.h"

#include <algorithm>
#include <cmath>

namespace Plot {

int64_t RoundHalfEven(double value)
{
    const double below = std::floor(value);
    const double rest = value - below;
    auto result = int64_t(below);
    if (rest > 0.5 || (rest == 0.5 && result % 2 != 0))
        ++result;
    return result;
}

std::optional<int64_t> Row(int32_t value, int32_t min, int32_t max, int32_t scale)
{
    if (min == max)
        return std::nullopt;
    // In 64-bit: value - min of two 32-bit numbers does not fit 32 bits, nor a scaled bound;
    // up to 2^53 the double holds the difference exactly.
    const int64_t scaledMin = int64_t(min) * scale;
    const double factor = double(Height) / double(int64_t(max) * scale - scaledMin);
    return (Height - 1) - RoundHalfEven(double(int64_t(value) - scaledMin) * factor);
}

std::optional<TSegment> Segment(int x, int64_t fromRow, int64_t toRow)
{
    constexpr double Top = -1;
    constexpr double Bottom = Height;
    const double y0 = double(fromRow);
    const double rise = double(toRow - fromRow);
    // The segment as y0 + t * rise over t from 0 to 1; keep the t where it lies in the band.
    double first = 0;
    double last = 1;
    if (rise == 0) {
        if (y0 < Top || y0 > Bottom)
            return std::nullopt;
    } else {
        const double atTop = (Top - y0) / rise;
        const double atBottom = (Bottom - y0) / rise;
        first = std::max(first, std::min(atTop, atBottom));
        last = std::min(last, std::max(atTop, atBottom));
        if (first > last)
            return std::nullopt;
    }
    const auto pixel = [](double coordinate) { return int(std::lround(coordinate)); };
    return TSegment{pixel(x - 1 + first), pixel(y0 + first * rise), pixel(x - 1 + last), pixel(y0 + last * rise)};
}

TColumnRuns ColumnRuns(const TSegment& segment)
{
    const auto run = [](int x, int from, int to) { return TColumnRun{x, std::min(from, to), std::max(from, to)}; };
    if (segment.X0 == segment.X1)
        return {{run(segment.X0, segment.Y0, segment.Y1)}, 1};
    const int beforeEnd = segment.Y1 > segment.Y0 ? segment.Y1 - 1 : segment.Y1 < segment.Y0 ? segment.Y1 + 1 : segment.Y0;
    return {{run(segment.X0, segment.Y0, beforeEnd), run(segment.X1, segment.Y1, segment.Y1)}, 2};
}

} // namespace Plot
