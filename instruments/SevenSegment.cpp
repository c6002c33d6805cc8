/*
 * Turns a reading into the segments and points of six display positions. Layout and LayoutScaled
 * both reduce the reading to a string of decimal digits and a count of digits after the point, and
 * LayoutDigits places that string from the right. ScaledReading comes before LayoutScaled and
 * makes the whole number it expects from a double; both calls need the same fractionDigits.
 */
#include "instruments/SevenSegment.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <string>

namespace SevenSegment {

uint8_t DigitSegments(int digit)
{
    static constexpr uint8_t Patterns[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    return digit >= 0 && digit <= 9 ? Patterns[digit] : 0;
}

namespace {

// "------": the display's sign of a value out of range.
TPositions OutOfRange()
{
    TPositions positions{};
    for (TPosition& position : positions)
        position.Segments = Minus;
    return positions;
}

// `digits` hold the integer part followed by `fraction` digits after the point.
TPositions LayoutDigits(const std::string& digits, bool negative, int fraction)
{
    // The minus takes a position of its own: -12345 just fits, -123456 does not. The check also
    // keeps `at` from falling below 0 before the minus is placed.
    if (digits.size() + (negative ? 1 : 0) > size_t(NumDigits))
        return OutOfRange();
    TPositions positions{};
    int at = NumDigits - 1;
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
        positions[at].Segments = DigitSegments(*digit - '0');
        if (fraction > 0 && digit - digits.rbegin() == fraction)
            positions[at].Point = true;
        --at;
    }
    if (negative)
        positions[at].Segments = Minus;
    return positions;
}

} // namespace

TPositions Layout(int32_t value, int fractionDigits)
{
    const int fraction = fractionDigits > 0 ? fractionDigits : 0;
    if (fraction >= NumDigits)
        return OutOfRange();
    // The reading is not scaled: zeros follow it.
    const std::string digits = std::to_string(std::llabs(static_cast<long long>(value))) + std::string(fraction, '0');
    return LayoutDigits(digits, value < 0, fraction);
}

TPositions LayoutScaled(int64_t scaled, int fractionDigits)
{
    const int fraction = fractionDigits > 0 ? fractionDigits : 0;
    // INT64_MIN has no positive counterpart, so negating it below would overflow.
    if (fraction >= NumDigits || scaled == INT64_MIN)
        return OutOfRange();
    std::string digits = std::to_string(scaled < 0 ? -scaled : scaled);
    // At least one digit must stand before the point: 5 with two fraction digits becomes "005",
    // shown as 0.05.
    if (digits.size() <= size_t(fraction))
        digits.insert(0, size_t(fraction) + 1 - digits.size(), '0');
    return LayoutDigits(digits, scaled < 0, fraction);
}

int64_t ScaledReading(double value, int fractionDigits)
{
    static constexpr double Powers[] = {1, 10, 100, 1e3, 1e4, 1e5};
    constexpr int64_t Beyond = 10'000'000'000;
    const int fraction = fractionDigits > 0 ? fractionDigits : 0;
    if (fraction >= int(std::size(Powers)) || std::isnan(value))
        return Beyond;
    const double scaled = std::round(value * Powers[fraction]);
    // Checked before the cast, which is undefined for a double outside int64_t; infinities end
    // here too. Beyond has eleven digits, so LayoutScaled answers with "------".
    if (std::fabs(scaled) >= double(Beyond))
        return scaled < 0 ? -Beyond : Beyond;
    return int64_t(scaled);
}

}
