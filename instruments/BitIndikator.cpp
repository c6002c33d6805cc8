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
    SetDirtyWidget(Lamps);
    Lamps->move(0, 0);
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
    setFixedSize(Lamps->size());
    FitFrame();
}

const QStringList& TBitIndikatorForm::BitNames() const
{
    return Lamps->Names();
}

void TBitIndikatorForm::ShowReading(int32_t value, const TCanMessage&)
{
    if (value == Lamps->Reading())
        return;
    Lamps->SetReading(value);
    MarkDirty();
}

void TBitIndikatorForm::SaveState(QStringList& lines)
{
    SaveStateLines(TBitIndikatorState{windowTitle(), Core.MessageId, Core.Term(), BitNames()}, lines);
}

void TBitIndikatorForm::LoadState(const QStringList& lines)
{
    TBitIndikatorState state{windowTitle(), Core.MessageId, Core.Term(), BitNames()};
    LoadStateLines(lines, state);
    SetCaption(state.Name);
    Core.MessageId = state.NachrichtenID;
    Core.SetTerm(state.Term);
    SetBitNames(state.BitNames);
}

void TBitIndikatorForm::Configure()
{
    TBitKonfigForm dialog(KonfigContext(), this);
    dialog.NameEdit->setText(windowTitle());
    dialog.SetMessageId(Core.MessageId);
    dialog.BerechnungsTermEdit->setText(Core.Term());
    dialog.SetBitNames(BitNames());
    if (!RunKonfig(dialog))
        return;
    Core.MessageId = dialog.MessageId();
    Core.SetTerm(dialog.BerechnungsTermEdit->text());
    SetBitNames(dialog.BitNames());
    SetCaption(dialog.NameEdit->text());
}
