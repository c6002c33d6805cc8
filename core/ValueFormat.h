#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

enum class TIdRadix { Decimal, Hexadecimal };
enum class TDataRadix { Decimal, Hexadecimal, Binary };

// How identifiers and data bytes are shown and typed; held by the main window, never stored.
struct TDisplaySettings {
    int IdDigits = 3;
    uint32_t IdMax = 2047;
    TIdRadix IdRadix = TIdRadix::Hexadecimal;
    TDataRadix DataRadix = TDataRadix::Hexadecimal;

    bool ExtendedIds() const { return IdDigits == 8; }
    void SetStandardIds() { IdDigits = 3; IdMax = 2047; }
    void SetExtendedIds() { IdDigits = 8; IdMax = 0x1FFFFFFF; }
};

// An identifier in the identifier radix, never cut: in hexadecimal with the mode's digits,
// or eight where it is an extended one (`extended`, or above the standard range), so that
// $18FEF100 never reads as $100 under the real $100.
QString FormatId(uint32_t id, const TDisplaySettings& display, bool extended = false);
// The largest identifier of the mode, named in decimal and hexadecimal.
QString IdLimitText(bool extendedIds);
QString FormatDataByte(uint8_t value, TDataRadix radix);

// Reads a number as the user types it: "$" hex, "b" binary, else decimal. Unknown text
// leaves `value` alone; the limit only stops further digits.
void ParseNumber(const QString& text, uint32_t& value, uint32_t limit);
// A typed number read as ParseNumber reads it, but in 64 bits: reading stops once the value
// passed the limit, and nothing wraps. None when the text is not recognised.
std::optional<uint64_t> ReadTypedNumber(const QString& text, uint32_t limit);
void ParseByte(const QString& text, uint8_t& value, uint32_t limit);

// The integer rule of settings and state lines: blanks and a sign may lead; decimal within
// 32 bits, or hexadecimal after "$", "0x", "x" using all 32 bits; nothing may trail.
bool ParseIntValue(const QString& text, int32_t& value);

// Name=Value lists: case-insensitive name, first line wins, value after the first "=".
int32_t ReadIntValue(const QStringList& list, const QString& name, int32_t defaultValue);
QString ReadStringValue(const QStringList& list, const QString& name, const QString& defaultValue);
