/*
 * Shows one reading as LED digits with its unit beside them. ShowReading stores a reading in the
 * display and calls MarkDirty only if it differs from the one held; the callback given to
 * SetRepaint asks for the changed positions alone. The constructor, LoadState and Configure each
 * set colour, size, unit and fraction digits and call FormResize after them, because the fixed
 * window size follows from the unit's text, its font and the display's size.
 */
#include "instruments/WertAnzeige.h"

#include "instruments/ColorBox.h"
#include "instruments/SevenSegment.h"
#include "instruments/SevenSegmentDisplay.h"
#include "instruments/WerteKonfig.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

struct TSizeLook {
    int UnitPoints;
    int DigitLineWidth, DigitHeight, DigitWidth;
    int Width, Height;
};
// Indexed by the size type. Width has to leave room between the digits: in the middle row six
// digits of 28 take 168 of 209 pixels, leaving 41 for the seven gaps.
const TSizeLook SizeLooks[] = {
    {10, 2, 28, 15, 120, 30},
    {18, 4, 50, 28, 209, 57},
    {28, 7, 90, 57, 400, 100},
};

} // namespace

TWertAnzeigeForm::TWertAnzeigeForm(TChildOwner& owner)
    : TInstrumentForm(owner)
    , LEDDisplay(new TSevenSegmentDisplay(this))
    , EinheitLabel(new QLabel(this))
{
    const TWertAnzeigeState initial;
    setWindowTitle(initial.Name);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    SetNoCloseNoMaximise();
    CreatePopupMenu(QStringLiteral("Konfigurieren"));
    SetRepaint([this] { LEDDisplay->UpdateChangedDigits(); });

    QFont unitFont(QStringLiteral("Palatino Linotype"));
    unitFont.setStyleHint(QFont::Serif);
    unitFont.setBold(true);
    EinheitLabel->setFont(unitFont);
    LEDDisplay->move(0, 0);

    UnitText = initial.Einheit;
    Core.MessageId = initial.NachrichtenID;
    Core.SetTerm(initial.Term);
    SetColor(initial.WidgetColor);
    // SetSizeType returns at once for the size already stored, so this call shapes the display
    // only if Size starts out with another value.
    SetSizeType(initial.SizeType);
    LEDDisplay->SetFractionDigits(initial.PrecDigits);
    LEDDisplay->SetValue(0);
    FormResize();
    AddToWindowMenu();
}

QSize TWertAnzeigeForm::DesignedSize() const
{
    // The frame is fitted to the client area once it exists.
    return ClientSize + QSize(10, 30);
}

void TWertAnzeigeForm::SetColor(uint32_t color)
{
    Color = color;
    LEDDisplay->SetColorLED(ToQColor(color));
    QPalette unitColor = EinheitLabel->palette();
    unitColor.setColor(QPalette::WindowText, ToQColor(color));
    EinheitLabel->setPalette(unitColor);
    // A full update, since UpdateChangedDigits compares characters and would miss a new colour.
    LEDDisplay->update();
}

void TWertAnzeigeForm::SetSizeType(uint32_t sizeType)
{
    if (sizeType == Size)
        return;
    // Stored before the range check, so State gives an unknown size back as it was set, while the
    // look stays as it is.
    Size = sizeType;
    if (sizeType >= std::size(SizeLooks))
        return;
    const TSizeLook& look = SizeLooks[sizeType];
    QFont unitFont = EinheitLabel->font();
    unitFont.setPointSize(look.UnitPoints);
    EinheitLabel->setFont(unitFont);
    LEDDisplay->SetDigitShape(look.DigitLineWidth, look.DigitHeight, look.DigitWidth);
    LEDDisplay->resize(look.Width, look.Height);
    LEDDisplay->update();
}

