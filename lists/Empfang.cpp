#include "lists/Empfang.h"

#include "core/ErrorFrame.h"
#include "core/FileSave.h"
#include "core/RefreshClock.h"
#include "databases/SignalDecode.h"
#include "lists/AsciiText.h"
#include "ui/ChildOwner.h"
#include "ui/ImageList.h"
#include "ui/Prompts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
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

// The grid's height in pixels must stay within an int; entries beyond are kept and
// saved but not shown.
constexpr size_t MaxShownEntries = std::numeric_limits<int>::max() / TMessageGrid::DefaultRowHeight - 2;

enum ButtonGlyph { GlyphListeLeeren = 1, GlyphSpeichern = 4, GlyphOptionen = 12 };
enum CheckerPicture { PictureEmptyBox = 0, PictureCheck = 1 };

// Error frames stand out of the trace in dark red on light red, whatever the palette.
const QColor ErrorRowBackground(255, 215, 215);
const QColor ErrorRowForeground(140, 0, 0);

const QString ColumnHeaders[] = {
    QStringLiteral("ID"), QStringLiteral("DLC"),
    QStringLiteral("D0"), QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D3"),
    QStringLiteral("D4"), QStringLiteral("D5"), QStringLiteral("D6"), QStringLiteral("D7"),
    QStringLiteral("Rm"), QStringLiteral("Zeitst."), QStringLiteral("ASCII")};

const QString NameHeader = QStringLiteral("Nachricht");
const QString SignalHeaders[] = {QStringLiteral("ID"), NameHeader, QStringLiteral("Signal"), QStringLiteral("Wert"),
                                 QStringLiteral("Rohwert")};
constexpr int SignalColWidths[] = {80, 120, 140, 140, 80};

const QString GridHint = QStringList({
    QStringLiteral("ID - Idenifier"),
    QStringLiteral("DLC - Länge der CAN-Nachricht"),
    QStringLiteral("Dx - Datenbytes"),
    QStringLiteral("Rm - Remote"),
    QStringLiteral("Zeitst. - Zeitstempel"),
    QStringLiteral("ASCII - Daten als Zeichen des ASCII-Codes")}).join(QLatin1Char('\n'));
const QString NameHint = QStringLiteral("Nachricht - Name der Nachricht in der Datenbank");
const QString SignalHint = QStringList({
    QStringLiteral("ID - Identifier"),
    NameHint,
    QStringLiteral("Signal - Name des Signals"),
    QStringLiteral("Wert - physikalischer Wert mit Einheit oder Werttext"),
    QStringLiteral("Rohwert - die Bits des Signals als Zahl")}).join(QLatin1Char('\n'));

const QString IdTimingHeaders[] = {QStringLiteral("Letzter"), QStringLiteral("Min."), QStringLiteral("Max."),
                                   QStringLiteral("Jitter")};
const QString TraceTimingHeaders[] = {QStringLiteral("Delta"), QStringLiteral("Uhrzeit")};
const QString TimingHint = QStringList({
    QStringLiteral("Zeiten: weitere Spalten in ms seit dem Leeren der Liste"),
    QStringLiteral("ID Liste: letzter, kürzester und längster Abstand und Jitter (Standardabweichung)"),
    QStringLiteral("Protokoll: Abstand zur vorigen Nachricht derselben ID und Datum mit Uhrzeit")}).join(QLatin1Char('\n'));
const QString ZeitenKey = QStringLiteral("Zeiten");

const QString ChangesKey = QStringLiteral("Hervorheben");
const QString ChangeBitsKey = QStringLiteral("HervorhebenJeBit");
const QString ChangesHint = QStringLiteral("ID Liste: geänderte Datenbytes farbig hinterlegen, verblasst nach zwei Sekunden");
const QString ChangeBitsHint = QStringLiteral("Bei binärer Anzeige der Daten jedes geänderte Bit einzeln hinterlegen");

