#include "core/SignalDecode.h"

#include <bit>
#include <cstring>

namespace {

quint64 LengthMask(int length)
{
    return length >= 64 ? ~quint64(0) : (quint64(1) << length) - 1;
}

} // namespace

quint64 ExtractSignalBits(const DbcSignal& signal, const uchar* data, int size)
{
    if (signal.startBit >= 64)
        return 0;   // beyond the 8 bytes read here
    uchar bytes[8] = {};
    std::memcpy(bytes, data, size_t(qBound(0, size, 8)));
    quint64 word = 0;
    if (signal.byteOrder == DbcByteOrder::Intel) {
        for (int i = 7; i >= 0; --i)
            word = (word << 8) | bytes[i];
        return (word >> signal.startBit) & LengthMask(signal.length);
    }
    for (int i = 0; i < 8; ++i)
        word = (word << 8) | bytes[i];
    // Motorola bits count from the most significant bit of byte 0 onwards.
    const int msbPosition = (signal.startBit / 8) * 8 + 7 - signal.startBit % 8;
    const int shift = 64 - msbPosition - signal.length;
    if (shift < 0)
        return (word << -shift) & LengthMask(signal.length);   // runs past the 8th byte
    return (word >> shift) & LengthMask(signal.length);
}

qint64 SignalRawSigned(const DbcSignal& signal, quint64 bits)
{
    if (signal.isSigned && signal.length < 64 && (bits >> (signal.length - 1)) & 1)
        bits |= ~LengthMask(signal.length);
    return qint64(bits);
}

double SignalPhysicalValue(const DbcSignal& signal, quint64 bits)
{
    double raw = 0.0;
    switch (signal.valueType) {
    case DbcValueType::Float:
        raw = double(std::bit_cast<float>(quint32(bits)));
        break;
    case DbcValueType::Double:
        raw = std::bit_cast<double>(bits);
        break;
    case DbcValueType::Integer:
        raw = signal.isSigned ? double(SignalRawSigned(signal, bits)) : double(bits);
        break;
    }
    return raw * signal.factor + signal.offset;
}

bool SignalPresent(const DbcMessage& message, const DbcSignal& signal, const uchar* data, int size)
{
    if (signal.multiplexValue < 0 || message.multiplexerIndex < 0)
        return true;
    const DbcSignal& multiplexer = message.signalList[message.multiplexerIndex];
    return ExtractSignalBits(multiplexer, data, size) == quint64(signal.multiplexValue);
}