void TWertAnzeigeForm::FormResize()
{
    const int m = Margin;
    LEDDisplay->move(m, LEDDisplay->y());
    const QFontMetrics metrics(EinheitLabel->font());
    const QSize label(metrics.horizontalAdvance(UnitText), metrics.height());
    const int labelLeft = LEDDisplay->x() + LEDDisplay->width() + m;
    const int bottom = LEDDisplay->y() + LEDDisplay->height() + m;
    // The label stands to the right of the display, its lower edge 5 pixels above the form's.
    EinheitLabel->setGeometry(labelLeft, bottom - label.height() - 5, label.width(), label.height());
    EinheitLabel->setText(UnitText);
    // The two margins are the one left of the display and the one between it and the label; the
    // label ends at the right edge.
    ClientSize = QSize(LEDDisplay->width() + label.width() + 2 * m, bottom);
    setFixedSize(ClientSize);
    FitFrame();
}

void TWertAnzeigeForm::ShowReading(double value, const TCanMessage&)
{
    if (!Core.Signal().IsSet()) {
        // A term's whole number, the decimals as zeros behind it.
        const int32_t whole = int32_t(value);
        // Value() keeps the last whole number while a scaled reading is shown, so comparing the
        // numbers alone could leave the scaled reading standing.
        if (LEDDisplay->IsScaled() || whole != LEDDisplay->Value()) {
            LEDDisplay->SetValue(whole);
            MarkDirty();
        }
        return;
    }
    // Compared after rounding: with one fraction digit 20.01 and 20.04 both give 200, and the
    // second causes no repaint.
    const int64_t scaled = SevenSegment::ScaledReading(value, LEDDisplay->FractionDigits());
    if (LEDDisplay->IsScaled() && scaled == LEDDisplay->ScaledValue())
        return;
    LEDDisplay->SetScaledValue(scaled);
    MarkDirty();
}

TWertAnzeigeState TWertAnzeigeForm::State() const
{
    TWertAnzeigeState state;
    state.Name = windowTitle();
    state.NachrichtenID = Core.MessageId;
    state.Term = Core.Term();
    state.Einheit = UnitText;
    state.WidgetColor = Color;
    state.SizeType = Size;
    state.PrecDigits = LEDDisplay->FractionDigits();
    state.Signal = Core.Signal();
    return state;
}

void TWertAnzeigeForm::SaveState(QStringList& state)
{
    SaveStateLines(State(), state);
}

void TWertAnzeigeForm::LoadState(const QStringList& lines)
{
    // Starting from the present state, a field that LoadStateLines does not set keeps its value.
    TWertAnzeigeState state = State();
    LoadStateLines(lines, state);
    SetCaption(state.Name);
    Core.MessageId = state.NachrichtenID;
    Core.SetTerm(state.Term);
    UnitText = state.Einheit;
    SetColor(state.WidgetColor);
    SetSizeType(state.SizeType);
    LEDDisplay->SetFractionDigits(state.PrecDigits);
    ApplySignal(state.Signal);
    FormResize();
    LEDDisplay->update();
}

void TWertAnzeigeForm::Configure()
{
    TWerteKonfigForm dialog(KonfigContext(), this);
    dialog.NameEdit->setText(windowTitle());
    dialog.SetMessageId(Core.MessageId);
    dialog.BerechnungsTermEdit->setText(Core.Term());
    dialog.EinheitEdit->setText(UnitText);
    dialog.ColorEdit->SetColor(Color);
    dialog.SizeEdit->setCurrentIndex(int(Size));
    dialog.PrecDigitEdit->setValue(LEDDisplay->FractionDigits());
    dialog.SetSignalChoice(Core.Signal());
    // Up to here only the dialog was written to, so a false result leaves the form's settings as
    // they were.
    if (!RunKonfig(dialog))
        return;
    setWindowTitle(dialog.NameEdit->text());
    Core.MessageId = dialog.MessageId();
    Core.SetTerm(dialog.BerechnungsTermEdit->text());
    UnitText = dialog.EinheitEdit->text();
    SetColor(dialog.ColorEdit->Color());
    SetSizeType(uint32_t(dialog.SizeEdit->currentIndex()));
    LEDDisplay->SetFractionDigits(dialog.PrecDigitEdit->value());
    ApplySignal(dialog.SignalChoice());
    // Comes after the unit and size are set, since it measures the unit's text in the font
    // SetSizeType chose.
    FormResize();
    SetCaption(windowTitle());
    // Asked for in full: the characters may be the same while the colour or digit shape is new.
    LEDDisplay->update();
}
