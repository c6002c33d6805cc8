#pragma once

#include <array>
#include <cstdint>

// What the positions of a seven-segment display show for a reading: widget-free, so the
// painter only draws segments. Bits 0..6 of a pattern are the segments a (top), b, c,
// d (bottom), e, f, g (middle).
namespace SevenSegment {

constexpr int NumDigits = 6;
constexpr uint8_t Minus = 0x40;   // segment g alone

struct TPosition {
    uint8_t Segments = 0;   // lit segments
    bool Point = false;     // decimal point after this position
};
using TPositions = std::array<TPosition, NumDigits>;

uint8_t DigitSegments(int digit);

// The integer `value` right-aligned, followed by `fractionDigits` zeros after a point (the
// reading is not scaled), without leading zeros; a negative value gets a minus sign in front
// of its first digit. A reading that needs more positions than there are shows a minus in
// every position, "------", the display's sign of a value out of range.
TPositions Layout(int32_t value, int fractionDigits);
// A reading already scaled by 10^fractionDigits: the last `fractionDigits` digits stand
// after the point, with a zero before it where the value is below 1 ("0.05"); otherwise
// as Layout.
TPositions LayoutScaled(int64_t scaled, int fractionDigits);
// `value` * 10^fractionDigits rounded, for LayoutScaled; a value the display cannot hold
// gives one it shows as out of range.
int64_t ScaledReading(double value, int fractionDigits);

}
