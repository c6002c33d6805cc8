/*
 * Builds the configuration dialog of a gauge, moves its values to and from a settings file and
 * proposes a scale for a chosen signal. WriteCinFile and ReadCinFile mirror each other through one
 * TAnalogCin record, so a new field belongs in both. ProposeFromSignal takes unit and scale from
 * the signal and moves the colour bounds along, except those the user has edited. The constructor
 * therefore watches the two bound fields, and SettingLimits tells the dialog's own changes from
 * the user's.
 */
#include "instruments/AnalogKonfig.h"

#include "core/SettingsFile.h"
#include "instruments/ColorBox.h"
#include "instruments/GaugeScale.h"
#include "instruments/InstrumentCore.h"
#include "instruments/InstrumentState.h"
#include "instruments/WerteKonfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <cmath>
#include <limits>

namespace {

QSpinBox* MakeSpin(QWidget* parent)
{
    // The spin edits have no limits of their own.
    auto* spin = new QSpinBox(parent);
    // A new QSpinBox covers 0 to 99 only, which would cut a scale end of 255 or a negative one.
    spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return spin;
}

} // namespace

// The base class is initialised before the members, so typ is still intact when the default name
// is chosen by it; only afterwards is it moved into Typ.
TAnalogKonfigForm::TAnalogKonfigForm(const TKonfigContext& context, QWidget* parent, QString typ)
    : TKonfigDialog(context, parent, QStringLiteral("Instrumenten Konfiguration"),
                    typ == QLatin1String("TOszillogrammForm") ? TOszillogrammState().Name : TAnalogInstrumentState().Name)
    , EinheitEdit(new QLineEdit(this))
    , ColorEdit(new TColorBox(context.Prompts, this))
    , SizeEdit(MakeSizeEdit(this))
    , Typ(std::move(typ))
{
    AddField(QStringLiteral("Einheit"), EinheitEdit);
    AddField(QStringLiteral("Farbe"), ColorEdit);
    AddField(QStringLiteral("Größe"), SizeEdit);

    auto* skala = new QGroupBox(QStringLiteral("Skala"), this);
    auto* grid = new QGridLayout(skala);
    MinSkalaSpin = MakeSpin(skala);
    MaxSkalaSpin = MakeSpin(skala);
    SkalaTeilungSpin = MakeSpin(skala);
    SkalaUnterteilungSpin = MakeSpin(skala);
    IndMinSpin = MakeSpin(skala);
    IndMaxSpin = MakeSpin(skala);
    const std::pair<const char*, QSpinBox*> spins[] = {
        {"Min. Wert", MinSkalaSpin}, {"Max. Wert", MaxSkalaSpin}, {"Hauptteilung", SkalaTeilungSpin},
        {"Unterteilung", SkalaUnterteilungSpin}, {"Min - Mid Wert", IndMinSpin}, {"Mid - Max Wert", IndMaxSpin}};
    int index = 0;
    for (const auto& [label, spin] : spins) {
        // Two columns of label and spin edit.
        const int row = index / 2;
        // Index 3, "Unterteilung", gets row 1 with its label in column 2 and its spin box in
        // column 3.
        const int column = (index % 2) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(label), skala), row, column);
        grid->addWidget(spin, row, column + 1);
        ++index;
    }
    // Each check box with its colour, row by row: Tab goes in the order the widgets are made.
    const std::tuple<const char*, QCheckBox*&, TColorBox*&> ranges[] = {
        {"Min Range", MinRangeCheck, MinRangeColorEdit},
        {"Mid Range", MidRangeCheck, MidRangeColorEdit},
        {"Max Range", MaxRangeCheck, MaxRangeColorEdit}};
    // The tuples hold references to the member pointers, so assigning to check and color sets the
    // members themselves. The pointers have no value before this loop.
    for (const auto& [caption, check, color] : ranges) {
        // The row count grows with each row added: the six spin boxes fill rows 0 to 2, so the
        // range rows become 3, 4 and 5.
        const int row = grid->rowCount();
        check = new QCheckBox(QString::fromLatin1(caption), skala);
        color = new TColorBox(context.Prompts, skala);
        grid->addWidget(check, row, 0);
        grid->addWidget(color, row, 1);
    }
    Body->addWidget(skala);
    // Ties the dialog to the size its layout asks for, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // What the user changes in the open dialog; the program's own settings are no change.
    for (QSpinBox* spin : {IndMinSpin, IndMaxSpin})
        connect(spin, &QSpinBox::valueChanged, this, [this, spin] {
            // Values set before the dialog is shown, as the instrument does when it fills the
            // fields, are kept out by isVisible. SettingLimits keeps out those the dialog sets
            // while it is open.
            if (isVisible() && !SettingLimits)
                (spin == IndMinSpin ? IndMinChanged : IndMaxChanged) = true;
        });
}

