#include "lists/Empfang.h"

#include "core/FileSave.h"
#include "core/RefreshClock.h"
#include "ui/ChildOwner.h"
#include "ui/DragStarter.h"
#include "ui/ImageList.h"
#include "ui/Prompts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

namespace {

constexpr int BaseColumns = 12;
constexpr int DefaultColWidth = 53;
constexpr int DesignRefreshMs = 1000;
// A filter text counts once the typing has paused this long: the texts on the way to it
// ("$1", "$10" on the way to "$100") would drop frames the user wants.
constexpr int FilterPauseMs = 600;

enum ButtonGlyph { GlyphListeLeeren = 1, GlyphSpeichern = 4, GlyphOptionen = 12 };

const QString ZeitenKey = QStringLiteral("Zeiten");

const QString ChangesKey = QStringLiteral("Hervorheben");
const QString ChangeBitsKey = QStringLiteral("HervorhebenJeBit");
const QString ChangesHint = QStringLiteral("ID Liste: geänderte Datenbytes farbig hinterlegen, verblasst nach zwei Sekunden");
const QString ChangeBitsHint = QStringLiteral("Bei binärer Anzeige der Daten jedes geänderte Bit einzeln hinterlegen");

const QString FilterKey = QStringLiteral("Filter");
// The view by its button's caption; "ID Liste", as after creation, is not written.
const QString AnsichtKey = QStringLiteral("Ansicht");
const QString FilterHint = QStringList({
    QStringLiteral("Filter: nur passende Nachrichten aufnehmen und zeigen, durch Kommas getrennt:"),
    QStringLiteral("$100 - eine ID ($ hexadezimal, b binär, sonst dezimal)"),
    QStringLiteral("$100-$1FF - ein Bereich"),
    QStringLiteral("$18FEF100/$1FFFF00 - ID/Maske: die Bits der Maske müssen gleich sein"),
    QStringLiteral("!$123 - schließt aus; ohne andere IDs bleibt alles Übrige"),
    QStringLiteral("D0=$12, D0=$10/$F0 - Datenbyte D0 bis D7 muss passen, !D0=$12 darf nicht passen"),
    QStringLiteral("Fehler - Fehlerrahmen im Protokoll, allein nur sie; !Fehler - keine Fehlerrahmen"),
    QStringLiteral("Gilt nach der Eingabetaste oder einer kurzen Pause beim Tippen; leer: kein Filter")}).join(QLatin1Char('\n'));
const QColor BadFilterColor(255, 190, 190);

} // namespace

const QString TEmpfangForm::TimingHint = QStringList({
    QStringLiteral("Zeiten: weitere Spalten in ms seit dem Leeren der Liste"),
    QStringLiteral("ID Liste: letzter, kürzester und längster Abstand und Jitter (Standardabweichung)"),
    QStringLiteral("Protokoll: Abstand zur vorigen Nachricht derselben ID und Datum mit Uhrzeit")}).join(QLatin1Char('\n'));

