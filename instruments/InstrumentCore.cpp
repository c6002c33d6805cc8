/*
 * Turns received frames into readings, either by evaluating a term over the data bytes or by
 * decoding a chosen database signal. Receive picks the path: a set choice goes to ReceiveSignal,
 * otherwise the bytes go into Variables and the evaluator runs. BindSignal keeps pointers into the
 * database, so it must run again after the database changes and before the next frame is received.
 * The free functions check terms and derive ranges, decimals and names for showing signals.
 */
#include "instruments/InstrumentCore.h"

#include "databases/SignalDecode.h"
#include "instruments/SampleStore.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace {

std::vector<TTermVariable> MakeTermVariables()
{
    std::vector<TTermVariable> variables;
    // The position in the vector matters as well as the name: Receive writes data byte i into
    // element i.
    for (unsigned i = 0; i < 8; ++i)
        variables.push_back({QStringLiteral("d%1").arg(i).toStdString(), 0});
    return variables;
}

} // namespace

QString DefaultTerm()
{
    return QStringLiteral("(d0 << 8) + d1");
}

QString TermErrorMessage(const QString& errorText)
{
    return QStringLiteral("Im Berechnungs Term ist ein Fehler aufgetretten:\r\n") + errorText;
}

TInstrumentCore::TInstrumentCore()
    : Variables(MakeTermVariables())
{
    SetTerm(DefaultTerm());
}

void TInstrumentCore::SetTerm(const QString& term)
{
    TermText = term;
    // Both forms of the term must change together: Term() returns the text, while Receive
    // evaluates the UTF-8 copy.
    TermUtf8 = term.toStdString();
}

QString MissingSignalText(const TSignalChoice& choice)
{
    return QStringLiteral("Signal „%1“ nicht in den geladenen Datenbanken").arg(choice.Signal);
}

void TInstrumentCore::SetSignal(const TSignalChoice& choice, const TSignalDatabase& database)
{
    Choice = choice;
    BindSignal(database);
}

void TInstrumentCore::BindSignal(const TSignalDatabase& database)
{
    BoundMessage = Choice.IsSet() ? database.FindMessageByName(Choice.Message) : nullptr;
    BoundSignal = BoundMessage ? BoundMessage->FindSignal(Choice.Signal) : nullptr;
    // Both pointers are set or both are null, so testing BoundSignal alone is enough before using
    // BoundMessage. When nothing is found, MessageId keeps its previous value.
    if (!BoundSignal)
        BoundMessage = nullptr;
    else
        MessageId = BoundMessage->Id;
}

TInstrumentCore::TOutcome TInstrumentCore::ReceiveSignal(const TCanMessage& message, double& value) const
{
    if (!BoundSignal || message.Id != BoundMessage->Id || (message.Flags & RemoteFlag)
        || ((message.Flags & ExtendedFlag) != 0) != BoundMessage->Extended)
        return TOutcome::Ignored;
    // Only eight data bytes are decoded, even if the length field says more.
    const int size = std::min<int>(message.Dlc, 8);
    if (!SignalPresent(*BoundMessage, *BoundSignal, message.Data, size))
        return TOutcome::Ignored;
    const quint64 bits = ExtractSignalBits(*BoundSignal, message.Data, size);
    // Raw mode keeps the low 32 bits, the same limit SignalBitNames puts on the number of lamps.
    value = SignalRawBits ? double(uint32_t(bits)) : SignalPhysicalValue(*BoundSignal, bits);
    return TOutcome::Value;
}

