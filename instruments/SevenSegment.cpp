#include "instruments/SevenSegment.h"

#include <cstdlib>
#include <string>

namespace SevenSegment {

uint8_t DigitSegments(int digit)
{
    static constexpr uint8_t Patterns[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    return digit >= 0 && digit <= 9 ? Patterns[digit] : 0;
}

TPositions Layout(int32_t value, int fractionDigits)
{
    TPositions positions{};
    const int fraction = fractionDigits > 0 ? fractionDigits : 0;
    const std::string digits = std::to_string(std::llabs(static_cast<long long>(value)));
    const bool negative = value < 0;
    const long long needed = static_cast<long long>(digits.size()) + fraction + (negative ? 1 : 0);
    if (needed > NumDigits) {
        for (TPosition& position : positions)
            position.Segments = Minus;
        return positions;
    }
    int at = NumDigits - 1;
    for (int i = 0; i < fraction; ++i)
        positions[at--].Segments = DigitSegments(0);
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
        positions[at].Segments = DigitSegments(*digit - '0');
        if (fraction > 0 && digit == digits.rbegin())
            positions[at].Point = true;
        --at;
    }
    if (negative)
        positions[at].Segments = Minus;
    return positions;
}

}
