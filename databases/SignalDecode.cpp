/*
 * Decodes signals from the data bytes of a frame and writes their values as text. The path is:
 * check SignalPresent, take the raw bits with ExtractSignalBits, then pass those bits to the
 * functions that give a number, a value description or display text. The functions keep no state
 * between calls apart from a constant locale, and they rely on the lengths and switch indexes that
 * the DBC parser has set.
 */
#include "databases/SignalDecode.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <bit>
#include <charconv>
#include <iterator>
#include <cmath>
#include <cstring>

namespace {

// Shifting a 64-bit value by 64 is undefined, hence the separate case. A length of 12 gives 0xFFF.
quint64 LengthMask(int length)
{
    return length >= 64 ? ~quint64(0) : (quint64(1) << length) - 1;
}

} // namespace

quint64 ExtractSignalBits(const TDbcSignal& signal, const uchar* data, int size)
{
    if (signal.StartBit >= 64)
        return 0;   // beyond the 8 bytes read here
    uchar bytes[8] = {};
    // The bound copies nothing for a negative size and ignores bytes after the eighth; what is
    // missing stays zero.
    std::memcpy(bytes, data, size_t(qBound(0, size, 8)));
    quint64 word = 0;
    if (signal.ByteOrder == TDbcByteOrder::Intel) {
        // Starts with byte 7 so that byte 0 ends up lowest. With start bit 8 and length 16, bytes
        // 1 and 2 holding 34 12 (hex) give 0x1234.
        for (int i = 7; i >= 0; --i)
            word = (word << 8) | bytes[i];
        return (word >> signal.StartBit) & LengthMask(signal.Length);
    }
    for (int i = 0; i < 8; ++i)
        word = (word << 8) | bytes[i];
    // Motorola bits count from the most significant bit of byte 0 onwards.
    const int msbPosition = (signal.StartBit / 8) * 8 + 7 - signal.StartBit % 8;
    // Start bit 3 with length 12 lies at position 4 from the top, so the shift is 64 - 4 - 12 =
    // 48, leaving the low half of byte 0 and all of byte 1.
    const int shift = 64 - msbPosition - signal.Length;
    // A negative shift count is undefined, so the word moves left instead and the bits beyond the
    // frame read as zero.
    if (shift < 0)
        return (word << -shift) & LengthMask(signal.Length);   // runs past the 8th byte
    return (word >> shift) & LengthMask(signal.Length);
}

qint64 SignalRawSigned(const TDbcSignal& signal, quint64 bits)
{
    // Fills the bits above the signal with its sign: 0xFF in 8 bits becomes -1. At 64 bits there
    // is nothing to fill, and the cast alone gives the sign.
    if (signal.IsSigned && signal.Length < 64 && (bits >> (signal.Length - 1)) & 1)
        bits |= ~LengthMask(signal.Length);
    return qint64(bits);
}

double SignalRawValue(const TDbcSignal& signal, quint64 bits)
{
    switch (signal.ValueType) {
    case TDbcValueType::Float:
        return double(std::bit_cast<float>(quint32(bits)));
    case TDbcValueType::Double:
        return std::bit_cast<double>(bits);
    case TDbcValueType::Integer:
        break;
    }
    // A double holds integers exactly only up to 2^53; larger raw values are rounded here.
    return signal.IsSigned ? double(SignalRawSigned(signal, bits)) : double(bits);
}

double SignalPhysicalValue(const TDbcSignal& signal, quint64 bits)
{
    return SignalRawValue(signal, bits) * signal.Factor + signal.Offset;
}

bool SignalPresent(const TDbcMessage& message, const TDbcSignal& signal, const uchar* data, int size)
{
    // Extended multiplexing chains switches; a file whose switches go round in a circle
    // decodes nothing of them.
    const TDbcSignal* current = &signal;
    // Each round climbs from a signal to its switch. A chain without a circle cannot be longer
    // than the number of signals, so running out of rounds means a circle.
    for (qsizetype depth = 0; depth <= message.Signals.size(); ++depth) {
        if (current->MultiplexSwitch < 0) {
            // End of the chain: simple multiplexing, or none. A signal with a multiplexer value in
            // a message without an "M" switch counts as present.
            if (current->MultiplexValue < 0 || message.MultiplexerIndex < 0)
                return true;
            const TDbcSignal& multiplexer = message.Signals[message.MultiplexerIndex];
            return ExtractSignalBits(multiplexer, data, size) == quint64(current->MultiplexValue);
        }
        const TDbcSignal& multiplexer = message.Signals[current->MultiplexSwitch];
        const quint64 value = ExtractSignalBits(multiplexer, data, size);
        const bool inRange = std::any_of(current->MultiplexRanges.cbegin(), current->MultiplexRanges.cend(),
                                         [value](const TDbcMultiplexRange& range) { return value >= range.Min && value <= range.Max; });
        if (!inRange)
            return false;
        // The value fits, but the switch may be multiplexed itself and must be present too.
        current = &multiplexer;
    }
    return false;
}

