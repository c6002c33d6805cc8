/*
 * Turns each reading into a 32-bit pattern for a column of lamps and keeps the window as large as
 * that column. Caption, message id, term, bit names and signal travel together: they start from
 * the defaults, come back from saved state lines, or are edited in the dialog. All three ways pass
 * the names through SetBitNames, so the window size follows the number of lamps.
 */
#include "instruments/BitIndikator.h"

#include "instruments/BitIndikatorKonfig.h"
#include "instruments/InstrumentState.h"
#include "instruments/LampColumn.h"
#include "ui/ChildOwner.h"

#include <QLineEdit>

TBitIndikatorForm::TBitIndikatorForm(TChildOwner& owner)
    : TInstrumentForm(owner), Lamps(new TLampColumn(owner.CheckerImages(), this))
{
    const TBitIndikatorState initial;
    setWindowTitle(initial.Name);
    SetNoCloseNoMaximise();
    CreatePopupMenu(QStringLiteral("Konfiguration"));
    SetRepaint([this] { Lamps->UpdateChangedLamps(); });
    Lamps->move(0, 0);
    Core.SignalRawBits = true;   // the lamps show the signal's bits as they stand in the frame
    Core.MessageId = initial.NachrichtenID;
    Core.SetTerm(initial.Term);
    SetBitNames(initial.BitNames);
    AddToWindowMenu();
}

QSize TBitIndikatorForm::DesignedSize() const
{
    // The frame is fitted to the client area once it exists.
    return Lamps->size() + QSize(10, 30);
}

QSize TBitIndikatorForm::sizeHint() const
{
    return Lamps->size();
}

void TBitIndikatorForm::SetBitNames(const QStringList& names)
{
    Lamps->SetNames(names);
    // The size is read after SetNames, and the frame is fitted only once the client area has its
    // new size.
    setFixedSize(Lamps->size());
    FitFrame();
}

const QStringList& TBitIndikatorForm::BitNames() const
{
    return Lamps->Names();
}

// The step through int64_t keeps the bits of values above the int32_t range: 4294967295.0 becomes
// -1, all 32 lamps' bits set.
void TBitIndikatorForm::ShowReading(double value, const TCanMessage&)
{
    // A term's result, or a signal's low 32 bits: both fit 64 bits whole.
    const int32_t reading = int32_t(int64_t(value));
    if (reading == Lamps->Reading())
        return;
    Lamps->SetReading(reading);
    MarkDirty();
}

TBitIndikatorState TBitIndikatorForm::State() const
{
    return {windowTitle(), Core.MessageId, Core.Term(), BitNames(), Core.Signal()};
}

void TBitIndikatorForm::SaveState(QStringList& lines)
{
    SaveStateLines(State(), lines);
}

void TBitIndikatorForm::LoadState(const QStringList& lines)
{
    TBitIndikatorState state = State();
    LoadStateLines(lines, state);
    SetCaption(state.Name);
    Core.MessageId = state.NachrichtenID;
    Core.SetTerm(state.Term);
    SetBitNames(state.BitNames);
    ApplySignal(state.Signal);
}

void TBitIndikatorForm::Configure()
{
    TBitKonfigForm dialog(KonfigContext(), this);
    dialog.NameEdit->setText(windowTitle());
    dialog.SetMessageId(Core.MessageId);
    dialog.BerechnungsTermEdit->setText(Core.Term());
    dialog.SetBitNames(BitNames());
    dialog.SetSignalChoice(Core.Signal());
    // The window's own values are assigned only after this returns true; until then the dialog
    // works on copies.
    if (!RunKonfig(dialog))
        return;
    Core.MessageId = dialog.MessageId();
    Core.SetTerm(dialog.BerechnungsTermEdit->text());
    SetBitNames(dialog.BitNames());
    ApplySignal(dialog.SignalChoice());
    SetCaption(dialog.NameEdit->text());
}