TEmpfangForm::TEmpfangForm(TChildOwner& owner)
    : TEmpfangPrototypForm(owner)
    , NachrichtenGrid(new TMessageGrid(BaseColumns, DefaultColWidth, this))
    , RefreshTimer(new QTimer(this))
    , SilenceTimer(new QTimer(this))
    , FadeTimer(new QTimer(this))
    , FilterTimer(new QTimer(this))
    , WallClockMs(&QDateTime::currentMSecsSinceEpoch)
{
    setWindowTitle(QStringLiteral("Empfang"));
    CreateKopfPanel();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(KopfPanel);
    layout->addWidget(NachrichtenGrid);

    AsciiFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (NachrichtenGrid->font().pointSizeF() > 0)
        AsciiFont.setPointSizeF(NachrichtenGrid->font().pointSizeF());
    NachrichtenGrid->SetDrawCell([this](QPainter& painter, const TMessageGrid::TCell& cell) {
        NachrichtenGridDrawCell(painter, cell);
    });
    NachrichtenGrid->SetToolTip([this](int col, int gridRow) { return CellToolTip(col, gridRow); });
    new TDragStarter(NachrichtenGrid->viewport(), [this](QPoint pos) {
        int col = 0;
        int gridRow = 0;
        return NachrichtenGrid->MouseToCell(pos, col, gridRow) ? SignalDragData(gridRow) : nullptr;
    });
    NameColumnShown = !owner.SignalDatabase().IsEmpty();
    LayoutColumns();

    RefreshTimer->setInterval(DesignRefreshMs);
    connect(RefreshTimer, &QTimer::timeout, this, &TEmpfangForm::RefreshTimerTimer);
    RefreshTimer->start();
    SilenceTimer->setSingleShot(true);
    connect(SilenceTimer, &QTimer::timeout, this, &TEmpfangForm::ScheduleGridUpdate);
    FadeTimer->setSingleShot(true);
    connect(FadeTimer, &QTimer::timeout, this, &TEmpfangForm::ScheduleGridUpdate);
    FilterTimer->setSingleShot(true);
    FilterTimer->setInterval(FilterPauseMs);
    connect(FilterTimer, &QTimer::timeout, this, &TEmpfangForm::ApplyFilterText);
    // A burst costs one update and one paint of what changed, however many frames it holds.
    connect(&owner.RefreshClock(), &TRefreshClock::Tick, this, &TEmpfangForm::ScreenBeat);
    CreateSearchActions();

    AddToWindowMenu();
}

void TEmpfangForm::CreateKopfPanel()
{
    KopfPanel = new QFrame(this);
    KopfPanel->setFixedHeight(51);

    AnsichtGroup = new QGroupBox(QStringLiteral("Ansicht"), KopfPanel);
    IDListRadio = new QRadioButton(QStringLiteral("ID Liste"), AnsichtGroup);
    IDListRadio->setToolTip(QStringLiteral("Zeigt jede ID einmalig in der Liste an."));
    IDListRadio->setChecked(true);
    ProtokollRadio = new QRadioButton(QStringLiteral("Protokoll"), AnsichtGroup);
    ProtokollRadio->setToolTip(QStringLiteral("Zeigt alle eingehenden Nachrichten chronologisch an."));
    SignaleRadio = new QRadioButton(QStringLiteral("Signale"), AnsichtGroup);
    SignaleRadio->setToolTip(QStringLiteral("Zeigt die Signale jeder ID mit den Werten ihrer letzten Nachricht an."));
    SignaleRadio->setVisible(!Owner().SignalDatabase().IsEmpty());
    auto* groupLayout = new QHBoxLayout(AnsichtGroup);
    groupLayout->setContentsMargins(8, 0, 8, 2);
    groupLayout->setSpacing(12);
    groupLayout->addWidget(IDListRadio);
    groupLayout->addWidget(ProtokollRadio);
    groupLayout->addWidget(SignaleRadio);
    for (QRadioButton* radio : {IDListRadio, ProtokollRadio, SignaleRadio})
        connect(radio, &QRadioButton::toggled, this, &TEmpfangForm::AnsichtClick);

    const TImageList& glyphs = Owner().ButtonImages();
    ListeLeerenBtn = new QPushButton(glyphs.Icon(GlyphListeLeeren), QStringLiteral("Liste leeren"), KopfPanel);
    SpeichernBtn = new QPushButton(glyphs.Icon(GlyphSpeichern), QStringLiteral("Speichern"), KopfPanel);
    for (QPushButton* button : {ListeLeerenBtn, SpeichernBtn}) {
        button->setIconSize(glyphs.Size());
        button->setAutoDefault(false);
    }
    connect(ListeLeerenBtn, &QPushButton::clicked, this, &TEmpfangForm::ListeLeeren);
    connect(SpeichernBtn, &QPushButton::clicked, this, &TEmpfangForm::SpeichernBtnClick);

    // The switches of extra columns and marks share one drop-down, so the bar keeps its
    // captions whole in a narrow window.
    OptionenMenu = new QMenu(this);
    OptionenMenu->setToolTipsVisible(true);
    actZeiten = OptionenMenu->addAction(QStringLiteral("Zeiten"));
    actZeiten->setCheckable(true);
    actZeiten->setToolTip(TimingHint);
    connect(actZeiten, &QAction::toggled, this, &TEmpfangForm::ZeitenToggled);
    actHervorheben = OptionenMenu->addAction(QStringLiteral("Änderungen hervorheben"));
    actHervorheben->setCheckable(true);
    actHervorheben->setToolTip(ChangesHint);
    connect(actHervorheben, &QAction::toggled, this, &TEmpfangForm::ChangesToggled);
    actJeBit = OptionenMenu->addAction(QStringLiteral("Änderungen je Bit (binär)"));
    actJeBit->setCheckable(true);
    actJeBit->setToolTip(ChangeBitsHint);
    actJeBit->setEnabled(false);   // a choice of the highlight
    connect(actJeBit, &QAction::toggled, this, &TEmpfangForm::ChangeBitsToggled);
    OptionenBtn = new QToolButton(KopfPanel);
    OptionenBtn->setIcon(glyphs.Icon(GlyphOptionen));
    OptionenBtn->setIconSize(glyphs.Size());
    OptionenBtn->setToolTip(QStringLiteral("Optionen: weitere Spalten und Markierungen"));
    OptionenBtn->setMenu(OptionenMenu);
    OptionenBtn->setPopupMode(QToolButton::InstantPopup);
    OptionenBtn->setFixedHeight(ListeLeerenBtn->sizeHint().height());

    // No label: the placeholder names the field, so a narrow window keeps the captions whole.
    FilterEdit = new QLineEdit(KopfPanel);
    FilterEdit->setPlaceholderText(QStringLiteral("Filter"));
    FilterEdit->setMinimumWidth(FilterEdit->fontMetrics().horizontalAdvance(QStringLiteral("$100-$1FF")));
    FilterEdit->setToolTip(FilterHint);
    FilterEdit->setClearButtonEnabled(true);
    connect(FilterEdit, &QLineEdit::textChanged, this, &TEmpfangForm::FilterTextChanged);
    connect(FilterEdit, &QLineEdit::editingFinished, this, &TEmpfangForm::ApplyFilterText);

    auto* kopfLayout = new QHBoxLayout(KopfPanel);
    kopfLayout->setContentsMargins(4, 2, 4, 4);
    kopfLayout->setSpacing(6);
    kopfLayout->addWidget(AnsichtGroup);
    kopfLayout->addSpacing(6);
    kopfLayout->addWidget(ListeLeerenBtn, 0, Qt::AlignBottom);
    kopfLayout->addWidget(SpeichernBtn, 0, Qt::AlignBottom);
    kopfLayout->addWidget(OptionenBtn, 0, Qt::AlignBottom);
    kopfLayout->addWidget(FilterEdit, 1, Qt::AlignBottom);
}

