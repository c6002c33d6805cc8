/*
 * Lays out the fields and buttons common to the configuration dialogs and keeps name, identifier,
 * term and chosen signal in step. The identifier lives as a number in CanId, and the edit is only
 * its formatted view: typing is parsed into CanId, and a focus change formats CanId back into the
 * edit. Choosing a signal locks identifier and term, may rename the instrument, copies the
 * message's identifier and then lets the derived dialog take over the rest through
 * ProposeFromSignal. Saving and loading go through the virtual WriteCinFile and ReadCinFile, so
 * the derived class decides which keys a file holds.
 */
#include "instruments/KonfigDialog.h"

#include "core/FileSave.h"
#include "core/SettingsFile.h"
#include "instruments/InstrumentCore.h"
#include "instruments/SignalPicker.h"
#include "ui/ImageList.h"
#include "ui/Prompts.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {
// Positions in the ButtonImages list: the numbers follow the order of the pictures there and
// cannot be renumbered here alone.
enum Glyph { GlyphOk = 0, GlyphAbbrechen = 1, GlyphSpeichern = 4, GlyphLaden = 5 };
}

QString CinFileFilter()
{
    return QStringLiteral("Instrument (*.cin)|*.cin|Alle Dateien (*.*)|*.*");
}

// The references taken from the context are kept, not copied, so prompts, display settings and
// button images must outlive the dialog. Log is a copy of the function.
TKonfigDialog::TKonfigDialog(const TKonfigContext& context, QWidget* parent, const QString& caption, QString unnamed)
    : QDialog(parent)
    , Prompts(context.Prompts)
    , Display(context.Display)
    , ButtonImages(context.ButtonImages)
    , Log(context.Log)
    , UnnamedCaption(std::move(unnamed))
{
    setWindowTitle(caption);
    auto* outer = new QVBoxLayout(this);
    Fields = new QGridLayout;
    outer->addLayout(Fields);

    NameEdit = new QLineEdit(this);
    CANIDEdit = new QLineEdit(this);
    BerechnungsTermEdit = new QLineEdit(this);
    BerechnungsTermEdit->setMinimumWidth(220);
    // Must exist before the first AddField, which compares every control with it.
    SignalPicker = new TSignalPicker(context.Signals, this);
    AddField(QStringLiteral("Name"), NameEdit);
    AddField(QStringLiteral("ID"), CANIDEdit);
    AddField(QStringLiteral("Berechnungs-Term"), BerechnungsTermEdit);
    AddField(QStringLiteral("Signal"), SignalPicker);
    // The row added last is the signal's. Its label stays at the top, beside the first line of a
    // control that may be taller than one line.
    Fields->itemAtPosition(Fields->rowCount() - 1, 0)->setAlignment(Qt::AlignTop);
    Body = new QVBoxLayout;
    outer->addLayout(Body);

    ButtonRow = new QWidget(this);
    auto* buttons = new QHBoxLayout(ButtonRow);
    buttons->setContentsMargins(0, 6, 0, 0);
    OKBtn = MakeButton(QStringLiteral("OK"), GlyphOk);
    AbbrechenBtn = MakeButton(QStringLiteral("Abbrechen"), GlyphAbbrechen);
    SpeichernBtn = MakeButton(QStringLiteral("Speichern"), GlyphSpeichern);
    LadenBtn = MakeButton(QStringLiteral("Laden"), GlyphLaden);
    buttons->addWidget(SpeichernBtn);
    buttons->addWidget(LadenBtn);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(AbbrechenBtn);
    outer->addWidget(ButtonRow);
    OKBtn->setDefault(true);

    // Only what the user types: the identifier written back whole may lie beyond the mode's limit.
    connect(CANIDEdit, &QLineEdit::textEdited, this, &TKonfigDialog::CANIDEditChange);
    connect(SignalPicker, &TSignalPicker::ChoiceChanged, this, &TKonfigDialog::SignalChoiceChange);
    CANIDEdit->installEventFilter(this);
    connect(OKBtn, &QPushButton::clicked, this, &TKonfigDialog::OKBtnClick);
    connect(AbbrechenBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeichernBtn, &QPushButton::clicked, this, &TKonfigDialog::SpeichernBtnClick);
    connect(LadenBtn, &QPushButton::clicked, this, &TKonfigDialog::LadenBtnClick);
}

