#pragma once

#include <cstdint>

// Rules of the bit indicator's lamp column, in pixels.
namespace Lamps {

constexpr int Size = 12;      // lamp pictures are 12 by 12
constexpr int Spacing = 5;
constexpr int FrameLeft = 5;
constexpr int FrameTop = 6;
constexpr int FrameWidth = 151;
constexpr int ClientWidth = 162;

// Lamp n shows bit n of the reading taken as unsigned: a negative reading lights bit 31,
// and bits from 32 on never light.
constexpr bool Lit(int32_t reading, int64_t bit)
{
    return bit >= 0 && bit < 32 && ((uint32_t(reading) >> bit) & 1u) != 0;
}

constexpr int64_t FrameHeight(int64_t lamps) { return lamps * (Size + Spacing) + Spacing; }
// 33 for one lamp, 17 more for each further one.
constexpr int64_t ClientHeight(int64_t lamps) { return FrameTop + FrameHeight(lamps) + Spacing; }
constexpr int LampLeft() { return FrameLeft + Spacing + 5; }
constexpr int64_t LampTop(int64_t bit) { return FrameTop + Spacing + bit * (Size + Spacing); }
constexpr int NameLeft() { return FrameLeft + Size + 2 * Spacing + 5; }
constexpr int64_t NameTop(int64_t bit) { return LampTop(bit) - 1; }

} // namespace Lamps
