/*
 * Turns a reading into an order-keeping 32-bit key and the key back into raw bits, a value or a
 * text. The constructor picks the kind once from the signal, and each conversion then switches on
 * it. For the raw kinds Bits undoes Key, and Value and the text methods go through Bits, so Key
 * and Bits must change together.
 */
#include "instruments/graphs/SampleCoding.h"

#include "databases/SignalDecode.h"

#include <bit>
#include <cmath>

namespace {

// Float bits as a whole number of the same order: negative floats count down from -1.
int32_t OrderedFloatKey(uint32_t bits)
{
    const int32_t key = int32_t(bits);
    // The sign bit stays and the other 31 bits flip, so applying this twice gives the input back:
    // -0.0 (0x80000000) becomes -1, and -1 becomes 0x80000000 again.
    return key >= 0 ? key : key ^ INT32_MAX;
}

} // namespace

TSampleCoding::TSampleCoding(const TDbcSignal& signal) : Signal(signal)
{
    // Tested first, so the raw kinds below have at most 32 bits and their keys fit.
    if (signal.Length > 32 || signal.ValueType == TDbcValueType::Double)
        CodingKind = TKind::Physical;
    else if (signal.ValueType == TDbcValueType::Float)
        CodingKind = TKind::Float;
    else
        CodingKind = signal.IsSigned ? TKind::Signed : TKind::Unsigned;
}

bool TSampleCoding::SameAs(const TSampleCoding& other) const
{
    if (CodingKind != other.CodingKind)
        return false;
    // These keys decode without length, factor or offset, so a difference in those does not
    // matter.
    if (CodingKind == TKind::Term || CodingKind == TKind::Physical)
        return true;
    return Signal.Length == other.Signal.Length && Signal.Factor == other.Signal.Factor
           && Signal.Offset == other.Signal.Offset;
}

int32_t TSampleCoding::Key(double reading) const
{
    switch (CodingKind) {
    case TKind::Term:
        return int32_t(reading);
    case TKind::Signed:
        return int32_t(SignalRawSigned(Signal, quint64(reading)));
    case TKind::Unsigned:
        // 32-bit raw values are moved down by half their range to fit.
        return int32_t(uint32_t(reading) ^ (Signal.Length == 32 ? 0x80000000u : 0));
    case TKind::Float:
        return OrderedFloatKey(uint32_t(reading));
    case TKind::Physical:
        return OrderedFloatKey(std::bit_cast<uint32_t>(float(reading)));
    }
    return 0;
}

quint64 TSampleCoding::Bits(int32_t key) const
{
    switch (CodingKind) {
    case TKind::Signed:
        // Cuts the sign extension off: key -1 of an 8-bit signal gives 0xFF. The 64-bit 1 keeps
        // the shift defined at length 32.
        return quint64(uint32_t(key)) & ((1ull << Signal.Length) - 1);
    case TKind::Unsigned:
        return uint32_t(key) ^ (Signal.Length == 32 ? 0x80000000u : 0);
    case TKind::Float:
        return uint32_t(OrderedFloatKey(uint32_t(key)));
    default:
        return 0;
    }
}

double TSampleCoding::Value(int32_t key) const
{
    switch (CodingKind) {
    case TKind::Term:
        return key;
    case TKind::Physical:
        return std::bit_cast<float>(uint32_t(OrderedFloatKey(uint32_t(key))));
    default:
        return SignalPhysicalValue(Signal, Bits(key));
    }
}

QString TSampleCoding::ValueText(int32_t key) const
{
    if (CodingKind == TKind::Term)
        return QString::number(key);
    if (CodingKind == TKind::Physical) {
        const QString number = QString::number(Value(key), 'g', 7).replace(QLatin1Char('.'), QLatin1Char(','));
        return Signal.Unit.isEmpty() ? number : number + QLatin1Char(' ') + Signal.Unit;
    }
    return SignalValueText(Signal, Bits(key));
}

QString TSampleCoding::ValueName(int32_t key) const
{
    if (!RawBits())
        return {};
    const TDbcValueText* text = FindValueText(Signal, Bits(key));
    return text ? text->Text : QString();
}
