#pragma once

#include <QString>
#include <vector>

// Round marks for an axis: steps of 1, 2 or 5 times a power of ten, no more than asked for.
struct TAxisTicks {
    double Step = 0;
    int Decimals = 0;   // what the step needs: 0,5 -> 1
    std::vector<double> Values;
};

// Marks within lo .. hi (both included); none for an empty or invalid range or maxTicks < 1.
TAxisTicks AxisTicks(double lo, double hi, int maxTicks);

// A number the German way with the given decimals, no digit groups: "12,5", "-3".
QString GermanNumber(double value, int decimals);
