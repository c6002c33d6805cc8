#include "instruments/AnalogInstrument.h"

#include "instruments/GaugeDial.h"

#include <QAction>
#include <QMdiSubWindow>

TAnalogInstrumentForm::TAnalogInstrumentForm(TChildOwner& owner)
    : TStandInInstrumentForm(owner)
{
    setWindowTitle(Values.Name);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    Gauge = new TGaugeDial(this);
    Gauge->move(0, 0);
    AnalogInstMenu = MakePopup(QStringLiteral("Konfigurieren"));
    ApplySettings(Values);
    AddToWindowMenu();
}

QSize TAnalogInstrumentForm::DesignedSize() const
{
    return Gauge->size();
}

void TAnalogInstrumentForm::SetSizeType(int sizeType)
{
    if (sizeType == Values.SizeType)
        return;
    Values.SizeType = sizeType;
    Gauge->SetGaugeSize(GaugeSizeFor(sizeType));
}

void TAnalogInstrumentForm::FormResize()
{
    setFixedSize(Gauge->size());
    if (QMdiSubWindow* frame = SubWindow())
        frame->adjustSize();
}

TAnalogSettings TAnalogInstrumentForm::Settings() const
{
    TAnalogSettings settings = Values;
    settings.Name = windowTitle();
    settings.MessageId = MessageId;
    settings.Term = Term;
    return settings;
}

void TAnalogInstrumentForm::ApplySettings(const TAnalogSettings& settings)
{
    setWindowTitle(settings.Name);
    MessageId = settings.MessageId;
    Term = settings.Term;
    const int sizeNow = Values.SizeType;
    Values = settings;
    Values.SizeType = sizeNow;
    SetSizeType(settings.SizeType);
    Gauge->SetScale(settings.Scale);
    Gauge->SetCaption(settings.Unit);
    Gauge->SetFaceColor(ColorFromTColor(settings.FaceColor));
    for (TGaugeBand band : {TGaugeBand::Min, TGaugeBand::Mid, TGaugeBand::Max})
        Gauge->SetBandColor(band, ColorFromTColor(settings.BandColors[int(band)]));
    FormResize();
    if (WindowMenuItem)
        WindowMenuItem->setText(windowTitle());
}

void TAnalogInstrumentForm::SaveState(QStringList& state)
{
    Settings().SaveState(state);
}

void TAnalogInstrumentForm::LoadState(const QStringList& state)
{
    TAnalogSettings settings = Settings();
    settings.LoadState(state);
    ApplySettings(settings);
}

void TAnalogInstrumentForm::ShowReading(int32_t value, const TCanMessage&)
{
    Gauge->SetPosition(float(value));
}
