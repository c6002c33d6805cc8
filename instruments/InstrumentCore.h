#pragma once

#include "core/CanMessage.h"
#include "core/SettingsFile.h"
#include "databases/SignalDatabase.h"
#include "instruments/IntegerTerm.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

// The term every new instrument starts with.
QString DefaultTerm();

// The first line of every term error box; the evaluator's text follows it.
QString TermErrorMessage(const QString& errorText);

// A signal of the loaded databases, by the names it is stored under: names stay valid
// when a database is edited and its identifiers change. Empty: the term applies.
struct TSignalChoice {
    QString Message;
    QString Signal;

    bool IsSet() const { return !Signal.isEmpty(); }
    bool operator==(const TSignalChoice&) const = default;
};

// "Signal „X“ nicht in den geladenen Datenbanken"
QString MissingSignalText(const TSignalChoice& choice);

// What every instrument kind does with a received frame: it watches one identifier,
// binds the eight data bytes to d0..d7 and evaluates its term while it is active; or,
// with a signal chosen, decodes that signal's physical value instead of the term.
// Widget-free, so each kind's form only shows the result.
class TInstrumentCore {
public:
    enum class TOutcome { Ignored, Value, Failed };

    TInstrumentCore();

    uint32_t MessageId = 0;
    bool Active = true;
    // A signal's reading is its raw bits rather than its physical value (the lamps).
    bool SignalRawBits = false;

    const QString& Term() const { return TermText; }
    void SetTerm(const QString& term);

    // A chosen signal sets the term aside; it is looked up in `database` at once and again
    // by BindSignal after the databases changed. Found, it gives MessageId.
    const TSignalChoice& Signal() const { return Choice; }
    void SetSignal(const TSignalChoice& choice, const TSignalDatabase& database);
    void BindSignal(const TSignalDatabase& database);
    // A signal is chosen but not in the loaded databases: nothing is shown.
    bool SignalMissing() const { return Choice.IsSet() && !BoundSignal; }
    // The chosen signal as the loaded databases define it; null for a term or a missing signal.
    const TDbcSignal* SignalDefinition() const { return BoundSignal; }

    // Ignored while inactive or for another identifier (the value alone counts, standard
    // and extended alike). A failure clears Active, so later frames are ignored until the
    // user switches the instrument on again; FailureText then holds the box's text.
    // With a signal: ignored unless identifier and format are the message's, the frame is
    // no remote frame and carries the signal (multiplexing); never fails.
    TOutcome Receive(const TCanMessage& message, double& value);
    const QString& FailureText() const { return Failure; }

    // d0..d7 as bound by the last evaluated frame.
    const std::vector<TTermVariable>& TermVariables() const { return Variables; }

private:
    TOutcome ReceiveSignal(const TCanMessage& message, double& value) const;

    TSignalChoice Choice;
    const TDbcMessage* BoundMessage = nullptr;
    const TDbcSignal* BoundSignal = nullptr;
    QString TermText;
    std::string TermUtf8;   // converted once, so a frame costs no allocation
    TIntTerm TermEvaluator;
    std::vector<TTermVariable> Variables;
    QString Failure;
};

// The longest term a dialog accepts: what the settings file and ".cin" files read back whole.
constexpr qsizetype MaxTermLength = TSettingsFile::MaxValueLength;

// The dialogs' check on OK: no longer than MaxTermLength, and evaluated once with d0..d7
// all 0.
struct TTermCheck {
    bool Ok = true;
    QString Message;   // the whole box text on failure
    int32_t Pos = 0;   // 1-based start of the erroneous part, 0 when nothing is marked
    int32_t Len = 0;
};
TTermCheck CheckTerm(const QString& term);

// A reading as a whole number for the displays that hold one: rounded, held at the
// ends of the 32-bit range.
int32_t WholeReading(double value);

// The physical range the signal can show: its minimum and maximum, or where both are 0
// what its length, sign, factor and offset give. None for a float signal without them.
struct TSignalRange {
    double Min = 0;
    double Max = 0;
};
std::optional<TSignalRange> SignalRange(const TDbcSignal& signal);

// Decimals the oscillogram keeps of the signal's readings in its 32-bit samples: those the
// factor and offset need, at most six, and fewer where the signal's whole range would not
// fit with room to spare. None where no range is known.
int SignalSampleDecimals(const TDbcSignal& signal);

// One lamp name per bit the lamps can show (at most 32): the signal's name for a
// single bit, else "<Name> Bit <n>".
QStringList SignalBitNames(const TDbcSignal& signal);