// A changed byte or bit: amber on a light list, dark amber on a dark one, fading into the
// list's background step by step.
QColor ChangeColour(const QColor& base, int level)
{
    const QColor full = base.lightness() >= 128 ? QColor(255, 190, 60) : QColor(120, 75, 0);
    const double share = double(level) / TChangeHighlight::Steps;
    const auto mix = [share](double from, double to) { return from + (to - from) * share; };
    return QColor::fromRgbF(float(mix(base.redF(), full.redF())), float(mix(base.greenF(), full.greenF())),
                            float(mix(base.blueF(), full.blueF())));
}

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

void TEmpfangForm::AppendToTrace(const TCanMessage& message, bool& FreeIt)
{
    if (!Trace.Append(message))
        return;   // out of memory: the frame is not taken, the list stays as it was
    FreeIt = false;
    if (!TraceWallTime.Anchored())
        TraceWallTime.Anchor(message.Time, WallClockMs());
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

void TEmpfangForm::LayoutColumns()
{
    if (View == TAnsicht::Signale) {
        NachrichtenGrid->SetHeaderTexts(QStringList(std::begin(SignalHeaders), std::end(SignalHeaders)));
        NachrichtenGrid->SetColCount(int(std::size(SignalColWidths)));
        for (int col = 0; col < int(std::size(SignalColWidths)); ++col)
            NachrichtenGrid->SetColWidth(col, SignalColWidths[col]);
        NachrichtenGrid->SetHint(SignalHint);
        NachrichtenGrid->Repaint();
        return;
    }
    QStringList headers(std::begin(ColumnHeaders), std::end(ColumnHeaders));
    if (NameColumnShown)
        headers.insert(GridCol(NameCol), NameHeader);
    for (int i = 0; i < TimingColumnCount(); ++i)
        headers.insert(GridCol(Column(TimingCol + i)), TimingHeader(Column(TimingCol + i)));
    NachrichtenGrid->SetHeaderTexts(headers);
    NachrichtenGrid->SetColCount(GridCol(ZeitCol) + 1 + TimingColumnCount());
    ASCIISpalteAnpassen();
    NachrichtenGrid->SetColWidth(GridCol(IdCol), 80);
    if (NameColumnShown)
        NachrichtenGrid->SetColWidth(GridCol(NameCol), 120);
    NachrichtenGrid->SetColWidth(GridCol(DlcCol), 27);
    NachrichtenGrid->SetColWidth(GridCol(FirstDataCol), 0);   // the fit below then sets all eight anew
    DatenSpaltenAnpassen();
    NachrichtenGrid->SetColWidth(GridCol(RemoteCol), 30);
    NachrichtenGrid->SetColWidth(GridCol(ZeitCol), 80);
    for (int i = 0; i < TimingColumnCount(); ++i)
        NachrichtenGrid->SetColWidth(GridCol(Column(TimingCol + i)), 60);
    if (TimingShown && View == TAnsicht::Protokoll)
        NachrichtenGrid->SetColWidth(GridCol(Column(TimingCol + 1)),
                                     NachrichtenGrid->ColumnWidthFor(TWallTime::Text(0)));
    QString hint = NameColumnShown ? GridHint + QLatin1Char('\n') + NameHint : GridHint;
    if (TimingShown)
        hint += QLatin1Char('\n') + TimingHint;
    NachrichtenGrid->SetHint(hint);
}

int TEmpfangForm::TimingColumnCount() const
{
    if (!TimingShown)
        return 0;
    return View == TAnsicht::Protokoll ? int(std::size(TraceTimingHeaders)) : int(std::size(IdTimingHeaders));
}

int TEmpfangForm::GridCol(Column column) const
{
    if (column == NameCol)
        return IdCol + 1;
    const int nameShift = NameColumnShown && column != IdCol ? 1 : 0;
    if (column >= TimingCol)
        return ZeitCol + 1 + nameShift + (column - TimingCol);
    if (column == AsciiCol)
        return AsciiCol + nameShift + TimingColumnCount();
    return column + nameShift;
}

TEmpfangForm::Column TEmpfangForm::LogicalCol(int gridCol) const
{
    if (NameColumnShown && gridCol == IdCol + 1)
        return NameCol;
    const int col = NameColumnShown && gridCol > IdCol ? gridCol - 1 : gridCol;
    if (col <= ZeitCol)
        return Column(col);
    const int timing = col - ZeitCol - 1;
    return timing < TimingColumnCount() ? Column(TimingCol + timing) : AsciiCol;
}

void TEmpfangForm::ASCIISpalteAnpassen()
{
    if (View == TAnsicht::Signale)
        return;
    const int withoutAscii = GridCol(ZeitCol) + 1 + TimingColumnCount();
    const bool shown = Owner().Settings().RxASCIIAnzeige;
    if (shown && NachrichtenGrid->ColCount() == withoutAscii) {
        NachrichtenGrid->SetColCount(withoutAscii + 1);
        NachrichtenGrid->SetColWidth(GridCol(AsciiCol), 80);
    } else if (!shown && NachrichtenGrid->ColCount() != withoutAscii) {
        NachrichtenGrid->SetColCount(withoutAscii);
    }
}

void TEmpfangForm::DatenSpaltenAnpassen()
{
    if (View == TAnsicht::Signale)
        NachrichtenGrid->Repaint();   // the identifiers' radix may have changed
    else
        NachrichtenGrid->FitDataColumns(GridCol(FirstDataCol), Owner().Display().DataRadix);
}

std::optional<size_t> TEmpfangForm::RowEntry(int gridRow) const
{
    if (gridRow < 1)
        return std::nullopt;
    const size_t row = size_t(gridRow) - 1;
    switch (View) {
    case TAnsicht::IdListe:
        return row < EntryCount() ? std::optional(Shown.Entry(row)) : std::nullopt;
    case TAnsicht::Signale:
        return row < Signals.Count() ? std::optional(Signals[row].Entry) : std::nullopt;
    case TAnsicht::Protokoll:
        break;
    }
    return std::nullopt;
}

bool TEmpfangForm::GreyedRow(int gridRow) const
{
    const auto entry = RowEntry(gridRow);
    return entry && NameColumnShown && Watch.Silent(*entry);
}

QString TEmpfangForm::CellToolTip(int, int gridRow) const
{
    if (ErrorRow(gridRow)) {
        const TCanMessage entry = Trace[size_t(gridRow) - 1];
        return ErrorFrames::Text(entry.Id, entry.Data);
    }
    if (!GreyedRow(gridRow))
        return QString();
    const size_t entry = *RowEntry(gridRow);
    const TDbcMessage* message = Watch.Message(entry, Ids[entry], Owner().SignalDatabase());
    return QStringLiteral("Seit mehr als drei Zykluszeiten (%1 ms) nicht mehr empfangen")
        .arg(message ? 3 * qint64(message->CycleTimeMs) : 0);
}

QString TEmpfangForm::MessageName(size_t row) const
{
    const TCanMessage frame = Entry(row);
    const TDbcMessage* message = View == TAnsicht::Protokoll
                                     ? Owner().SignalDatabase().FindMessage(frame.Id, frame.Flags & ExtendedFlag)
                                     : Watch.Message(Shown.Entry(row), frame, Owner().SignalDatabase());
    return message ? message->Name : QString();
}

QString TEmpfangForm::SignalCellText(int col, int gridRow) const
{
    if (gridRow == 0)
        return SignalHeaders[col];
    if (gridRow < 0 || size_t(gridRow) > Signals.Count())
        return QString();
    const TSignalRow& row = Signals[size_t(gridRow) - 1];
    const bool firstOfMessage = Signals.FirstRow(row.Entry) == size_t(gridRow) - 1;
    const TCanMessage& frame = Ids[row.Entry];
    const TDbcSignal& signal = row.Message->Signals[row.Signal];
    const quint64 bits = ExtractSignalBits(signal, frame.Data, std::min<int>(frame.Dlc, 8));
    switch (col) {
    case SignalIdCol:
        return firstOfMessage ? Owner().FormatId(frame) : QString();
    case SignalMessageCol:
        return firstOfMessage ? row.Message->Name : QString();
    case SignalNameCol:
        return signal.Name;
    case SignalValueCol:
        return SignalValueText(signal, bits);
    default:
        return signal.IsSigned ? QString::number(SignalRawSigned(signal, bits)) : QString::number(bits);
    }
}

QString TEmpfangForm::CellText(int gridCol, int gridRow) const
{
    if (View == TAnsicht::Signale)
        return SignalCellText(gridCol, gridRow);
    const Column col = LogicalCol(gridCol);
    if (gridRow == 0)
        return col == NameCol ? NameHeader : col >= TimingCol ? TimingHeader(col) : ColumnHeaders[col];
    if (gridRow < 0 || size_t(gridRow) > EntryCount())
        return QString();
    const TCanMessage entry = Entry(size_t(gridRow) - 1);
    if (entry.Flags & ErrorFlag)
        return ErrorRowText(col, entry);
    if (col >= TimingCol)
        return TimingText(col, size_t(gridRow) - 1);
    switch (col) {
    case NameCol:
        return MessageName(size_t(gridRow) - 1);
    case IdCol:
        return Owner().FormatId(entry);
    case DlcCol:
        return QString::number(entry.Dlc);
    case RemoteCol:
        return QString();
    case ZeitCol:
        if (View == TAnsicht::Protokoll)
            return QString::number(entry.Time);
        if (const auto mean = MeanInterval(entry))
            return QString::number(*mean);
        return QStringLiteral("-");
    case AsciiCol:
        return AsciiText(entry);
    default: {
        const int index = col - FirstDataCol;
        return index < DataBytesShown(entry) ? Owner().FormatDataByte(entry.Data[index]) : QString();
    }
    }
}

QString TEmpfangForm::TimingHeader(Column col) const
{
    const int index = col - TimingCol;
    return View == TAnsicht::Protokoll ? TraceTimingHeaders[index] : IdTimingHeaders[index];
}

QString TEmpfangForm::TimingText(Column col, size_t row) const
{
    const auto number = [](std::optional<uint32_t> ms) { return ms ? QString::number(*ms) : QStringLiteral("-"); };
    const size_t entry = Shown.Entry(row);
    if (View == TAnsicht::Protokoll)
        return col == TimingCol ? number(TraceIntervals[entry])
                                : TWallTime::Text(TraceWallTime.WallMs(Trace[entry].Time));
    const TIntervalStats& intervals = Ids.Intervals(entry);
    switch (col - TimingCol) {
    case 0:
        return number(intervals.LastMs());
    case 1:
        return number(intervals.MinMs());
    case 2:
        return number(intervals.MaxMs());
    default: {
        const auto jitter = intervals.JitterMs();
        return jitter ? QLocale(QLocale::German).toString(*jitter, 'f', 1) : QStringLiteral("-");
    }
    }
}

bool TEmpfangForm::ErrorRow(int gridRow) const
{
    return View == TAnsicht::Protokoll && gridRow > 0 && size_t(gridRow) <= Trace.Count()
        && (Trace[size_t(gridRow) - 1].Flags & ErrorFlag);
}

// An error frame has no identifier, length or data of its own to show: "Fehler" marks
// the row, its name stands where the data bytes would be.
QString TEmpfangForm::ErrorRowText(int col, const TCanMessage& entry) const
{
    switch (col) {
    case IdCol:
        return QStringLiteral("Fehler");
    case FirstDataCol:
        return ErrorFrames::Text(entry.Id, entry.Data);
    case ZeitCol:
        return QString::number(entry.Time);
    default:
        return col == TimingCol + 1 ? TWallTime::Text(TraceWallTime.WallMs(entry.Time)) : QString();
    }
}

void TEmpfangForm::DrawErrorRow(QPainter& painter, const TMessageGrid::TCell& cell)
{
    if (!cell.Focused) {
        painter.fillRect(cell.Rect, ErrorRowBackground);
        painter.setPen(ErrorRowForeground);
    }
    const Column col = LogicalCol(cell.Col);
    const TCanMessage entry = Trace[size_t(cell.Row) - 1];
    if (col < FirstDataCol || col >= RemoteCol) {
        NachrichtenGrid->DrawText(painter, cell, ErrorRowText(col, entry));
        return;
    }
    // The name runs across the eight data cells; each cell paints its own part of it.
    const int left = NachrichtenGrid->CellRect(GridCol(FirstDataCol), cell.Row).left();
    const int right = NachrichtenGrid->CellRect(GridCol(Column(FirstDataCol + 7)), cell.Row).right();
    const QRect span(left + 3, cell.Rect.top(), right - left - 3, cell.Rect.height());
    painter.save();
    painter.setClipRect(cell.Rect);
    painter.drawText(span, Qt::AlignLeft | Qt::AlignVCenter, ErrorFrames::Text(entry.Id, entry.Data));
    painter.restore();
}

void TEmpfangForm::NachrichtenGridDrawCell(QPainter& painter, const TMessageGrid::TCell& cell)
{
    NachrichtenGrid->FillCell(painter, cell);
    if (cell.Focused)
        NachrichtenGrid->DrawFocusFrame(painter, cell);
    else if (GreyedRow(cell.Row))
        painter.setPen(NachrichtenGrid->palette().color(QPalette::Disabled, QPalette::Text));
    if (View == TAnsicht::Signale) {
        NachrichtenGrid->DrawText(painter, cell, SignalCellText(cell.Col, cell.Row));
        return;
    }
    if (ErrorRow(cell.Row)) {
        DrawErrorRow(painter, cell);
        return;
    }
    const Column col = LogicalCol(cell.Col);
    if (cell.Row > 0 && col == RemoteCol) {
        if (size_t(cell.Row) <= EntryCount()) {
            const bool remote = Entry(size_t(cell.Row) - 1).Flags & RemoteFlag;
            NachrichtenGrid->DrawPictureCentred(painter, cell, Owner().CheckerImages(),
                                                remote ? PictureCheck : PictureEmptyBox);
        }
        return;
    }
    if (cell.Row > 0 && col == AsciiCol)
        painter.setFont(AsciiFont);
    const QString text = CellText(cell.Col, cell.Row);
    if (ChangesShown && cell.Row > 0 && !cell.Focused && View == TAnsicht::IdListe && col >= FirstDataCol
        && col < RemoteCol)
        DrawChange(painter, cell, col - FirstDataCol, text);
    NachrichtenGrid->DrawText(painter, cell, text);
}

// Behind the byte's text, or in binary behind each bit's digit, as strongly as it changed lately.
void TEmpfangForm::DrawChange(QPainter& painter, const TMessageGrid::TCell& cell, int byte, const QString& text) const
{
    if (text.isEmpty())
        return;   // beyond the length, and the blank row of an empty list
    const size_t entry = Shown.Entry(size_t(cell.Row) - 1);
    const QColor base = NachrichtenGrid->palette().color(QPalette::Base);
    if (!ChangeBitsShown()) {
        if (const int level = Highlight.ByteLevel(entry, byte))
            painter.fillRect(cell.Rect, ChangeColour(base, level));
        return;
    }
    for (int bit = 0; bit < 8; ++bit)
        if (const int level = Highlight.BitLevel(entry, 8 * byte + bit))
            painter.fillRect(NachrichtenGrid->CharacterBox(cell, text, 7 - bit), ChangeColour(base, level));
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