void TKonfigDialog::showEvent(QShowEvent* event)
{
    // The buttons were made before the kind's controls; Tab reaches them last, in the
    // row's order. Qt orders only widgets that take the focus.
    QPushButton* const buttons[] = {SpeichernBtn, LadenBtn, OKBtn, AbbrechenBtn};
    // The focus chain is a ring, so the widget before the dialog itself is the last one in it.
    // From there the loop walks back past the four buttons and whatever takes no focus, to the
    // last real control. As the buttons are skipped, showing the dialog again gives the same
    // order.
    QWidget* last = previousInFocusChain();
    while (last->focusPolicy() == Qt::NoFocus || std::ranges::find(buttons, last) != std::end(buttons))
        last = last->previousInFocusChain();
    for (QPushButton* button : buttons) {
        setTabOrder(last, button);
        last = button;
    }
    QDialog::showEvent(event);
}

void TKonfigDialog::AddField(const QString& label, QWidget* control)
{
    // A new QGridLayout already reports one row, so the first field lands in row 1 and row 0 stays
    // empty. Each further call appends below the last row in use.
    const int row = Fields->rowCount();
    auto* caption = new QLabel(label, this);
    // The picker is a compound control, so the label's buddy is its filter edit, the part that can
    // take the typing.
    caption->setBuddy(control == SignalPicker ? static_cast<QWidget*>(SignalPicker->FilterEdit) : control);
    Fields->addWidget(caption, row, 0);
    Fields->addWidget(control, row, 1);
}

