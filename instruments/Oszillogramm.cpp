/*
 * Feeds readings into a sample store and shows them in a plot that reads the same store. Each
 * reading arrives in ShowReading, is scaled to a whole number, appended with its time stamp and
 * marked for repainting. The scale belongs to the whole recording, so any change of signal or
 * database must be followed by AdoptSampleScale, which ChooseSignal and SignalDatabaseChanged see
 * to. The plotted range is held by the plot alone, and State, LoadState and Configure go through
 * it.
 */
#include "instruments/Oszillogramm.h"

#include "instruments/AnalogKonfig.h"
#include "instruments/DataLog.h"
#include "instruments/InstrumentState.h"
#include "instruments/OszillogrammPlot.h"
#include "ui/ChildOwner.h"
#include "ui/ImageList.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Positions in the owner's list of button images, fixed by the order of the pictures there.
enum ButtonGlyph { GlyphLoeschen = 1, GlyphSpeichern = 4, GlyphKonfig = 12 };

} // namespace

TOszillogrammForm::TOszillogrammForm(TChildOwner& owner)
    : TInstrumentForm(owner)
{
    // A default-constructed state supplies the caption, identifier, term and range of a new
    // window.
    const TOszillogrammState initial;
    setWindowTitle(initial.Name);
    const TImageList& glyphs = Owner().ButtonImages();

    AktivChecker = new QCheckBox(QStringLiteral("Aktiv"), this);
    AktivChecker->setToolTip(QStringLiteral("Empfang Aktiv"));
    AktivChecker->setGeometry(5, 10, std::max(46, AktivChecker->sizeHint().width()), 17);
    // The tick box drives Core.Active, also when ShowActive sets it from code, as setChecked emits
    // toggled whenever the state changes.
    connect(AktivChecker, &QCheckBox::toggled, this, [this](bool checked) { Core.Active = checked; });

    const auto button = [&](int glyph, const QString& caption, int left, int width) {
        auto* pushButton = new QPushButton(glyphs.Icon(glyph), caption, this);
        pushButton->setIconSize(glyphs.Size());
        pushButton->setAutoDefault(false);
        pushButton->setGeometry(left, 5, std::max(width, pushButton->sizeHint().width()), 25);
        return pushButton;
    };
    // Where the system font needs more room than the design gives, the buttons move right.
    const int aktivRight = AktivChecker->geometry().right();
    // right() is the last pixel inside, not the first one beyond. A check box 46 wide from x 5
    // ends at 50, so 50 + 9 = 59 and the design's 60 wins. The button then covers 60 to 170, which
    // puts the next at 180 and the last at 300. A wider caption pushes all those after it.
    SpeichernBtn = button(GlyphSpeichern, QStringLiteral("Daten Speichern"), std::max(60, aktivRight + 9), 111);
    LoeschenBtn = button(GlyphLoeschen, QStringLiteral("Daten löschen"), std::max(180, SpeichernBtn->geometry().right() + 10), 111);
    KonfigBtn = button(GlyphKonfig, QStringLiteral("Konfigurieren"), std::max(300, LoeschenBtn->geometry().right() + 10), 96);
    KonfigBtn->setToolTip(QStringLiteral("Konfiguration"));
    connect(SpeichernBtn, &QPushButton::clicked, this, &TOszillogrammForm::SpeichernBtnClick);
    connect(LoeschenBtn, &QPushButton::clicked, this, &TOszillogrammForm::ClearSamples);
    connect(KonfigBtn, &QPushButton::clicked, this, &TOszillogrammForm::Configure);

    // The buttons end at y 29, so the frame starts at 29 + 1 + 5 = 35.
    const int top = KonfigBtn->geometry().bottom() + 1 + Margin;
    RahmenBevel = new QFrame(this);
    RahmenBevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Before "::" the name Plot means the namespace with the plot's measures; elsewhere in this
    // class it is the widget. The frame is 2 pixels larger each way, which leaves a one-pixel
    // border around the plot.
    RahmenBevel->setGeometry(Margin, top, Plot::Width + 2, Plot::Height + 2);
    // The plot keeps a reference to Recording, so new samples show at its next repaint without
    // being passed on.
    Plot = new TOszillogrammPlot(Recording, this);
    Plot->move(Margin + 1, top + 1);
    SetRepaint([this] { Plot->update(); });

    Core.Active = false;   // recording starts when the user ticks "Aktiv"
    Core.MessageId = initial.NachrichtenID;
    Core.SetTerm(initial.Term);
    Plot->SetRange(initial.MinWert, initial.MaxWert);
    // Wide enough for the plot with its frame and margins or for the row of buttons, whichever
    // needs more.
    ClientSize = QSize(std::max(Plot::Width + 2 * Margin + 2, KonfigBtn->geometry().right() + 1 + Margin),
                       Plot::Height + Plot->y() + Margin + 2);
    // Maximised, the window fills the frame: the layout stays at the top left, the window's
    // own background around it.
    setMinimumSize(ClientSize);
    setAutoFillBackground(true);
    AddToWindowMenu();
}

QSize TOszillogrammForm::DesignedSize() const
{
    // The frame is fitted to the client area once it exists.
    return ClientSize + QSize(10, 30);
}

QSize TOszillogrammForm::sizeHint() const
{
    return ClientSize;
}