TInstrumentCore::TOutcome TInstrumentCore::Receive(const TCanMessage& message, double& value)
{
    if (!Active)
        return TOutcome::Ignored;
    // A chosen signal that is missing does not fall back to the term: ReceiveSignal ignores the
    // frame while nothing is bound.
    if (Choice.IsSet())
        return ReceiveSignal(message, value);
    if (message.Id != MessageId)
        return TOutcome::Ignored;
    for (size_t i = 0; i < 8; ++i)
        Variables[i].Value = message.Data[i];
    try {
        value = TermEvaluator.Evaluate(TermUtf8, Variables);
        return TOutcome::Value;
    } catch (const ETermError&) {
        // Switching off here means a bad term reports one failure instead of one for each matching
        // frame.
        Active = false;
        Failure = TermErrorMessage(QString::fromStdString(TermEvaluator.GetErrorText()));
        return TOutcome::Failed;
    }
}

TTermCheck CheckTerm(const QString& term)
{
    // A local evaluator, so checking a term in a dialog leaves a running instrument's variables
    // and error text alone.
    TIntTerm evaluator;
    TTermCheck check;
    if (term.size() > MaxTermLength) {
        check.Ok = false;
        check.Message = QStringLiteral("Der Berechnungs-Term ist zu lang: höchstens %1 Zeichen sind möglich, er hat %2.")
                            .arg(MaxTermLength).arg(term.size());
        // Positions count from 1, so the mark starts at the first character beyond the limit and
        // covers the rest.
        check.Pos = int32_t(MaxTermLength + 1);   // marks what is too much
        check.Len = int32_t(term.size() - MaxTermLength);
        return check;
    }
    try {
        evaluator.Evaluate(term.toStdString(), MakeTermVariables());
    } catch (const ETermError&) {
        check.Ok = false;
        check.Message = TermErrorMessage(QString::fromStdString(evaluator.GetErrorText()));
        if (!evaluator.GetErrorPos(check.Pos, check.Len))
            check.Pos = check.Len = 0;
    }
    return check;
}

int32_t WholeReading(double value)
{
    // NaN would pass both range tests below, as comparisons with it are false, and reach an
    // undefined cast.
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    if (rounded <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(rounded);
}

std::optional<TSignalRange> SignalRange(const TDbcSignal& signal)
{
    if (signal.Minimum != 0 || signal.Maximum != 0)
        return TSignalRange{std::min(signal.Minimum, signal.Maximum), std::max(signal.Minimum, signal.Maximum)};
    if (signal.ValueType != TDbcValueType::Integer)
        return std::nullopt;
    const int length = std::clamp(signal.Length, 1, 64);
    // ldexp handles all 64 bits, where an integer shift by 64 would be undefined. A signed 8-bit
    // signal has a span of 128, so its raw values run from -128 to 127; factor 0.5 and offset 10
    // make that -54 to 73.5.
    const double span = std::ldexp(1.0, signal.IsSigned ? length - 1 : length);
    const double rawMin = signal.IsSigned ? -span : 0.0;
    const double rawMax = span - 1;
    const double a = rawMin * signal.Factor + signal.Offset;
    const double b = rawMax * signal.Factor + signal.Offset;
    // A negative factor turns the ends around, so they are sorted again.
    return TSignalRange{std::min(a, b), std::max(a, b)};
}

int SignalSampleDecimals(const TDbcSignal& signal)
{
    // Half the 32-bit range: readings up to twice the range's bounds still fit.
    constexpr double Room = 1e9;
    const std::optional<TSignalRange> range = SignalRange(signal);
    if (!range)
        return 0;
    const double largest = std::max(std::fabs(range->Min), std::fabs(range->Max));
    int decimals = std::min(SignalDecimals(signal), MaxSampleDecimals);
    // Drops decimals until the largest reading fits: for 5000, six decimals would need 5e9, five
    // need 5e8 and stay. The negated test also counts a NaN product as too large.
    while (decimals > 0 && !(largest * DecimalScale(decimals) <= Room))
        --decimals;
    return decimals;
}

QStringList SignalBitNames(const TDbcSignal& signal)
{
    if (signal.Length <= 1)
        return {signal.Name};
    QStringList names;
    for (int bit = 0; bit < std::min(signal.Length, 32); ++bit)
        names << QStringLiteral("%1 Bit %2").arg(signal.Name).arg(bit);
    return names;
}
