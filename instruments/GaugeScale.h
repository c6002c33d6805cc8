#pragma once

#include <cstdint>
#include <optional>

// Pixel size, needle and tick width and font size of the dial for one size type.
struct TGaugeSize {
    int Pixels;       // width and height
    int LineWidth;    // needle and main ticks
    int FontPoints;
};
// 0 "klein", 1 "mittel", 2 "groß"; any other size type looks like "mittel".
TGaugeSize GaugeSizeFor(int sizeType);

enum class TGaugeBand { Min, Mid, Max };

// A range bound that keeps its place when the scale changes: the same share of the new
// range as of the old, rounded and held within 32 bits. A bound of a scale without a range
// has no place on it and stays as it is.
int32_t BoundOnNewScale(int32_t bound, int32_t oldMin, int32_t oldMax, int32_t newMin, int32_t newMax);

// Part of the dial's arc as fractions of it: 0 at the scale minimum, 1 at the maximum.
struct TArcSpan {
    double From;
    double To;
};

// The dial's scale: its range, divisions and the three coloured range bands. No widget:
// the dial draws what this computes.
class TGaugeScale {
public:
    // Divisions that could no longer be told apart on any dial are not drawn, so a
    // mistyped count costs neither a black smear nor endless painting.
    static constexpr int MaxMainTicks = 100;
    static constexpr int MaxTickPositions = 1000;

    int32_t ScaleMin = 0;
    int32_t ScaleMax = 100;
    int32_t NumberMainTicks = 10;
    int32_t NumberSubTicks = 5;
    bool ShowIndicatorMin = false;
    bool ShowIndicatorMid = false;
    bool ShowIndicatorMax = false;

    int32_t IndMinimum() const { return IndMin; }
    int32_t IndMaximum() const { return IndMax; }
    // A bound below the scale minimum (above the maximum) is ignored.
    void SetIndMinimum(int32_t value);
    void SetIndMaximum(int32_t value);

    // Without a range there is nothing to map a value onto: no needle and no bands.
    bool HasNeedle() const { return ScaleMax > ScaleMin; }
    // Where `value` lies on the arc, held at its ends; only while HasNeedle().
    double ArcFraction(double value) const;

    // Main divisions drawn: NumberMainTicks, or 0 when it is not positive or too many.
    int DrawnMainTicks() const;
    // Sub-divisions per main division drawn: 0 (no sub ticks) or NumberSubTicks.
    int DrawnSubTicks() const;
    // Label of main tick i: ScaleMin + i * (ScaleMax - ScaleMin) / NumberMainTicks in
    // integer arithmetic, wide enough for any 32-bit range.
    int64_t MainTickValue(int i) const;

    // The band's part of the arc, or empty when it is switched off or has no extent.
    // The middle band exists only while IndMinimum is below IndMaximum.
    std::optional<TArcSpan> Band(TGaugeBand band) const;

private:
    int32_t IndMin = 30;
    int32_t IndMax = 70;
};
