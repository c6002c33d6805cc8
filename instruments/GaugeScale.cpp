/*
 * Turns scale settings into what a dial draws: values become fractions of the arc, division counts
 * are limited, ticks get labels and the arc is cut into bands. Band gets its ends from
 * ArcFraction, and DrawnSubTicks depends on DrawnMainTicks. Results are computed from the current
 * fields on each call, so nothing has to be refreshed when the range changes.
 */
#include "instruments/GaugeScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

TGaugeSize GaugeSizeFor(int sizeType)
{
    switch (sizeType) {
    case 0:
        return {150, 1, 8};
    case 2:
        return {400, 4, 14};
    default:
        return {250, 2, 8};
    }
}

void TGaugeScale::SetIndMinimum(int32_t value)
{
    if (value >= ScaleMin)
        IndMin = value;
}

void TGaugeScale::SetIndMaximum(int32_t value)
{
    if (value <= ScaleMax)
        IndMax = value;
}

double TGaugeScale::ArcFraction(double value) const
{
    // Widened first, since the distance between two 32-bit ends can overflow 32 bits. Equal ends
    // would divide by zero, hence the HasNeedle() check in Band.
    const double range = double(int64_t(ScaleMax) - ScaleMin);
    return std::clamp((value - ScaleMin) / range, 0.0, 1.0);
}

int TGaugeScale::DrawnMainTicks() const
{
    return NumberMainTicks > 0 && NumberMainTicks <= MaxMainTicks ? NumberMainTicks : 0;
}

int TGaugeScale::DrawnSubTicks() const
{
    const int main = DrawnMainTicks();
    // Dividing the limit avoids an overflowing product: 100 main divisions allow 10 sub-divisions
    // each, 10 allow 100.
    if (main == 0 || NumberSubTicks < 2 || NumberSubTicks > MaxTickPositions / main)
        return 0;
    return NumberSubTicks;
}

int64_t TGaugeScale::MainTickValue(int i) const
{
    // Multiplying before dividing keeps the last label exact: 0 to 100 in three divisions gives 0,
    // 33, 66, 100. NumberMainTicks must not be 0.
    return ScaleMin + i * (int64_t(ScaleMax) - ScaleMin) / NumberMainTicks;
}

std::optional<TArcSpan> TGaugeScale::Band(TGaugeBand band) const
{
    if (!HasNeedle())
        return std::nullopt;
    int32_t from = 0;
    int32_t to = 0;
    switch (band) {
    case TGaugeBand::Min:
        if (!ShowIndicatorMin)
            return std::nullopt;
        from = ScaleMin;
        to = IndMin;
        break;
    case TGaugeBand::Mid:
        if (!ShowIndicatorMid || IndMin >= IndMax)
            return std::nullopt;
        from = IndMin;
        to = IndMax;
        break;
    case TGaugeBand::Max:
        if (!ShowIndicatorMax)
            return std::nullopt;
        from = IndMax;
        to = ScaleMax;
        break;
    }
    const TArcSpan span{ArcFraction(from), ArcFraction(to)};
    // A bound left outside a changed scale is clamped to its end, which can leave the band without
    // extent.
    if (span.From >= span.To)
        return std::nullopt;
    return span;
}

int32_t BoundOnNewScale(int32_t bound, int32_t oldMin, int32_t oldMax, int32_t newMin, int32_t newMax)
{
    if (oldMax <= oldMin)
        return bound;
    // Multiplied first: shares such as 30 of 100 come out exact.
    const double moved = std::round(newMin + (double(bound) - oldMin) * (double(newMax) - newMin) / (double(oldMax) - oldMin));
    // Clamped before the cast, because converting a double beyond the 32-bit range is undefined.
    return int32_t(std::clamp(moved, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}