void TEmpfangForm::ReceiveMessage(const TCanMessage& message, bool& FreeIt)
{
    if (!FrameFilter.Keeps(message))
        return;
    if (View == TAnsicht::Protokoll) {
        AppendToTrace(message, FreeIt);
        return;
    }
    size_t index = 0;
    uint16_t changed = 0;
    uint64_t changedBits = 0;
    if (!Watch.MakeRoom(Ids.Count() + 1) || (ChangesShown && !Highlight.MakeRoom(Ids.Count() + 1)))
        return;
    switch (Ids.Receive(message, &index, &changed, ChangesShown ? &changedBits : nullptr)) {
    case TIdList::TResult::Dropped:
        return;
    case TIdList::TResult::Inserted:
        FreeIt = false;
        Watch.Insert(index);
        if (ChangesShown)
            Highlight.Insert(index);   // the first frame of an identifier is no change
        Shown.Inserted(index);
        Changes.Rows(index, SIZE_MAX);   // the rows below moved down by one
        break;
    case TIdList::TResult::Updated:
        Watch.Received(index, changed & TIdList::FlagsChanged);
        if (changedBits)
            Highlight.Changed(index, changedBits);
        if (Shown.Shows(index)) {
            Changes.Fields(index, TimingShown ? changed : changed & ~TIdList::IntervalsChanged);
        } else {   // held from before the filter, and now a frame that passes it
            Shown.Show(index);
            Changes.Rows(index, SIZE_MAX);
        }
        break;
    }
    if (Owner().Settings().RxRefresh <= 0)
        ScheduleGridUpdate();
}

