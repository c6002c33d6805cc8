/*
 * Converts instrument state records to key=value text lines and back, driven by tables that pair a
 * key name with a pointer to the record's field. StateKeys picks the tables by record type;
 * SaveStateLines walks the save order and LoadStateLines the load order, and both let the field's
 * type choose the text format. The signal choice and the bit names are not in the tables, so both
 * functions handle them separately afterwards. Loading works on a record that already holds
 * values, because absent text or number keys leave their fields alone.
 */
#include "instruments/InstrumentState.h"

#include "core/ValueFormat.h"

#include <type_traits>

namespace {

using W = TWertAnzeigeState;
// Row order is the order of the written lines. A renamed key is no longer found in existing files,
// so its field would keep the value it had before loading.
const TStateKey<W> WertAnzeigeKeys[] = {
    {"Name", &W::Name}, {"NachrichtenID", &W::NachrichtenID}, {"Term", &W::Term}, {"Einheit", &W::Einheit},
    {"WidgetColor", &W::WidgetColor}, {"SizeType", &W::SizeType}, {"PrecDigits", &W::PrecDigits}};

using A = TAnalogInstrumentState;
// Must hold the same keys as AnalogLoadKeys, or a field is saved but not loaded, or the reverse.
// Only the range order differs: loading 200 to 300 over the initial 0 to 100 passes through 0 to
// 300, not through 200 to 100.
const TStateKey<A> AnalogSaveKeys[] = {
    {"Name", &A::Name}, {"NachrichtenID", &A::NachrichtenID}, {"Einheit", &A::Einheit}, {"Term", &A::Term},
    {"WidgetColor", &A::WidgetColor}, {"SizeType", &A::SizeType}, {"MinWert", &A::MinWert}, {"MaxWert", &A::MaxWert},
    {"SkalenTeilung", &A::SkalenTeilung}, {"SkalenSubTeilung", &A::SkalenSubTeilung},
    {"IndMinimum", &A::IndMinimum}, {"IndMaximum", &A::IndMaximum},
    {"EnableMinRange", &A::EnableMinRange}, {"EnableMidRange", &A::EnableMidRange}, {"EnableMaxRange", &A::EnableMaxRange},
    {"MinRangeColor", &A::MinRangeColor}, {"MidRangeColor", &A::MidRangeColor}, {"MaxRangeColor", &A::MaxRangeColor}};
// The maximum comes before the minimum, so a saved range never trips the gauge's own checks.
const TStateKey<A> AnalogLoadKeys[] = {
    {"Name", &A::Name}, {"NachrichtenID", &A::NachrichtenID}, {"Einheit", &A::Einheit}, {"Term", &A::Term},
    {"WidgetColor", &A::WidgetColor}, {"SizeType", &A::SizeType}, {"MaxWert", &A::MaxWert}, {"MinWert", &A::MinWert},
    {"SkalenTeilung", &A::SkalenTeilung}, {"SkalenSubTeilung", &A::SkalenSubTeilung},
    {"IndMinimum", &A::IndMinimum}, {"IndMaximum", &A::IndMaximum},
    {"EnableMinRange", &A::EnableMinRange}, {"EnableMidRange", &A::EnableMidRange}, {"EnableMaxRange", &A::EnableMaxRange},
    {"MinRangeColor", &A::MinRangeColor}, {"MidRangeColor", &A::MidRangeColor}, {"MaxRangeColor", &A::MaxRangeColor}};

using O = TOszillogrammState;
const TStateKey<O> OszillogrammKeys[] = {
    {"Name", &O::Name}, {"NachrichtenID", &O::NachrichtenID}, {"Term", &O::Term}, {"MinWert", &O::MinWert},
    {"MaxWert", &O::MaxWert}};

using B = TBitIndikatorState;
const TStateKey<B> BitIndikatorKeys[] = {{"Name", &B::Name}, {"NachrichtenID", &B::NachrichtenID}, {"Term", &B::Term}};

// Used for reading only; SaveStateLines spells the prefix out in its own format text, so the two
// must change together.
const QString BitPrefix = QStringLiteral("Bit");
const QString SignalMessageKey = QStringLiteral("SignalNachricht");
const QString SignalKey = QStringLiteral("Signal");

QString KeyValueText(const QStringList& lines, const QString& key)
{
    // Empty for a missing key as for an empty value: both keep the current value.
    return ReadStringValue(lines, key, QString());
}

} // namespace

// The pointer only selects the overload and is never dereferenced.
const TStateKeys<W>& StateKeys(const W*)
{
    static const TStateKeys<W> keys{WertAnzeigeKeys, WertAnzeigeKeys};
    return keys;
}

const TStateKeys<A>& StateKeys(const A*)
{
    static const TStateKeys<A> keys{AnalogSaveKeys, AnalogLoadKeys};
    return keys;
}

const TStateKeys<O>& StateKeys(const O*)
{
    static const TStateKeys<O> keys{OszillogrammKeys, OszillogrammKeys};
    return keys;
}

const TStateKeys<B>& StateKeys(const B*)
{
    static const TStateKeys<B> keys{BitIndikatorKeys, BitIndikatorKeys};
    return keys;
}

