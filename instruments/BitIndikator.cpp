#include "instruments/BitIndikator.h"

#include "app/ChildOwner.h"
#include "core/ValueFormat.h"
#include "instruments/BitNames.h"
#include "instruments/LampColumn.h"

#include <QAction>
#include <QMdiSubWindow>

TBitIndikatorForm::TBitIndikatorForm(TChildOwner& owner)
    : TStandInInstrumentForm(owner)
{
    setWindowTitle(QStringLiteral("Bit Indikator"));
    Lamps = new TLampColumn(Owner().CheckerImages(), this);
    Lamps->move(0, 0);
    BitIndikMenu = MakePopup(QStringLiteral("Konfiguration"));
    FormResize();
    AddToWindowMenu();
}

QSize TBitIndikatorForm::DesignedSize() const
{
    return Lamps->size();
}

void TBitIndikatorForm::FormResize()
{
    setFixedSize(Lamps->size());
    if (QMdiSubWindow* frame = SubWindow())
        frame->adjustSize();
}

void TBitIndikatorForm::SetBitNames(const QStringList& names)
{
    Lamps->SetNames(names);
    FormResize();
}

const QStringList& TBitIndikatorForm::BitNames() const
{
    return Lamps->Names();
}

void TBitIndikatorForm::SaveState(QStringList& state)
{
    state << QStringLiteral("Name=") + windowTitle() << QStringLiteral("NachrichtenID=%1").arg(MessageId)
          << QStringLiteral("Term=") + Term;
    SaveBitNames(BitNames(), state);
}

void TBitIndikatorForm::LoadState(const QStringList& state)
{
    setWindowTitle(ReadStringValue(state, QStringLiteral("Name"), windowTitle()));
    MessageId = uint32_t(ReadIntValue(state, QStringLiteral("NachrichtenID"), int32_t(MessageId)));
    Term = ReadStringValue(state, QStringLiteral("Term"), Term);
    SetBitNames(BitNamesFromState(state));
    if (WindowMenuItem)
        WindowMenuItem->setText(windowTitle());
}

void TBitIndikatorForm::ShowReading(int32_t value, const TCanMessage&)
{
    Lamps->SetReading(value);
}