void TEmpfangForm::ReceiveErrorFrame(const TCanMessage& message, bool& FreeIt)
{
    if (View == TAnsicht::Protokoll && FrameFilter.Keeps(message))
        AppendToTrace(message, FreeIt);
}

// A frame dated by the wall clock (a recording, a dating adapter) keeps its date; one that
// counts from an adapter's start is dated by the clock now.
int64_t TEmpfangForm::DatedMs(const TCanMessage& message) const
{
    constexpr int64_t Year2001Ms = 978'307'200'000;
    const int64_t ms = message.TimeUs / 1000;
    return ms >= Year2001Ms ? ms : WallClockMs();
}

void TEmpfangForm::AppendToTrace(const TCanMessage& message, bool& FreeIt)
{
    if (!Trace.Append(message))
        return;   // out of memory: the frame is not taken, the list stays as it was
    FreeIt = false;
    if (!TraceWallTime.Anchored())
        TraceWallTime.Anchor(message.Time, DatedMs(message));
    // Out of memory the intervals stop short, and the rows beyond show none.
    if (TimingShown && TraceIntervals.Count() + 1 == Trace.Count())
        TraceIntervals.Append(message);
    Changes.Rows(Trace.Count() - 1, Trace.Count() - 1);   // the first may fill the blank row
    if (Owner().Settings().RxRefresh <= 0)
        ScheduleGridUpdate();
}

void TEmpfangForm::ScheduleGridUpdate()
{
    if (GridUpdateRequested)
        return;
    GridUpdateRequested = true;
    Owner().RefreshClock().Request();
}

void TEmpfangForm::ScreenBeat()
{
    if (!GridUpdateRequested)
        return;
    GridUpdateRequested = false;
    RefreshTimerTimer();
}

// Shows what arrived since the last time: new rows of the trace, new rows and changed
// cells of the identifier list. Rows that cannot be seen cost nothing.
void TEmpfangForm::RefreshTimerTimer()
{
    if (View == TAnsicht::Signale) {
        ShowSignals();
    } else {
        NachrichtenGrid->AppendRows(int(std::min(EntryCount(), MaxShownEntries)) + 1);
        const auto gridRow = [](size_t row) { return int(std::min(row, MaxShownEntries)) + 1; };
        Changes.Take([&](size_t first, size_t last) {
            const size_t firstRow = Shown.RowFrom(first);
            const size_t endRow = last == SIZE_MAX ? SIZE_MAX : Shown.RowFrom(last + 1);
            if (firstRow < endRow)
                NachrichtenGrid->RepaintRows(gridRow(firstRow), gridRow(endRow - 1));
        }, [&](size_t entry, uint16_t fields) {
            if (Shown.Shows(entry))
                RepaintFields(Shown.RowFrom(entry), fields);
        });
    }
    WatchSilence();
    FadeChanges();
}

// Signal values are decoded only where a row is painted: a beat repaints the rows of
// the identifiers that changed, and all of them only when rows came or went.
void TEmpfangForm::ShowSignals()
{
    const bool rowsChanged = Signals.Build(Ids, Watch, Owner().SignalDatabase(), Shown);
    if (rowsChanged) {
        NachrichtenGrid->SetRowCount(int(std::max<size_t>(Signals.Count(), 1)) + 1);
        NachrichtenGrid->Repaint();
        Changes.Clear();
        return;
    }
    Changes.Take([&](size_t first, size_t last) {
        if (first < Ids.Count())
            NachrichtenGrid->RepaintRows(int(Signals.FirstRow(first)) + 1, int(Signals.FirstRow(std::min(last, Ids.Count() - 1) + 1)));
    }, [&](size_t entry, uint16_t) { RepaintEntry(entry); });
}

