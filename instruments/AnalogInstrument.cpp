/*
 * Runs a gauge window in which readings move the needle and the configuration travels as one state
 * record. State gathers that record from the title, the core, the gauge and the window's own
 * fields, and ApplyState spreads it out again. The constructor, LoadState and Configure end up in
 * ApplyState, so a new setting needs a place in State, ApplyState and both halves of Configure.
 * The window's size follows the gauge, not the other way round.
 */
#include "instruments/AnalogInstrument.h"

#include "instruments/AnalogKonfig.h"
#include "instruments/ColorBox.h"
#include "instruments/GaugeDial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

TAnalogInstrumentForm::TAnalogInstrumentForm(TChildOwner& owner)
    : TInstrumentForm(owner), Gauge(new TGaugeDial(this))
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    SetNoCloseNoMaximise();
    CreatePopupMenu(QStringLiteral("Konfigurieren"));
    // The needle update is handed over as a callback. ShowReading does not call it, but sets the
    // position and marks the window dirty.
    SetRepaint([this] { Gauge->UpdateNeedle(); });
    Gauge->move(0, 0);
    // Brings the gauge, the core and the colour fields to one common starting state, and sets the
    // caption before the window enters the menu.
    ApplyState(TAnalogInstrumentState());
    AddToWindowMenu();
}

QSize TAnalogInstrumentForm::DesignedSize() const
{
    // The frame is fitted to the client area once it exists.
    return Gauge->size() + QSize(10, 30);
}

QSize TAnalogInstrumentForm::sizeHint() const
{
    return Gauge->size();
}

// Changes only the gauge; the window keeps its old size until FormResize is called, as ApplyState
// does at its end. Size starts at 1 and an equal value returns early, so the gauge has to start
// out in the size that belongs to 1.
void TAnalogInstrumentForm::SetSizeType(uint32_t sizeType)
{
    if (sizeType == Size)
        return;
    Size = sizeType;
    // Size keeps the number as given, while the gauge gets at most 3: 7 is kept as 7 and passed on
    // as 3. The limit comes before the conversion to int, where a very large number would turn
    // negative.
    Gauge->SetGaugeSize(GaugeSizeFor(int(std::min<uint32_t>(sizeType, 3))));
}

void TAnalogInstrumentForm::FormResize()
{
    setFixedSize(Gauge->size());
    FitFrame();
}

void TAnalogInstrumentForm::ShowReading(double value, const TCanMessage&)
{
    Gauge->SetPosition(float(value));
    MarkDirty();
}

TAnalogInstrumentState TAnalogInstrumentForm::State() const
{
    const TGaugeScale& scale = Gauge->Scale();
    TAnalogInstrumentState state;
    state.Name = windowTitle();
    state.NachrichtenID = Core.MessageId;
    state.Einheit = Gauge->Caption();
    state.Term = Core.Term();
    state.WidgetColor = FaceColor;
    state.SizeType = Size;
    state.MinWert = scale.ScaleMin;
    state.MaxWert = scale.ScaleMax;
    // Tick counts and range bounds are signed in the scale but unsigned in the record. A bound of
    // -5 travels as 4294967291, and the cast in ApplyState makes it -5 again.
    state.SkalenTeilung = uint32_t(scale.NumberMainTicks);
    state.SkalenSubTeilung = uint32_t(scale.NumberSubTicks);
    state.IndMinimum = uint32_t(scale.IndMinimum());
    state.IndMaximum = uint32_t(scale.IndMaximum());
    state.EnableMinRange = scale.ShowIndicatorMin;
    state.EnableMidRange = scale.ShowIndicatorMid;
    state.EnableMaxRange = scale.ShowIndicatorMax;
    state.MinRangeColor = BandColors[0];
    state.MidRangeColor = BandColors[1];
    state.MaxRangeColor = BandColors[2];
    state.Signal = Core.Signal();
    return state;
}