void TOszillogrammForm::PrepareFrame(QMdiSubWindow& frame)
{
    // The base class prepares the frame first, then the flags change its border, and FitFrame
    // comes last so that it measures the frame in its final form.
    TInstrumentForm::PrepareFrame(frame);
    // A single border: the user cannot drag the size, but may maximise the window.
    frame.setWindowFlags(frame.windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    FitFrame();
}

void TOszillogrammForm::ShowActive(bool active)
{
    AktivChecker->setChecked(active);
}

QRect TOszillogrammForm::SignalNoteArea() const
{
    return RahmenBevel->geometry();
}

void TOszillogrammForm::ShowReading(double value, const TCanMessage& message)
{
    // At a scale of 100, a reading of 12.34 is stored as 1234. The stored number means nothing
    // without the scale, which is why all samples must share one.
    if (!Recording.Append({WholeReading(value * Recording.Scale()), message.Time})) {
        // No memory for another chunk: stop recording rather than end the program.
        Core.Active = false;
        // Unticks the box so that the window shows the stop; ticking it again lets recording
        // resume.
        ShowActive(false);
        Owner().ProtokollAddLine(QStringLiteral("%1: kein Speicher für weitere Messwerte, die Aufzeichnung ist angehalten.")
                                     .arg(windowTitle()));
        return;
    }
    MarkDirty();
}

void TOszillogrammForm::SignalDatabaseChanged()
{
    // The base class goes first, since AdoptSampleScale asks Core for the signal's definition and
    // should see the one from the new databases.
    TInstrumentForm::SignalDatabaseChanged();
    AdoptSampleScale();
}

void TOszillogrammForm::ChooseSignal(const TSignalChoice& choice)
{
    // The signal must be in Core before the scale is derived from it.
    ApplySignal(choice);
    AdoptSampleScale();
}

// Samples keep the signal's decimals as whole numbers; another scale empties the
// recording rather than misread it. A signal missing from the databases records nothing,
// so what was recorded stays until it is back.
void TOszillogrammForm::AdoptSampleScale()
{
    if (Core.SignalMissing())
        return;
    const TDbcSignal* signal = Core.SignalDefinition();
    // Without a signal the readings come from the term and are kept as whole numbers, with 0
    // decimals.
    const int decimals = signal ? SignalSampleDecimals(*signal) : 0;
    // Only the decimals count, not the signal itself: changing between two signals with 2 decimals
    // each keeps the recording and continues it.
    if (decimals == Recording.Decimals())
        return;
    Recording.SetDecimals(decimals);
    Plot->update();
}

void TOszillogrammForm::ClearSamples()
{
    // Core.Active is left alone, so a running recording goes on and fills the emptied store again.
    Recording.Clear();
    Plot->update();
}

void TOszillogrammForm::SpeichernBtnClick()
{
    TFileDialogSetup setup;
    setup.Title = QStringLiteral("Daten-Log speichern");
    setup.DefaultExt = QStringLiteral("csv");
    // The first save proposes the window's caption with ".csv", later ones the file chosen last.
    setup.FileName = LastDataLogFile.isEmpty() ? windowTitle() + QStringLiteral(".csv") : LastDataLogFile;
    setup.Filter = QStringLiteral("Daten-Log (*.csv)|*.csv|Alle Dateien (*.*)|*.*");
    const QString fileName = Owner().Prompts().SaveFileName(this, setup);
    if (fileName.isEmpty())
        return;
    // Kept even if writing fails, so the next attempt starts from the same path.
    LastDataLogFile = fileName;
    QString error;
    if (!DataLog::Save(fileName, Recording, &error))
        Owner().Prompts().ErrorBox(this, QStringLiteral("Der Daten-Log konnte nicht in \"%1\" gespeichert werden:\r\n%2")
                                             .arg(fileName, error));
}

TOszillogrammState TOszillogrammForm::State() const
{
    // The values are matched by position, so their order must follow the members of
    // TOszillogrammState.
    return {windowTitle(), Core.MessageId, Core.Term(), Plot->RangeMin(), Plot->RangeMax(), Core.Signal()};
}

void TOszillogrammForm::SaveState(QStringList& lines)
{
    SaveStateLines(State(), lines);
}

void TOszillogrammForm::LoadState(const QStringList& lines)
{
    // Starts from the present state, so whatever LoadStateLines does not set keeps its current
    // value.
    TOszillogrammState state = State();
    LoadStateLines(lines, state);
    SetCaption(state.Name);
    Core.MessageId = state.NachrichtenID;
    Core.SetTerm(state.Term);
    Plot->SetRange(state.MinWert, state.MaxWert);
    // May empty the recording if the loaded signal has other decimals than the samples held.
    ChooseSignal(state.Signal);
    FitFrame();   // a size restored from the settings gives way to the window's own
}

void TOszillogrammForm::Configure()
{
    // The dialog works on copies: the window's settings go in here and come back only after
    // RunKonfig reports success, so cancelling changes nothing.
    TAnalogKonfigForm dialog(KonfigContext(), this, QStringLiteral("TOszillogrammForm"));
    dialog.NameEdit->setText(windowTitle());
    dialog.SetMessageId(Core.MessageId);
    dialog.BerechnungsTermEdit->setText(Core.Term());
    dialog.MinSkalaSpin->setValue(Plot->RangeMin());
    dialog.MaxSkalaSpin->setValue(Plot->RangeMax());
    dialog.SetSignalChoice(Core.Signal());
    if (!RunKonfig(dialog))
        return;
    // Identifier and term are taken over even when a signal is chosen, so they are still there if
    // it is cleared later.
    Core.MessageId = dialog.MessageId();
    Core.SetTerm(dialog.BerechnungsTermEdit->text());
    Plot->SetRange(dialog.MinSkalaSpin->value(), dialog.MaxSkalaSpin->value());
    ChooseSignal(dialog.SignalChoice());
    SetCaption(dialog.NameEdit->text());
}