QPushButton* TKonfigDialog::MakeButton(const QString& caption, int glyph)
{
    auto* button = new QPushButton(ButtonImages.Icon(glyph), caption, this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // whichever has the focus. Switched off, Enter is left to OK, the default button.
    button->setAutoDefault(false);
    return button;
}

void TKonfigDialog::SetMessageId(uint32_t id)
{
    // The number is taken as given, without a check against Display.IdMax. setText does not emit
    // textEdited, so CANIDEditChange does not parse the text back and CanId keeps exactly this
    // value.
    CanId = id;
    CANIDEdit->setText(FormatId(id, Display));
}

TSignalChoice TKonfigDialog::SignalChoice() const
{
    return SignalPicker->Choice();
}

void TKonfigDialog::SetSignalChoice(const TSignalChoice& choice)
{
    SignalPicker->SetChoice(choice);
    // Remembers the signal without renaming the instrument: a name equal to it counts as taken
    // from the signal, and follows when the user later picks another one.
    NamingSignal = choice.Signal;
    ShowTermSetAside();
}

void TKonfigDialog::ShowTermSetAside()
{
    const bool signal = SignalChoice().IsSet();
    CANIDEdit->setEnabled(!signal);
    BerechnungsTermEdit->setEnabled(!signal);
}

void TKonfigDialog::SignalChoiceChange()
{
    ShowTermSetAside();
    // Runs before the early return below, so that clearing the choice also gives the instrument
    // its first name back.
    NameAfterSignal(SignalChoice().Signal);
    const TDbcMessage* message = SignalPicker->ChosenMessage();
    const TDbcSignal* signal = SignalPicker->ChosenSignal();
    // With no signal chosen, or one whose definition is not found, identifier and the kind's own
    // values stay as they are.
    if (!message || !signal)
        return;
    SetMessageId(message->Id);
    ProposeFromSignal(*signal);
}

// An instrument the user has not named (still called as after its creation, or after the
// signal chosen before) takes the name of its signal; without one, its first name again.
void TKonfigDialog::NameAfterSignal(const QString& signal)
{
    // With NamingSignal "Speed", the name "Speed" becomes "Torque" when Torque is chosen, while
    // "Left motor" stays. Clearing the choice turns "Torque" into UnnamedCaption. NamingSignal
    // moves on even if the name was kept, so the next comparison is with the latest choice.
    const QString name = NameEdit->text().trimmed();
    if (name.isEmpty() || name == UnnamedCaption || name == NamingSignal)
        NameEdit->setText(signal.isEmpty() ? UnnamedCaption : signal);
    NamingSignal = signal;
}

void TKonfigDialog::CANIDEditChange()
{
    // The edit's text is left as typed here; only the next focus change replaces it with the
    // formatted CanId.
    ParseNumber(CANIDEdit->text(), CanId, Display.IdMax);
}

bool TKonfigDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Entering and leaving show the identifier in the radix of the moment.
    if (watched == CANIDEdit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        CANIDEdit->setText(FormatId(CanId, Display));
    return QDialog::eventFilter(watched, event);
}

TCinCommon TKonfigDialog::CommonValues() const
{
    // The identifier comes from CanId, not from the edit's text. Identifier and term are handed
    // over even while a signal sets them aside, so they are there again once it is cleared.
    TCinCommon values;
    values.Name = NameEdit->text();
    values.CanId = CanId;
    values.Term = BerechnungsTermEdit->text();
    values.Signal = SignalChoice();
    return values;
}

void TKonfigDialog::SetCommonValues(const TCinCommon& values)
{
    NameEdit->setText(values.Name);
    SetMessageId(values.CanId);
    BerechnungsTermEdit->setText(values.Term);
    SetSignalChoice(values.Signal);
}

void TKonfigDialog::OKBtnClick()
{
    // Cleared before the check, so even if a faulty term keeps the dialog open, the next save
    // proposes a file named after the instrument.
    LastCinFile.clear();
    // A term set aside by a signal cannot be edited, so it is not checked either.
    const TTermCheck check = SignalChoice().IsSet() ? TTermCheck() : CheckTerm(BerechnungsTermEdit->text());
    if (check.Ok) {
        accept();
        return;
    }
    Prompts.ErrorBox(this, check.Message);
    BerechnungsTermEdit->setFocus();
    // Pos counts from 1 and setSelection from 0: Pos 3 with Len 2 selects the third and fourth
    // characters. A Pos of 0 means there is no place to mark.
    if (check.Pos > 0)
        BerechnungsTermEdit->setSelection(check.Pos - 1, check.Len);
    else
        BerechnungsTermEdit->deselect();
}

void TKonfigDialog::SpeichernBtnClick()
{
    const QString proposed = LastCinFile.isEmpty() ? NameEdit->text() + QStringLiteral(".cin") : LastCinFile;
    const QString path = Prompts.SaveFileName(
        this, {QStringLiteral("Instrumenten-Einstellungen speichern"), QStringLiteral("cin"), proposed, CinFileFilter()});
    if (path.isEmpty())
        return;
    // Remembered before writing, so after a failed save the next attempt proposes the same path.
    LastCinFile = path;
    TSettingsFile file(path);
    WriteCinFile(file);
    QString errorText;
    if (!file.UpdateFile(&errorText))
        Prompts.ErrorBox(this, SaveErrorMessage(path, errorText));
}

void TKonfigDialog::LadenBtnClick()
{
    const QString path = Prompts.OpenFileName(
        this, {QStringLiteral("Instrumenten-Einstellungen laden"), QStringLiteral("cin"), QString(), CinFileFilter()});
    if (path.isEmpty())
        return;
    const TSettingsFile file(path);
    // The notes go to the log before the values are taken over; they do not stop the loading.
    for (const QString& note : file.ReadingNotes())
        Log(note);
    ReadCinFile(file);
    LastCinFile = NameEdit->text();
}
