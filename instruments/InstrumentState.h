#pragma once

#include "instruments/InstrumentCore.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <span>
#include <variant>

// The state keys of the four instrument kinds: what each kind writes into its
// "MDIFormular" section and reads back, in which order, and with which value after
// creation. Widget-free; the forms copy these records to and from their displays.

struct TWertAnzeigeState {
    QString Name = QStringLiteral("Wert Anzeige");
    uint32_t NachrichtenID = 0;
    QString Term = QStringLiteral("(d0 << 8) + d1");
    QString Einheit = QStringLiteral("x");
    uint32_t WidgetColor = 16776960;   // aqua
    uint32_t SizeType = 1;
    int32_t PrecDigits = 0;
    TSignalChoice Signal;   // none: the term applies
};

struct TAnalogInstrumentState {
    QString Name = QStringLiteral("Analog Instrument");
    uint32_t NachrichtenID = 0;
    QString Einheit = QStringLiteral("x");
    QString Term = QStringLiteral("(d0 << 8) + d1");
    uint32_t WidgetColor = 16777215;   // white
    uint32_t SizeType = 1;
    int32_t MinWert = 0;
    int32_t MaxWert = 100;
    uint32_t SkalenTeilung = 10;
    uint32_t SkalenSubTeilung = 5;
    uint32_t IndMinimum = 30;
    uint32_t IndMaximum = 70;
    bool EnableMinRange = false;
    bool EnableMidRange = false;
    bool EnableMaxRange = false;
    uint32_t MinRangeColor = 32768;    // green
    uint32_t MidRangeColor = 65535;    // yellow
    uint32_t MaxRangeColor = 255;      // red
    TSignalChoice Signal;   // none: the term applies
};

struct TOszillogrammState {
    QString Name = QStringLiteral("Oszillogramm");
    uint32_t NachrichtenID = 0;
    QString Term = QStringLiteral("(d0 << 8) + d1");
    int32_t MinWert = 0;
    int32_t MaxWert = 10000;
    TSignalChoice Signal;   // none: the term applies
};

struct TBitIndikatorState {
    QString Name = QStringLiteral("Bit Indikator");
    uint32_t NachrichtenID = 0;
    QString Term = QStringLiteral("(d0 << 8) + d1");
    QStringList BitNames{QStringLiteral("Bit 0")};   // lamp n is named by entry n; may be empty
    TSignalChoice Signal;   // none: the term applies
};

// One key: its name and the field it stands for. The field's type gives the format:
// text as it is, uint32_t "%u", int32_t "%d", bool "1"/"0" (read as a number, above 0 is true).
template <class State>
struct TStateKey {
    const char* Name;
    std::variant<QString State::*, uint32_t State::*, int32_t State::*, bool State::*> Field;
};

template <class State>
struct TStateKeys {
    std::span<const TStateKey<State>> SaveOrder;
    std::span<const TStateKey<State>> LoadOrder;
};

const TStateKeys<TWertAnzeigeState>& StateKeys(const TWertAnzeigeState*);
const TStateKeys<TAnalogInstrumentState>& StateKeys(const TAnalogInstrumentState*);
const TStateKeys<TOszillogrammState>& StateKeys(const TOszillogrammState*);
const TStateKeys<TBitIndikatorState>& StateKeys(const TBitIndikatorState*);

// Appends the kind's lines key=value in its save order, then "SignalNachricht" and
// "Signal" only while a signal is chosen (so a window without one writes what it always
// did), the bit names last ("Bit%u").
template <class State>
void SaveStateLines(const State& state, QStringList& lines);

// Reads the kind's keys in its load order. A missing key, an empty value or a number
// that does not parse keeps the field's current value; "%u" fields also take
// 2147483648..4294967295 back as their 32-bit pattern. The signal comes from its two keys
// alone: without them the term applies. `applied` runs after each key
// that was present, so a form can pass the value on in the load order.
template <class State>
void LoadStateLines(const QStringList& lines, State& state,
                    const std::function<void(const char* key)>& applied = {});

// The bit number of a key "Bit<n>": the at most four characters after "Bit" (letter case
// ignored) as a decimal number. False for any other key.
bool BitKeyNumber(const QString& key, int& number);
// Enters `name` as bit `number`, first adding empty names up to it.
void SetBitName(QStringList& names, int number, const QString& name);

// A number as written with "%u": decimal up to 4294967295, or any 32-bit integer by the
// settings rule (a sign, "$", "0x"). False when the text is neither.
bool ParseUnsignedValue(const QString& text, uint32_t& value);
