/*
 * Walks samples and pixel columns forward together, condensing the samples of a column to its
 * first, smallest, largest and last key.
 */
#include "instruments/graphs/GraphDecimation.h"

#include <cmath>

int64_t TColumnGrid::Begin(int column) const
{
    // Rounding up keeps the borders on whole microseconds: at 2.5 per column they lie at 0, 3 and
    // 5 after the start.
    return StartUs + int64_t(std::ceil(column * UsPerColumn));
}

namespace {

// The first sample from `from` on at `timeUs` or later: a few steps ahead first, since a
// column mostly holds few samples, then the search.
int64_t NextAtOrAfter(const TGraphSamples& samples, int64_t from, int64_t timeUs)
{
    const int64_t count = samples.Count();
    for (int step = 0; step < 4 && from < count; ++step, ++from)
        if (samples.At(from).TimeUs >= timeUs)
            return from;
    return from < count ? samples.FirstAtOrAfter(timeUs) : count;
}

} // namespace

void Decimate(const TGraphSamples& samples, const TColumnGrid& grid, TDecimation& out)
{
    out.Columns.assign(size_t(std::max(grid.Columns, 0)), TGraphColumn{});
    out.Before.reset();
    out.After.reset();
    int64_t i = samples.FirstAtOrAfter(grid.Begin(0));
    if (i > 0)
        out.Before = samples.At(i - 1);
    const int64_t count = samples.Count();
    for (int c = 0; c < grid.Columns && i < count; ++c) {
        const int64_t end = grid.Begin(c + 1);
        const TGraphSample first = samples.At(i);
        // The sample stays current and is tried again in the next column, while this one remains
        // unfilled.
        if (first.TimeUs >= end)
            continue;
        const int64_t j = NextAtOrAfter(samples, i + 1, end);
        // Sample i lies before the column's end, so j is at least i + 1 and the range is never
        // empty.
        const TKeyRange range = samples.Range(i, j);
        out.Columns[size_t(c)] = {true, first.Key, range.Min, range.Max, samples.At(j - 1).Key};
        i = j;
    }
    if (i < count)
        out.After = samples.At(i);
}
