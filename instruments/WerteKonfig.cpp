/*
 * Passes the values of the dialog's edits to and from a TWerteCin record, which WriteCin and
 * ReadCin exchange with the settings file. Saving and loading go through the same record, so a
 * value added to one direction needs its counterpart in the other. A signal's unit and decimals
 * can be proposed into the same edits.
 */
#include "instruments/WerteKonfig.h"

#include "core/SettingsFile.h"
#include "databases/SignalDecode.h"
#include "instruments/ColorBox.h"
#include "instruments/InstrumentState.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSpinBox>

QComboBox* MakeSizeEdit(QWidget* parent)
{
    // The order matters: the index is what gets saved as the size, and SetSizeType of the value
    // display uses the same 0, 1, 2.
    auto* box = new QComboBox(parent);
    box->addItems({QStringLiteral("klein"), QStringLiteral("mittel"), QStringLiteral("groß")});
    return box;
}

TWerteKonfigForm::TWerteKonfigForm(const TKonfigContext& context, QWidget* parent)
    : TKonfigDialog(context, parent, QStringLiteral("Instrumenten Konfiguration"), TWertAnzeigeState().Name)
    , EinheitEdit(new QLineEdit(this))
    , ColorEdit(new TColorBox(context.Prompts, this))
    , SizeEdit(MakeSizeEdit(this))
    , PrecDigitEdit(new QSpinBox(this))
{
    AddField(QStringLiteral("Einheit"), EinheitEdit);
    AddField(QStringLiteral("Farbe"), ColorEdit);
    AddField(QStringLiteral("Größe"), SizeEdit);
    auto* layoutGroup = new QGroupBox(QStringLiteral("Layout"), this);
    auto* groupRows = new QGridLayout(layoutGroup);
    PrecDigitEdit->setRange(0, 3);
    groupRows->addWidget(new QLabel(QStringLiteral("Nachkommastellen"), layoutGroup), 0, 0);
    groupRows->addWidget(PrecDigitEdit, 0, 1);
    groupRows->setColumnStretch(2, 1);
    Body->addWidget(layoutGroup);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TWerteKonfigForm::WriteCinFile(TSettingsFile& file) const
{
    TWerteCin cin;
    // Assigning through the base reference fills the common part alone; the display's own values
    // follow below.
    static_cast<TCinCommon&>(cin) = CommonValues();
    cin.Einheit = EinheitEdit->text();
    cin.BaseColor = static_cast<int32_t>(ColorEdit->Color());
    cin.WidgetSize = SizeEdit->currentIndex();
    cin.PrecDigits = PrecDigitEdit->value();
    WriteCin(file, QStringLiteral("TWertAnzeigeForm"), cin);
}

void TWerteKonfigForm::ReadCinFile(const TSettingsFile& file)
{
    TWerteCin cin;
    ReadCin(file, cin);
    SetCommonValues(cin);
    EinheitEdit->setText(cin.Einheit);
    ColorEdit->SetColor(static_cast<uint32_t>(cin.BaseColor));
    SizeEdit->setCurrentIndex(cin.WidgetSize);
    // The spin box limits what it is given to its range, so a stored 7 shows as 3.
    PrecDigitEdit->setValue(cin.PrecDigits);
}

void TWerteKonfigForm::ProposeFromSignal(const TDbcSignal& signal)
{
    EinheitEdit->setText(signal.Unit);
    // The limit is read from the edit, so a signal with 5 decimals proposes 3.
    PrecDigitEdit->setValue(std::min(SignalDecimals(signal), PrecDigitEdit->maximum()));
}
