#pragma once

#include "instruments/graphs/GraphSamples.h"

#include <optional>
#include <vector>

// Pixel columns over time: column c holds the samples from Begin(c) up to Begin(c + 1).
struct TColumnGrid {
    int64_t StartUs = 0;
    double UsPerColumn = 1;
    int Columns = 0;

    int64_t Begin(int column) const;
};

// What a plot draws in one pixel column: the first and last sample (for the line into and out
// of it) and the smallest and largest, so that no peak, however short, is lost.
struct TGraphColumn {
    bool Filled = false;
    int32_t First = 0;
    int32_t Min = 0;
    int32_t Max = 0;
    int32_t Last = 0;
};

struct TDecimation {
    std::vector<TGraphColumn> Columns;
    // The neighbours outside the grid, so lines run on to the edges.
    std::optional<TGraphSample> Before;
    std::optional<TGraphSample> After;
};

// Cost per column is a search and the pyramid, whatever the number of samples.
void Decimate(const TGraphSamples& samples, const TColumnGrid& grid, TDecimation& out);
