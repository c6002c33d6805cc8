/*
 * Turns up to eight data bytes into a signal's raw bits and from there into an integer, a physical
 * value or display text. ExtractSignalBits delivers the bits unsigned, and the integer, scaling
 * and text functions take that result as `bits`, so sign and value type are applied after
 * extraction. SignalPresent extracts the switch signals from the same data to decide whether a
 * signal is in the frame at all.
 */
#include "core/SignalDecode.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

quint64 LengthMask(int length)
{
    // Shifting a 64-bit value by 64 is undefined, so the full width is handled apart; length 12
    // gives 0xFFF.
    return length >= 64 ? ~quint64(0) : (quint64(1) << length) - 1;
}

} // namespace

quint64 ExtractSignalBits(const TDbcSignal& signal, const uchar* data, int size)
{
    if (signal.StartBit >= 64)
        return 0;   // beyond the 8 bytes read here
    uchar bytes[8] = {};
    // The size is clamped to 0..8, and bytes not copied keep their zero.
    std::memcpy(bytes, data, size_t(qBound(0, size, 8)));
    quint64 word = 0;
    // Byte 0 ends up lowest, so StartBit 8 with Length 8 reads byte 1.
    if (signal.ByteOrder == TDbcByteOrder::Intel) {
        for (int i = 7; i >= 0; --i)
            word = (word << 8) | bytes[i];
        return (word >> signal.StartBit) & LengthMask(signal.Length);
    }
    for (int i = 0; i < 8; ++i)
        word = (word << 8) | bytes[i];
    // Motorola bits count from the most significant bit of byte 0 onwards.
    const int msbPosition = (signal.StartBit / 8) * 8 + 7 - signal.StartBit % 8;
    // StartBit 7 with Length 16 has position 0 and shift 48, which leaves bytes 0 and 1.
    const int shift = 64 - msbPosition - signal.Length;
    // A negative right shift is undefined, so the word moves left and zeros fill the missing low
    // bits.
    if (shift < 0)
        return (word << -shift) & LengthMask(signal.Length);   // runs past the 8th byte
    return (word >> shift) & LengthMask(signal.Length);
}

qint64 SignalRawSigned(const TDbcSignal& signal, quint64 bits)
{
    // Copies the sign bit upwards: 0xFE in 8 bits becomes -2. A signed signal needs a Length of at
    // least 1 here.
    if (signal.IsSigned && signal.Length < 64 && (bits >> (signal.Length - 1)) & 1)
        bits |= ~LengthMask(signal.Length);
    return qint64(bits);
}

double SignalPhysicalValue(const TDbcSignal& signal, quint64 bits)
{
    double raw = 0.0;
    switch (signal.ValueType) {
    case TDbcValueType::Float:
        raw = double(std::bit_cast<float>(quint32(bits)));
        break;
    case TDbcValueType::Double:
        raw = std::bit_cast<double>(bits);
        break;
    case TDbcValueType::Integer:
        // A double holds integers exactly up to 2^53; larger raw values are rounded.
        raw = signal.IsSigned ? double(SignalRawSigned(signal, bits)) : double(bits);
        break;
    }
    return raw * signal.Factor + signal.Offset;
}

bool SignalPresent(const TDbcMessage& message, const TDbcSignal& signal, const uchar* data, int size)
{
    // Extended multiplexing chains switches; a file whose switches go round in a circle
    // decodes nothing of them.
    const TDbcSignal* current = &signal;
    // A chain without a circle visits each signal at most once, so running out of steps means a
    // circle.
    for (qsizetype depth = 0; depth <= message.Signals.size(); ++depth) {
        if (current->MultiplexSwitch < 0) {
            if (current->MultiplexValue < 0 || message.MultiplexerIndex < 0)
                return true;
            const TDbcSignal& multiplexer = message.Signals[message.MultiplexerIndex];
            return ExtractSignalBits(multiplexer, data, size) == quint64(current->MultiplexValue);
        }
        const TDbcSignal& multiplexer = message.Signals[current->MultiplexSwitch];
        const quint64 value = ExtractSignalBits(multiplexer, data, size);
        // With ranges 1-3 and 5, a switch value of 4 means absent. A match is not enough: the
        // switch must itself be present, so the loop goes on with it.
        const bool inRange = std::any_of(current->MultiplexRanges.cbegin(), current->MultiplexRanges.cend(),
                                         [value](const TDbcMultiplexRange& range) { return value >= range.Min && value <= range.Max; });
        if (!inRange)
            return false;
        current = &multiplexer;
    }
    return false;
}

const TDbcValueText* FindValueText(const TDbcSignal& signal, quint64 bits)
{
    if (signal.ValueTexts.isEmpty() || signal.ValueType != TDbcValueType::Integer)
        return nullptr;
    // Compared with the sign applied, so a text for -1 matches 0xFF in a signed 8-bit signal.
    const qint64 raw = SignalRawSigned(signal, bits);
    for (const TDbcValueText& text : signal.ValueTexts) {
        if (text.Value == raw)
            return &text;
    }
    return nullptr;
}

namespace {

constexpr int MaxDecimals = 9;

int DecimalsOf(double number)
{
    double scaled = std::fabs(number);
    for (int decimals = 0; decimals < MaxDecimals; ++decimals) {
        // The tolerance absorbs binary rounding of decimal fractions. 0.25 goes 0.25, 2.5, 25 and
        // gives 2.
        if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, scaled))
            return decimals;
        scaled *= 10.0;
    }
    return MaxDecimals;
}

} // namespace

int SignalDecimals(const TDbcSignal& signal)
{
    if (signal.ValueType != TDbcValueType::Integer)
        return MaxDecimals;   // a float carries its own fraction
    // An integer times the factor needs no more decimals than the factor, so factor 0.5 with
    // offset -0.25 gives 2.
    return std::max(DecimalsOf(signal.Factor), DecimalsOf(signal.Offset));
}

QString SignalValueText(const TDbcSignal& signal, quint64 bits)
{
    // A value text replaces both number and unit.
    if (const TDbcValueText* text = FindValueText(signal, bits))
        return text->Text;
    const double physical = SignalPhysicalValue(signal, bits);
    QString value = signal.ValueType == TDbcValueType::Integer ? QString::number(physical, 'f', SignalDecimals(signal))
                                                               : ShortestNumberText(physical);
    if (!signal.Unit.isEmpty())
        value += u' ' + signal.Unit;
    return value;
}

QString ShortestNumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