void TAnalogInstrumentForm::ApplyState(const TAnalogInstrumentState& state)
{
    SetCaption(state.Name);
    Core.MessageId = state.NachrichtenID;
    Gauge->SetCaption(state.Einheit);
    Core.SetTerm(state.Term);
    FaceColor = state.WidgetColor;
    Gauge->SetFaceColor(ToQColor(FaceColor));
    SetSizeType(state.SizeType);
    // Changes are made on a copy, so the gauge receives the new scale in one SetScale call and not
    // in half-finished steps.
    TGaugeScale scale = Gauge->Scale();
    scale.ScaleMin = state.MinWert;
    scale.ScaleMax = state.MaxWert;
    scale.NumberMainTicks = int32_t(state.SkalenTeilung);
    scale.NumberSubTicks = int32_t(state.SkalenSubTeilung);
    // When the scale grows from 0 to 100 to 0 to 500, a bound of 400 set any earlier would still
    // meet the old end of 100.
    scale.SetIndMinimum(int32_t(state.IndMinimum));
    scale.SetIndMaximum(int32_t(state.IndMaximum));
    scale.ShowIndicatorMin = state.EnableMinRange;
    scale.ShowIndicatorMid = state.EnableMidRange;
    scale.ShowIndicatorMax = state.EnableMaxRange;
    Gauge->SetScale(scale);
    // The order must follow the values of TGaugeBand, which serve as index here and in BandColors.
    // State reads the same places as 0, 1 and 2.
    const uint32_t colors[] = {state.MinRangeColor, state.MidRangeColor, state.MaxRangeColor};
    for (TGaugeBand band : {TGaugeBand::Min, TGaugeBand::Mid, TGaugeBand::Max}) {
        BandColors[int(band)] = colors[int(band)];
        Gauge->SetBandColor(band, ToQColor(colors[int(band)]));
    }
    ApplySignal(state.Signal);
    // Comes after SetSizeType, so the window is fitted to the gauge's new size.
    FormResize();
}

void TAnalogInstrumentForm::SaveState(QStringList& lines)
{
    SaveStateLines(State(), lines);
}

void TAnalogInstrumentForm::LoadState(const QStringList& lines)
{
    // Starts from the present state, so whatever LoadStateLines leaves untouched is applied again
    // unchanged.
    TAnalogInstrumentState state = State();
    LoadStateLines(lines, state);
    ApplyState(state);
}

void TAnalogInstrumentForm::Configure()
{
    const TAnalogInstrumentState now = State();
    TAnalogKonfigForm dialog(KonfigContext(), this, QStringLiteral("TAnalogInstrumentForm"));
    dialog.NameEdit->setText(now.Name);
    dialog.SetMessageId(now.NachrichtenID);
    dialog.EinheitEdit->setText(now.Einheit);
    dialog.BerechnungsTermEdit->setText(now.Term);
    dialog.ColorEdit->SetColor(now.WidgetColor);
    dialog.SizeEdit->setCurrentIndex(int(now.SizeType));
    dialog.MinSkalaSpin->setValue(now.MinWert);
    dialog.MaxSkalaSpin->setValue(now.MaxWert);
    dialog.SkalaTeilungSpin->setValue(int32_t(now.SkalenTeilung));
    dialog.SkalaUnterteilungSpin->setValue(int32_t(now.SkalenSubTeilung));
    dialog.IndMinSpin->setValue(int32_t(now.IndMinimum));
    dialog.IndMaxSpin->setValue(int32_t(now.IndMaximum));
    dialog.MinRangeCheck->setChecked(now.EnableMinRange);
    dialog.MidRangeCheck->setChecked(now.EnableMidRange);
    dialog.MaxRangeCheck->setChecked(now.EnableMaxRange);
    dialog.MinRangeColorEdit->SetColor(now.MinRangeColor);
    dialog.MidRangeColorEdit->SetColor(now.MidRangeColor);
    dialog.MaxRangeColorEdit->SetColor(now.MaxRangeColor);
    dialog.SetSignalChoice(now.Signal);
    // So far only the dialog has been filled; leaving here keeps the instrument as it was.
    if (!RunKonfig(dialog))
        return;
    // A new record, not a copy of the old one: a field that is not read from the dialog below
    // would fall back to its default and lose the present setting.
    TAnalogInstrumentState state;
    state.Name = dialog.NameEdit->text();
    state.NachrichtenID = dialog.MessageId();
    state.Einheit = dialog.EinheitEdit->text();
    state.Term = dialog.BerechnungsTermEdit->text();
    state.WidgetColor = dialog.ColorEdit->Color();
    // With nothing selected the index is -1, which becomes 4294967295 here; SetSizeType passes
    // that to the gauge as 3.
    state.SizeType = uint32_t(dialog.SizeEdit->currentIndex());
    state.MinWert = dialog.MinSkalaSpin->value();
    state.MaxWert = dialog.MaxSkalaSpin->value();
    state.SkalenTeilung = uint32_t(dialog.SkalaTeilungSpin->value());
    state.SkalenSubTeilung = uint32_t(dialog.SkalaUnterteilungSpin->value());
    state.IndMinimum = uint32_t(dialog.IndMinSpin->value());
    state.IndMaximum = uint32_t(dialog.IndMaxSpin->value());
    state.EnableMinRange = dialog.MinRangeCheck->isChecked();
    state.EnableMidRange = dialog.MidRangeCheck->isChecked();
    state.EnableMaxRange = dialog.MaxRangeCheck->isChecked();
    state.MinRangeColor = dialog.MinRangeColorEdit->Color();
    state.MidRangeColor = dialog.MidRangeColorEdit->Color();
    state.MaxRangeColor = dialog.MaxRangeColorEdit->Color();
    state.Signal = dialog.SignalChoice();
    ApplyState(state);
}