// Marks the messages of the ID list that stopped arriving and brings them back when they
// come again, and asks for the beat at which the next one would fall silent.
void TEmpfangForm::WatchSilence()
{
    if (!NameColumnShown || View == TAnsicht::Protokoll) {
        SilenceTimer->stop();
        return;
    }
    const TRefreshClock& clock = Owner().RefreshClock();
    const int32_t rxRefresh = Owner().Settings().RxRefresh;
    const int64_t now = clock.NowMs();
    const auto next = Watch.Beat(Ids, Owner().SignalDatabase(), now, rxRefresh > 0 ? rxRefresh : TRefreshClock::PeriodMs,
                                 [this](size_t entry) { RepaintEntry(entry); });
    if (next)
        SilenceTimer->start(int(std::min<int64_t>(*next - now, std::numeric_limits<int>::max())));
    else
        SilenceTimer->stop();
}

// Gives what changed since the last beat the beat's time, repaints the data cells whose
// highlight looks different now, and asks for the beat of the next step.
void TEmpfangForm::FadeChanges()
{
    if (!ChangesShown)
        return;
    const int64_t now = Owner().RefreshClock().NowMs();
    const auto next = Highlight.Beat(now, [this](size_t entry, uint8_t bytes) {
        if (View == TAnsicht::IdListe && Shown.Shows(entry) && Shown.RowFrom(entry) < MaxShownEntries)
            RepaintDataCells(int(Shown.RowFrom(entry)) + 1, bytes);
    });
    if (next)
        FadeTimer->start(int(std::min<int64_t>(*next - now, std::numeric_limits<int>::max())));
    else
        FadeTimer->stop();
}

// The rows that show the entry of the ID list, in the view of the moment.
void TEmpfangForm::RepaintEntry(size_t entry)
{
    if (View == TAnsicht::Signale) {
        if (Signals.FirstRow(entry) < Signals.FirstRow(entry + 1))
            NachrichtenGrid->RepaintRows(int(Signals.FirstRow(entry)) + 1, int(Signals.FirstRow(entry + 1)));
    } else if (Shown.Shows(entry) && Shown.RowFrom(entry) < MaxShownEntries) {
        const int row = int(Shown.RowFrom(entry)) + 1;
        NachrichtenGrid->RepaintRows(row, row);
    }
}

// The cells of an identifier's row that show what an update changed.
void TEmpfangForm::RepaintFields(size_t shownRow, uint16_t fields)
{
    if (shownRow >= MaxShownEntries)
        return;
    const int row = int(shownRow) + 1;
    const bool dlcChanged = fields & TIdList::DlcChanged;
    if (dlcChanged)
        NachrichtenGrid->RepaintCell(GridCol(DlcCol), row);
    const uint8_t dataCells = dlcChanged ? 0xFF : uint8_t(fields & 0xFF);   // a new length shows or hides bytes
    RepaintDataCells(row, dataCells);
    if (dataCells)
        NachrichtenGrid->RepaintCell(GridCol(AsciiCol), row);
    if (fields & TIdList::FlagsChanged) {
        NachrichtenGrid->RepaintCell(GridCol(RemoteCol), row);
        if (NameColumnShown)
            NachrichtenGrid->RepaintCell(GridCol(NameCol), row);   // the other format may name another message
    }
    if (fields & TIdList::MeanIntervalChanged)
        NachrichtenGrid->RepaintCell(GridCol(ZeitCol), row);
    if (fields & TIdList::IntervalsChanged)
        for (int i = 0; i < TimingColumnCount(); ++i)
            NachrichtenGrid->RepaintCell(GridCol(Column(TimingCol + i)), row);
}

void TEmpfangForm::RepaintDataCells(int gridRow, uint8_t bytes)
{
    for (int i = 0; i < 8; ++i)
        if (bytes & (1u << i))
            NachrichtenGrid->RepaintCell(GridCol(Column(FirstDataCol + i)), gridRow);
}

void TEmpfangForm::RefreshTimerEinstellen(int32_t rxRefresh)
{
    RefreshTimer->setInterval(std::max(rxRefresh, 0));
    if (rxRefresh > 0)
        RefreshTimer->start();
    else
        RefreshTimer->stop();
}

