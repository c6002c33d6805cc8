#include "instruments/InstrumentCore.h"

namespace {

std::vector<TTermVariable> MakeTermVariables()
{
    std::vector<TTermVariable> variables;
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
    TermUtf8 = term.toStdString();
}

TInstrumentCore::TOutcome TInstrumentCore::Receive(const TCanMessage& message, int32_t& value)
{
    if (!Active || message.Id != MessageId)
        return TOutcome::Ignored;
    for (size_t i = 0; i < 8; ++i)
        Variables[i].Value = message.Data[i];
    try {
        value = TermEvaluator.Evaluate(TermUtf8, Variables);
        return TOutcome::Value;
    } catch (const ETermError&) {
        Active = false;
        Failure = TermErrorMessage(QString::fromStdString(TermEvaluator.GetErrorText()));
        return TOutcome::Failed;
    }
}

TTermCheck CheckTerm(const QString& term)
{
    TIntTerm evaluator;
    TTermCheck check;
    if (term.size() > MaxTermLength) {
        check.Ok = false;
        check.Message = QStringLiteral("Der Berechnungs-Term ist zu lang: höchstens %1 Zeichen sind möglich, er hat %2.")
                            .arg(MaxTermLength).arg(term.size());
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