bool ParseUnsignedValue(const QString& text, uint32_t& value)
{
    // Plain digits as "%u" writes them, above the signed range too.
    uint64_t decimal = 0;
    qsizetype pos = 0;
    // Eleven digits are one more than 4294967295 has, so the sum cannot overflow 64 bits, and
    // longer texts stop short of their end and fall through to ParseIntValue.
    for (; pos < text.size() && pos < 11 && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9'); ++pos)
        decimal = decimal * 10 + (text[pos].unicode() - '0');
    if (pos > 0 && pos == text.size() && decimal <= 0xFFFFFFFFull) {
        value = static_cast<uint32_t>(decimal);
        return true;
    }
    int32_t signedValue;
    if (!ParseIntValue(text, signedValue))
        return false;
    // A negative number keeps its bit pattern: -1 becomes 4294967295. On failure above, value is
    // left untouched.
    value = static_cast<uint32_t>(signedValue);
    return true;
}

bool BitKeyNumber(const QString& key, int& number)
{
    if (!key.startsWith(BitPrefix, Qt::CaseInsensitive))
        return false;
    // Four digits cap the number at 9999, which also bounds how far SetBitName can grow the list.
    const QString digits = key.mid(BitPrefix.size(), 4);
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    number = digits.toInt();
    return true;
}

// The number must not be negative. Entering bit 3 into an empty list makes four entries, the first
// three empty; a number entered twice keeps the later name.
void SetBitName(QStringList& names, int number, const QString& name)
{
    while (names.size() <= number)
        names.append(QString());
    names[number] = name;
}

template <class State>
void SaveStateLines(const State& state, QStringList& lines)
{
    for (const TStateKey<State>& key : StateKeys(&state).SaveOrder) {
        const QString name = QLatin1String(key.Name);
        std::visit([&](auto field) {
            using T = std::remove_cvref_t<decltype(state.*field)>;
            if constexpr (std::is_same_v<T, QString>)
                lines << name + QLatin1Char('=') + state.*field;
            else if constexpr (std::is_same_v<T, bool>)
                lines << name + (state.*field ? QStringLiteral("=1") : QStringLiteral("=0"));
            else
                lines << name + QLatin1Char('=') + QString::number(state.*field);
        }, key.Field);
    }
    if (state.Signal.IsSet())
        lines << SignalMessageKey + QLatin1Char('=') + state.Signal.Message << SignalKey + QLatin1Char('=') + state.Signal.Signal;
    // Only this record has BitNames, so the branch must be discarded at compile time for the
    // others. An empty list writes no line and therefore loads as the single name "Bit 0".
    if constexpr (std::is_same_v<State, TBitIndikatorState>)
        for (qsizetype n = 0; n < state.BitNames.size(); ++n)
            lines << QStringLiteral("Bit%1=%2").arg(n).arg(state.BitNames[n]);
}

template <class State>
void LoadStateLines(const QStringList& lines, State& state, const std::function<void(const char*)>& applied)
{
    for (const TStateKey<State>& key : StateKeys(&state).LoadOrder) {
        const QString text = KeyValueText(lines, QLatin1String(key.Name));
        bool taken = false;
        std::visit([&](auto field) {
            using T = std::remove_cvref_t<decltype(state.*field)>;
            if constexpr (std::is_same_v<T, QString>) {
                // An empty text does not survive a round trip: "Einheit=" read into a new record
                // leaves "x".
                taken = !text.isEmpty();
                if (taken)
                    state.*field = text;
            } else if constexpr (std::is_same_v<T, bool>) {
                // Read as a number: above 0 shows, anything else (missing too) hides.
                int32_t number = 0;
                // Unlike the other types, a switch counts as taken even when its key is missing,
                // so it is reset to false and the callback still runs.
                taken = true;
                state.*field = !text.isEmpty() && ParseIntValue(text, number) && number > 0;
            } else if constexpr (std::is_same_v<T, uint32_t>) {
                taken = ParseUnsignedValue(text, state.*field);
            } else {
                taken = ParseIntValue(text, state.*field);
            }
        }, key.Field);
        // The field is already stored when the callback runs, but Signal still holds its value
        // from before loading.
        if (taken && applied)
            applied(key.Name);
    }
    // Replaces any earlier choice, with empty texts when the keys are missing. No callback
    // announces it, so the caller must take it from the record.
    state.Signal = {KeyValueText(lines, SignalMessageKey), KeyValueText(lines, SignalKey)};
    if constexpr (std::is_same_v<State, TBitIndikatorState>) {
        // Starts empty so that names from before loading do not remain. Gaps become empty names:
        // "Bit2=Pump" alone gives three entries.
        QStringList names;
        for (const QString& line : lines) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            int number = 0;
            // Splitting at the first equals sign keeps later ones in the name.
            if (equals > 0 && BitKeyNumber(line.left(equals), number))
                SetBitName(names, number, line.mid(equals + 1));
        }
        state.BitNames = names.isEmpty() ? QStringList{QStringLiteral("Bit 0")} : names;
        if (applied)
            applied("Bit");
    }
}

// The template bodies are visible only here, so each record type needs its instantiation to link.
// A new kind also needs its key table and a StateKeys overload.
#define TELVARIN_STATE_KIND(State)                                            \
    template void SaveStateLines<State>(const State&, QStringList&);          \
    template void LoadStateLines<State>(const QStringList&, State&, const std::function<void(const char*)>&);
TELVARIN_STATE_KIND(TWertAnzeigeState)
TELVARIN_STATE_KIND(TAnalogInstrumentState)
TELVARIN_STATE_KIND(TOszillogrammState)
TELVARIN_STATE_KIND(TBitIndikatorState)
#undef TELVARIN_STATE_KIND