void TEmpfangForm::AnsichtClick(bool checked)
{
    if (!checked)
        return;
    const TAnsicht before = View;
    View = ProtokollRadio->isChecked() ? TAnsicht::Protokoll
           : SignaleRadio->isChecked() ? TAnsicht::Signale
                                       : TAnsicht::IdListe;
    NachrichtenGrid->SetFollowEnd(View == TAnsicht::Protokoll);
    EnableSearch();
    if (before == TAnsicht::Signale || View == TAnsicht::Signale || TimingShown)
        LayoutColumns();
    // "ID Liste" and "Signale" show the same entries.
    if (before == TAnsicht::Protokoll || View == TAnsicht::Protokoll)
        ListeLeeren();
    else
        ShowEntriesAnew();
}

void TEmpfangForm::ShowEntriesAnew()
{
    Signals.Clear();
    NachrichtenGrid->SetRowCount(2);
    Changes.Rows(0, SIZE_MAX);
    RefreshTimerTimer();
    NachrichtenGrid->Repaint();
}

// A bad text says what is wrong with it and leaves the filter in force; a good one comes
// into force when confirmed, an empty one at once (it drops nothing).
void TEmpfangForm::FilterTextChanged(const QString& text)
{
    QString error;
    const bool good = TFrameFilter::Parse(text, &error).has_value();
    QPalette palette;   // inherited where nothing is set
    if (!good)
        palette.setColor(QPalette::Base, BadFilterColor);
    FilterEdit->setPalette(palette);
    FilterEdit->setToolTip(good ? FilterHint : error);
    if (good && text.trimmed().isEmpty())
        ApplyFilterText();
    else if (good)
        FilterTimer->start();
    else
        FilterTimer->stop();
}

void TEmpfangForm::ApplyFilterText()
{
    FilterTimer->stop();
    const QString text = FilterEdit->text().trimmed();
    const std::optional<TFrameFilter> filter = TFrameFilter::Parse(text);
    if (!filter || text == FilterText)
        return;
    // Frames the old filter dropped are no interval of their identifier: its next frame
    // starts anew.
    if (!FrameFilter.KeepsAll()) {
        Ids.CutIntervals();
        TraceIntervals.CutIntervals();
    }
    FrameFilter = *filter;
    FilterText = text;
    if (FrameFilter.KeepsAll())
        Shown.ShowAll();
    else
        Shown.Rebuild(StoredCount(), [this](size_t entry) { return FrameFilter.Keeps(Stored(entry)); });
    ShowEntriesAnew();
}

// The intervals of what the trace already holds are worked out once; the ID list keeps
// its spread anyway.
void TEmpfangForm::ZeitenToggled(bool shown)
{
    TimingShown = shown;
    TraceIntervals.Clear();
    if (shown && View == TAnsicht::Protokoll)
        for (size_t entry = 0; entry < Trace.Count() && TraceIntervals.Append(Trace[entry]); ++entry) {
        }
    LayoutColumns();
    NachrichtenGrid->Repaint();
}

// Changes count from the moment the highlight is switched on.
void TEmpfangForm::ChangesToggled(bool shown)
{
    ChangesShown = shown;
    actJeBit->setEnabled(shown);
    Highlight.Restart(shown ? Ids.Count() : 0);
    FadeTimer->stop();
    NachrichtenGrid->Repaint();
}

void TEmpfangForm::ChangeBitsToggled(bool perBit)
{
    ChangeBits = perBit;
    NachrichtenGrid->Repaint();
}

bool TEmpfangForm::ChangeBitsShown() const
{
    return ChangeBits && Owner().Display().DataRadix == TDataRadix::Binary;
}

void TEmpfangForm::SaveState(QStringList& state)
{
    if (View != TAnsicht::IdListe)
        state.append(AnsichtKey + QLatin1Char('=') + (View == TAnsicht::Protokoll ? ProtokollRadio : SignaleRadio)->text());
    if (!FilterText.isEmpty())
        state.append(FilterKey + QLatin1Char('=') + FilterText);
    if (TimingShown)
        state.append(ZeitenKey + QStringLiteral("=1"));
    if (ChangesShown)
        state.append(ChangesKey + QStringLiteral("=1"));
    if (ChangeBits)
        state.append(ChangeBitsKey + QStringLiteral("=1"));
}