const TDbcValueText* FindValueText(const TDbcSignal& signal, quint64 bits)
{
    if (signal.ValueTexts.isEmpty() || signal.ValueType != TDbcValueType::Integer)
        return nullptr;
    // Compared as signed because the value texts are stored that way, including those for unsigned
    // 64-bit signals.
    const qint64 raw = SignalRawSigned(signal, bits);
    for (const TDbcValueText& text : signal.ValueTexts) {
        if (text.Value == raw)
            return &text;
    }
    return nullptr;
}

namespace {

constexpr int MaxDecimals = 9;

// Multiplies by ten until the number is whole: 0.0625, 0.625, 6.25, 62.5, 625 gives 4. The
// tolerance absorbs rounding errors of the repeated multiplication; a number like 1/3 never gets
// whole and ends at MaxDecimals.
int DecimalsOf(double number)
{
    double scaled = std::fabs(number);
    for (int decimals = 0; decimals < MaxDecimals; ++decimals) {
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
    return std::max(DecimalsOf(signal.Factor), DecimalsOf(signal.Offset));
}

QString SignalValueText(const TDbcSignal& signal, quint64 bits)
{
    if (const TDbcValueText* text = FindValueText(signal, bits))
        return text->Text;
    // Written as the status bar writes numbers: a decimal comma, no digit groups.
    static const QLocale german = [] {
        QLocale locale(QLocale::German, QLocale::Germany);
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale;
    }();
    constexpr int MaxShownDecimals = 6;
    double physical = SignalPhysicalValue(signal, bits);
    QString value;
    if (signal.ValueType == TDbcValueType::Integer) {
        const int decimals = std::min(SignalDecimals(signal), MaxShownDecimals);
        // With two decimals, -0.004 scales to -0.4 and rounds to zero, so it is shown as 0,00.
        if (std::round(physical * std::pow(10.0, decimals)) == 0)
            physical = 0;   // no "-0,00"
        value = german.toString(physical, 'f', decimals);
    } else {
        // A float carries its own fraction: the shortest text of it to six decimals.
        if (std::fabs(physical) < 1e15)
            physical = std::round(physical * 1e6) / 1e6 + 0.0;
        // A float 0.1 is really 0.10000000149 and was rounded to 0.1 above, so it shows as 0,1.
        // Adding 0.0 there turned a negative zero into a plain one. NaN, infinities and magnitudes
        // from 1e15 arrive unrounded.
        value = german.toString(physical, 'g', QLocale::FloatingPointShortest);
    }
    if (!signal.Unit.isEmpty())
        value += u' ' + signal.Unit;
    return value;
}

QString ShortestNumberText(double value)
{
    char text[MaxShortestNumberLength];
    // WriteShortestNumber does not terminate the text, so its length must be passed on.
    return QString::fromLatin1(text, qsizetype(WriteShortestNumber(text, value)));
}

// The shortest digits that read back to the value, laid out fixed or with an exponent of
// at least two digits, whichever is shorter (fixed when both are as long); what
// QString::number(value, 'g', QLocale::FloatingPointShortest) writes, without a QString.
size_t WriteShortestNumber(char* out, double value)
{
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    char* next = out;
    if (value < 0)
        *next++ = '-';
    // The sign is already written; from here on only the magnitude counts.
    value = std::fabs(value);
    if (std::isinf(value)) {
        std::memcpy(next, "inf", 3);
        return size_t(next - out) + 3;
    }
    if (value == 0) {
        *next = '0';   // negative zero too
        return size_t(next - out) + 1;
    }
    char scientific[MaxShortestNumberLength];
    // Without a precision, to_chars yields the fewest digits that read back exactly, as in
    // 1.2345e+03 for 1234.5.
    char* const scientificEnd = std::to_chars(scientific, std::end(scientific), value, std::chars_format::scientific).ptr;
    const auto scientificLength = int(scientificEnd - scientific);
    const char* const e = std::find(scientific, scientificEnd, 'e');
    char digits[20];
    int digitCount = 0;
    for (const char* c = scientific; c < e; ++c) {
        if (*c != '.')
            digits[digitCount++] = *c;
    }
    int exponent = 0;
    // from_chars accepts a minus but no plus, so the plus is stepped over.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), scientificEnd, exponent);
    const int point = exponent + 1;   // digits before the decimal point
    // Both lengths leave out the sign. For 1234.5 the digits are 12345 and `point` is 4, so fixed
    // takes 6 characters against 10. For 0.00001 `point` is -4 and fixed takes 7 against the 5 of
    // 1e-05.
    const int fixedLength = point <= 0 ? 2 - point + digitCount : point >= digitCount ? point : digitCount + 1;
    if (fixedLength > scientificLength)
        return size_t(std::copy(scientific, scientificEnd, next) - out);
    if (point <= 0) {
        *next++ = '0';
        *next++ = '.';
        // 0.05 has the digit 5 and `point` -1, so one zero follows "0.".
        next = std::fill_n(next, -point, '0');
        next = std::copy_n(digits, digitCount, next);
    } else if (point >= digitCount) {
        next = std::copy_n(digits, digitCount, next);
        // 1200 has the digits 12 and `point` 4, so two zeros are added.
        next = std::fill_n(next, point - digitCount, '0');
    } else {
        next = std::copy_n(digits, point, next);
        *next++ = '.';
        next = std::copy_n(digits + point, digitCount - point, next);
    }
    return size_t(next - out);
}
