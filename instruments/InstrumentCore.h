#pragma once

#include "core/CanMessage.h"
#include "core/SettingsFile.h"
#include "instruments/IntegerTerm.h"

#include <QString>
#include <string>
#include <vector>

// The term every new instrument starts with.
QString DefaultTerm();

// The first line of every term error box; the evaluator's text follows it.
QString TermErrorMessage(const QString& errorText);

// What every instrument kind does with a received frame: it watches one identifier,
// binds the eight data bytes to d0..d7 and evaluates its term while it is active.
// Widget-free, so each kind's form only shows the result.
class TInstrumentCore {
public:
    enum class TOutcome { Ignored, Value, Failed };

    TInstrumentCore();

    uint32_t MessageId = 0;
    bool Active = true;

    const QString& Term() const { return TermText; }
    void SetTerm(const QString& term);

    // Ignored while inactive or for another identifier (the value alone counts, standard
    // and extended alike). A failure clears Active, so later frames are ignored until the
    // user switches the instrument on again; FailureText then holds the box's text.
    TOutcome Receive(const TCanMessage& message, int32_t& value);
    const QString& FailureText() const { return Failure; }

    // d0..d7 as bound by the last evaluated frame.
    const std::vector<TTermVariable>& TermVariables() const { return Variables; }

private:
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
