/*
 * Connects the signal tree, the tool buttons, the graph view and the graph model in one window.
 * Incoming frames go to the model at once but only mark the window dirty; the next tick of the
 * refresh clock moves the axis and repaints, so many frames share one repaint. User actions change
 * the model and call Changed, which updates the follow button, the notes and the view without
 * waiting for a tick. Saving writes either a picture of the window or the visible samples as a
 * table.
 */
#include "instruments/graphs/Signalverlauf.h"

#include "core/FileSave.h"
#include "core/RefreshClock.h"
#include "instruments/graphs/GraphView.h"
#include "instruments/graphs/SignalTree.h"
#include "ui/ChildOwner.h"
#include "ui/Prompts.h"

#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* Button(const QString& text, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

TSignalverlaufForm::TSignalverlaufForm(TChildOwner& owner) : TEmpfangPrototypForm(owner)
{
    setWindowTitle(QStringLiteral("Signalverlauf"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    Teiler = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(Teiler);

    auto* left = new QWidget(Teiler);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    SucheEdit = new QLineEdit(left);
    SucheEdit->setPlaceholderText(QStringLiteral("Signal suchen"));
    SucheEdit->setClearButtonEnabled(true);
    SignalTree = new TSignalTree(left);
    SignalTree->setToolTip(QStringLiteral("Doppelklick oder Ziehen fügt das Signal einem Diagramm hinzu"));
    TermBtn = Button(QStringLiteral("Term hinzufügen..."), QStringLiteral("Einen Berechnungs-Term auf einer ID als Verlauf zeigen"), left);
    TermBtn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    leftLayout->addWidget(SucheEdit);
    leftLayout->addWidget(SignalTree);
    leftLayout->addWidget(TermBtn);

    auto* right = new QWidget(Teiler);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    FolgenBtn = Button(QStringLiteral("Folgen"), QStringLiteral("Dem neuesten Wert folgen (Ende)"), right);
    FolgenBtn->setCheckable(true);
    AllesBtn = Button(QStringLiteral("Alles zeigen"), QStringLiteral("Alle Werte zeigen (Pos1)"), right);
    BildBtn = Button(QStringLiteral("Bild speichern..."), QStringLiteral("Das Fenster als PNG-Bild speichern"), right);
    DatenBtn = Button(QStringLiteral("Daten speichern..."), QStringLiteral("Die gezeigten Werte als CSV-Datei speichern"), right);
    for (QToolButton* button : {FolgenBtn, AllesBtn, BildBtn, DatenBtn})
        bar->addWidget(button);
    HinweisLabel = new QLabel(right);
    // With the Ignored policy a long note is cut off instead of forcing the window wider.
    HinweisLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(HinweisLabel, 1);
    rightLayout->addLayout(bar);
    View = new TGraphView(Model, right);
    rightLayout->addWidget(View, 1);
    Teiler->addWidget(left);
    Teiler->addWidget(right);
    Teiler->setStretchFactor(1, 1);
    Teiler->setSizes({200, 640});

    connect(SucheEdit, &QLineEdit::textChanged, SignalTree, &TSignalTree::SetFilter);
    connect(SignalTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        // Message rows have no signal name, so activating one adds nothing.
        const QString signal = item->data(0, TSignalTree::SignalRole).toString();
        if (!signal.isEmpty())
            AddSignal(item->data(0, TSignalTree::MessageRole).toString(), signal, View->CurrentPlot());
    });
    connect(TermBtn, &QToolButton::clicked, this, &TSignalverlaufForm::TermBtnClick);
    // setChecked does not emit clicked, so Changed can set the button from the model without
    // starting this again.
    connect(FolgenBtn, &QToolButton::clicked, this, [this](bool on) {
        if (on)
            Model.FollowNewest();
        else
            Model.Follow = false;
        Changed();
    });
    connect(AllesBtn, &QToolButton::clicked, this, [this] {
        Model.ShowAll();
        Changed();
    });
    connect(BildBtn, &QToolButton::clicked, this, &TSignalverlaufForm::BildSpeichernBtnClick);
    connect(DatenBtn, &QToolButton::clicked, this, &TSignalverlaufForm::DatenSpeichernBtnClick);
    connect(View, &TGraphView::Changed, this, &TSignalverlaufForm::Changed);
    connect(View, &TGraphView::SignalDropped, this, &TSignalverlaufForm::AddSignal);
    connect(&Owner().RefreshClock(), &TRefreshClock::Tick, this, &TSignalverlaufForm::Beat);

    SignalTree->Fill(Owner().SignalDatabase(), Owner().Display());
    FolgenBtn->setChecked(Model.Follow);
    AddToWindowMenu();
}

// Runs for each frame offered, so it draws nothing itself. The unnamed second parameter is left as
// the caller set it.
void TSignalverlaufForm::ReceiveMessage(const TCanMessage& message, bool&)
{
    switch (Model.Receive(message, Failures)) {
    case TGraphModel::TReceived::Nothing:
        break;
    case TGraphModel::TReceived::Stored:
        MarkDirty();
        break;
    case TGraphModel::TReceived::NoMemory:
        // Logged once per window, since every later frame could run into the same shortage.
        if (!MemoryLogged) {
            MemoryLogged = true;
            Owner().ProtokollAddLine(QStringLiteral("Signalverlauf: kein Speicher mehr für weitere Werte"));
        }
        MarkDirty();
        break;
    }
    if (!Failures.empty()) {
        // Each failed series gets its own log line, while the note keeps the text of the last one.
        for (const TGraphSeries* series : Failures) {
            FailureNote = series->FailureText();
            Owner().ProtokollAddLine(QStringLiteral("Signalverlauf: ") + FailureNote);
        }
        // Emptied for the next frame, or the same failures would be logged again; clear keeps the
        // capacity, so refilling seldom allocates.
        Failures.clear();
        MarkDirty();
    }
}

// Asks the clock for a tick on the first change only; further frames before Beat find Dirty set
// and return, so 1000 frames in between make one request.
void TSignalverlaufForm::MarkDirty()
{
    if (Dirty)
        return;
    Dirty = true;
    Owner().RefreshClock().Request();
}

void TSignalverlaufForm::Beat()
{
    // The clock comes from the owner, so a tick can arrive although nothing changed here.
    if (!Dirty)
        return;
    Dirty = false;
    // Moves the axis once per tick rather than per frame, and before the repaint so that the
    // newest samples are in view.
    if (Model.Follow)
        Model.FollowNewest();
    ShowNotes();
    View->update();
}

// The direct path after a user action, a loaded layout or a new database. The button takes its
// state from the model, whichever control changed it.
void TSignalverlaufForm::Changed()
{
    FolgenBtn->setChecked(Model.Follow);
    ShowNotes();
    View->update();
}

void TSignalverlaufForm::ShowNotes()
{
    // Later notes replace earlier ones: a missing signal wins over dropped samples, and these over
    // the last failure.
    QString note = FailureNote;
    if (Model.DroppedSamples > 0) {
        note = QStringLiteral("Höchstens %1 Werte werden gehalten: die ältesten wurden verworfen.")
                   .arg(QLocale(QLocale::German).toString(qlonglong(Model.SampleLimit)));
        // The note returns on each call while samples count as dropped, but the log gets it once.
        if (!DropLogged) {
            DropLogged = true;
            Owner().ProtokollAddLine(QStringLiteral("Signalverlauf: ") + note);
        }
    }
    for (const auto& series : Model.Series)
        if (series->Missing()) {
            note = MissingSignalText(series->Source().Signal);
            break;
        }
    HinweisLabel->setText(note);
    HinweisLabel->setToolTip(note);
}

void TSignalverlaufForm::AddSignal(const QString& message, const QString& signal, int plot)
{
    Model.Add(TGraphSource::OfSignal(message, signal), plot, Owner().SignalDatabase());
    Changed();
}

void TSignalverlaufForm::AddTerm(uint32_t id, const QString& term, int plot)
{
    Model.Add(TGraphSource::OfTerm(id, term), plot, Owner().SignalDatabase());
    Changed();
}

void TSignalverlaufForm::TermBtnClick()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Term hinzufügen"));
    auto* form = new QFormLayout(&dialog);
    auto* idEdit = new QLineEdit(&dialog);
    idEdit->setProperty("Tag", 0);
    Owner().ShowIdInControl(idEdit);
    auto* termEdit = new QLineEdit(DefaultTerm(), &dialog);
    termEdit->setMinimumWidth(260);
    form->addRow(QStringLiteral("ID:"), idEdit);
    form->addRow(QStringLiteral("Berechnungs-Term:"), termEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancelling returns before anything is parsed, so the graph stays as it was.
    if (Owner().Prompts().RunModal(dialog) != QDialog::Accepted)
        return;
    TChildOwner::ParseControlTag(idEdit, MaxExtendedId);
    // The dialog is already closed here, so a bad term ends with the message and adds nothing; the
    // user has to open the dialog again.
    const TTermCheck check = CheckTerm(termEdit->text());
    if (!check.Ok) {
        Owner().Prompts().ErrorBox(this, check.Message);
        return;
    }
    AddTerm(TChildOwner::ControlTag(idEdit), termEdit->text(), View->CurrentPlot());
}

QString TSignalverlaufForm::AskFileName(const QString& title, const QString& extension, const QString& kind)
{
    TFileDialogSetup setup;
    setup.Title = title;
    setup.DefaultExt = extension;
    setup.FileName = windowTitle() + QLatin1Char('.') + extension;
    // The extension is filled in twice; for png this gives PNG-Bild (*.png)|*.png followed by the
    // entry for all files.
    setup.Filter = QStringLiteral("%1 (*.%2)|*.%2|Alle Dateien (*.*)|*.*").arg(kind, extension);
    return Owner().Prompts().SaveFileName(this, setup);
}

void TSignalverlaufForm::BildSpeichernBtnClick()
{
    const QString fileName = AskFileName(QStringLiteral("Bild speichern"), QStringLiteral("png"), QStringLiteral("PNG-Bild"));
    if (fileName.isEmpty())
        return;
    // The picture is encoded in memory first, so SaveFileWhole gets the finished bytes in one
    // piece.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    grab().save(&buffer, "PNG");   // at the screen's pixel ratio
    QString error;
    if (!SaveFileWhole(fileName, png, &error))
        Owner().Prompts().ErrorBox(this, SaveErrorMessage(fileName, error));
}

void TSignalverlaufForm::DatenSpeichernBtnClick()
{
    // Checked before asking for a name, so the user does not pick a file for nothing.
    if (!Model.ShowsSamples()) {
        Owner().Prompts().InfoBox(this, QStringLiteral("Keine Daten zum Speichern!"));
        return;
    }
    const QString fileName = AskFileName(QStringLiteral("Daten speichern"), QStringLiteral("csv"), QStringLiteral("CSV-Datei"));
    if (fileName.isEmpty())
        return;
    TFileSave file(fileName);
    // Each step runs only if the one before succeeded, so Commit is not reached when the table
    // reports failure. The model passes the table in blocks, and the result of each Write goes
    // back to it as the answer.
    const bool saved = file.Open()
                       && Model.WriteVisibleTable([&file](const std::string& block) { return file.Write(block.data(), qint64(block.size())); })
                       && file.Commit();
    if (!saved)
        Owner().Prompts().ErrorBox(this, SaveErrorMessage(fileName, file.ErrorText()));
}

void TSignalverlaufForm::SaveLayout(QStringList& lines) const
{
    Model.SaveLayout(lines);
}

void TSignalverlaufForm::LoadLayout(const QStringList& lines)
{
    Model.LoadLayout(lines, Owner().SignalDatabase());
    Changed();
}

void TSignalverlaufForm::SignalDatabaseChanged()
{
    // The model takes the new database before Changed runs, since ShowNotes asks the series
    // whether their signals are missing.
    Model.SignalDatabaseChanged(Owner().SignalDatabase());
    SignalTree->Fill(Owner().SignalDatabase(), Owner().Display());
    Changed();
}
