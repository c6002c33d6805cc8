#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Geometry and row rule of the oscillogram's plot; no widget needed.
namespace Plot {

constexpr int Width = 400;    // one column per sample, the newest in the rightmost
constexpr int Height = 101;
constexpr int GridStep = 10;  // pixels between grid lines
constexpr int GridWidth = Width + GridStep;

// Column of the grid picture that lands in plot column 0 after `samples` samples, so the
// vertical lines move one column left per sample and repeat every ten.
constexpr int GridOffset(size_t samples) { return int(samples % GridStep); }

// Whether column x of the grid picture holds a vertical grid line.
constexpr bool IsGridColumn(int x) { return (GridWidth + x + 1) % GridStep == 0; }

// Rounds to the nearest integer, halves to the even neighbour.
int64_t RoundHalfEven(double value);

// Row of `value` on a scale from `min` (bottom row) to `max` (just above the top row):
// (Height - 1) - round((value - min) * (Height / (max - min))), the factor computed first.
// `value` counts in 1/`scale` of the bounds' unit (a signal's decimals), so the bounds are
// scaled to it first.
// Empty when the scale has no extent (min == max): such a plot shows no trace.
std::optional<int64_t> Row(int32_t value, int32_t min, int32_t max, int32_t scale = 1);

// The trace segment from column x - 1 to column x between two rows, cut to the rows
// from -1 to Height so that a value far off the scale still gives a drawable line whose
// visible part keeps its course; a cut end is rounded to the nearest pixel. Empty when
// nothing of it lies in that band.
struct TSegment {
    int X0, Y0, X1, Y1;
};
std::optional<TSegment> Segment(int x, int64_t fromRow, int64_t toRow);

// The pixels a one-pixel line along a segment lights, as runs down single columns (rows
// Top to Bottom, both lit): within one column one run from end to end; over two columns
// the first column from the start up to the row before the end's (the start alone when
// level), and the end alone in the second.
struct TColumnRun {
    int X, Top, Bottom;
};
struct TColumnRuns {
    TColumnRun Runs[2];
    int Count;
};
TColumnRuns ColumnRuns(const TSegment& segment);

} // namespace Plot