void TAnalogKonfigForm::WriteCinFile(TSettingsFile& file) const
{
    TAnalogCin cin;
    // Assigns just the part that TAnalogCin inherits from TCinCommon; the lines below fill in the
    // gauge's own fields.
    static_cast<TCinCommon&>(cin) = CommonValues();
    cin.Einheit = EinheitEdit->text();
    // Colours go into the record as signed numbers with the same bits: 0x80000005 becomes
    // -2147483643, and the cast in ReadCinFile turns it back.
    cin.BaseColor = static_cast<int32_t>(ColorEdit->Color());
    cin.WidgetSize = SizeEdit->currentIndex();
    cin.MinSkala = MinSkalaSpin->value();
    cin.MaxSkala = MaxSkalaSpin->value();
    cin.SkalenTeilung = SkalaTeilungSpin->value();
    cin.SkalenUnterTeilung = SkalaUnterteilungSpin->value();
    cin.IndMin = IndMinSpin->value();
    cin.IndMax = IndMaxSpin->value();
    cin.EnableMinRange = MinRangeCheck->isChecked();
    cin.EnableMidRange = MidRangeCheck->isChecked();
    cin.EnableMaxRange = MaxRangeCheck->isChecked();
    cin.MinRangeColor = static_cast<int32_t>(MinRangeColorEdit->Color());
    cin.MidRangeColor = static_cast<int32_t>(MidRangeColorEdit->Color());
    cin.MaxRangeColor = static_cast<int32_t>(MaxRangeColorEdit->Color());
    WriteCin(file, Typ, cin);
}

void TAnalogKonfigForm::ReadCinFile(const TSettingsFile& file)
{
    // The file's bounds belong to its scale, as the instrument's own did.
    const QScopedValueRollback loading(SettingLimits, true);
    // Edits made before loading no longer count, so a signal chosen afterwards moves both bounds
    // again.
    IndMinChanged = IndMaxChanged = false;
    TAnalogCin cin;
    ReadCin(file, cin);
    SetCommonValues(cin);
    EinheitEdit->setText(cin.Einheit);
    ColorEdit->SetColor(static_cast<uint32_t>(cin.BaseColor));
    SizeEdit->setCurrentIndex(cin.WidgetSize);
    MinSkalaSpin->setValue(cin.MinSkala);
    MaxSkalaSpin->setValue(cin.MaxSkala);
    SkalaTeilungSpin->setValue(cin.SkalenTeilung);
    SkalaUnterteilungSpin->setValue(cin.SkalenUnterTeilung);
    IndMinSpin->setValue(cin.IndMin);
    IndMaxSpin->setValue(cin.IndMax);
    MinRangeCheck->setChecked(cin.EnableMinRange);
    MidRangeCheck->setChecked(cin.EnableMidRange);
    MaxRangeCheck->setChecked(cin.EnableMaxRange);
    MinRangeColorEdit->SetColor(static_cast<uint32_t>(cin.MinRangeColor));
    MidRangeColorEdit->SetColor(static_cast<uint32_t>(cin.MidRangeColor));
    MaxRangeColorEdit->SetColor(static_cast<uint32_t>(cin.MaxRangeColor));
}

void TAnalogKonfigForm::ProposeFromSignal(const TDbcSignal& signal)
{
    EinheitEdit->setText(signal.Unit);
    // A signal without a range still supplies its unit, but scale and bounds stay as they are.
    const std::optional<TSignalRange> range = SignalRange(signal);
    if (!range)
        return;
    // The whole numbers around the range, and never an empty scale.
    int32_t min = WholeReading(std::floor(range->Min));
    int32_t max = WholeReading(std::ceil(range->Max));
    // A range of -0.5 to 99.2 has become -1 to 100 by now. A range of 3 to 3 is widened to 3 to 4;
    // at the largest int the lower end goes down instead, because adding 1 would overflow.
    if (max <= min) {
        if (min < std::numeric_limits<int32_t>::max())
            max = min + 1;
        else
            --min;
    }
    // Both old ends are read before they are overwritten, because BoundOnNewScale needs the old
    // scale as well as the new one.
    const int32_t oldMin = MinSkalaSpin->value();
    const int32_t oldMax = MaxSkalaSpin->value();
    MinSkalaSpin->setValue(min);
    MaxSkalaSpin->setValue(max);
    // The colour bounds the user has not changed here keep their place on the scale.
    const QScopedValueRollback proposing(SettingLimits, true);
    // With SettingLimits on, setValue does not mark the bound as changed by the user. Otherwise
    // the first proposal would pin the bounds, and a second signal could no longer move them.
    if (!IndMinChanged)
        IndMinSpin->setValue(BoundOnNewScale(IndMinSpin->value(), oldMin, oldMax, min, max));
    if (!IndMaxChanged)
        IndMaxSpin->setValue(BoundOnNewScale(IndMaxSpin->value(), oldMin, oldMax, min, max));
}