void TEmpfangForm::LoadState(const QStringList& state)
{
    // "Signale" only while a database gives signals to show.
    const QString view = ReadStringValue(state, AnsichtKey, QString());
    for (QRadioButton* radio : {ProtokollRadio, SignaleRadio})
        if (view.compare(radio->text(), Qt::CaseInsensitive) == 0 && (radio != SignaleRadio || !SignaleRadio->isHidden()))
            radio->setChecked(true);
    FilterEdit->setText(ReadStringValue(state, FilterKey, QString()));
    FilterEdit->home(false);   // a long filter shows its start
    ApplyFilterText();
    actZeiten->setChecked(ReadIntValue(state, ZeitenKey, 0) != 0);
    actHervorheben->setChecked(ReadIntValue(state, ChangesKey, 0) != 0);
    actJeBit->setChecked(ReadIntValue(state, ChangeBitsKey, 0) != 0);
}

void TEmpfangForm::ListeLeeren()
{
    Ids.Clear();
    Trace.Clear();
    TraceIntervals.Clear();
    TraceWallTime.Clear();
    Highlight.Restart(0);
    FadeTimer->stop();
    Shown.ShowAll();
    Watch.Clear();
    Signals.Clear();
    Changes.Clear();
    SilenceTimer->stop();
    NachrichtenGrid->SetRowCount(2);
    NachrichtenGrid->Repaint();
}

// Message pointers from before are gone: the names, the signal rows and the silence
// watch start anew. Without a database the list is as it always was.
void TEmpfangForm::SignalDatabaseChanged()
{
    Watch.DatabaseChanged();
    Signals.Clear();
    const bool loaded = !Owner().SignalDatabase().IsEmpty();
    SignaleRadio->setVisible(loaded);
    if (!loaded && View == TAnsicht::Signale)
        IDListRadio->setChecked(true);   // lays the columns out anew
    if (NameColumnShown != loaded) {
        NameColumnShown = loaded;
        LayoutColumns();
    }
    if (View == TAnsicht::Signale)
        NachrichtenGrid->SetRowCount(2);
    Changes.Rows(0, SIZE_MAX);
    RefreshTimerTimer();
    NachrichtenGrid->Repaint();
}

void TEmpfangForm::SpeichernBtnClick()
{
    TChildOwner& owner = Owner();
    if (EntryCount() == 0) {
        owner.Prompts().ErrorBox(this, QStringLiteral("Keine Daten zum Speichern!"));
        return;
    }
    // A trace can also go out in every trace format with a writer; the chosen filter or a
    // typed extension decides, ".csv" staying the CAN-Log unless the CSV filter was chosen.
    const bool trace = View == TAnsicht::Protokoll;
    const QString canLogFilter = QStringLiteral("CAN-Log (*.csv)");
    QString chosenFilter;
    QString fileName = owner.Prompts().SaveFileName(
        this, {QStringLiteral("CAN-Log speichern"), QStringLiteral("csv"), owner.LastReceiveLogFile,
               canLogFilter + QStringLiteral("|*.csv|") + (trace ? TraceSaveFilter(false) : QString()) + QStringLiteral("Alle Dateien (*.*)|*.*"),
               &chosenFilter});
    if (fileName.isEmpty())
        return;
    const TTraceFormatInfo* format = trace ? ChosenTraceFormat(fileName, chosenFilter, false) : nullptr;
    if (format && format->Format == TTraceFormat::Csv && chosenFilter != TraceFilterName(*format))
        format = nullptr;
    if (!format && chosenFilter == canLogFilter && QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".csv");
    owner.LastReceiveLogFile = fileName;
    QString errorText;
    const auto entryAt = [this](size_t index) { return Entry(index); };
    const bool saved = format ? SaveTrace(fileName, *format, EntryCount(), entryAt, &errorText)
                              : SaveCanLog(fileName, trace ? View : TAnsicht::IdListe, EntryCount(), entryAt, &errorText);
    if (!saved)
        owner.Prompts().ErrorBox(this, SaveErrorMessage(fileName, errorText));
}
