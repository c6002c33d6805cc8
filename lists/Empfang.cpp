#include "lists/Empfang.h"

#include "core/FileSave.h"
#include "core/RefreshClock.h"
#include "lists/AsciiText.h"
#include "ui/ChildOwner.h"
#include "ui/ImageList.h"
#include "ui/Prompts.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

namespace {

constexpr int BaseColumns = 12;
constexpr int DefaultColWidth = 53;
constexpr int DesignRefreshMs = 1000;

// The grid's height in pixels must stay within an int; entries beyond are kept and
// saved but not shown.
constexpr size_t MaxShownEntries = std::numeric_limits<int>::max() / TMessageGrid::DefaultRowHeight - 2;

enum ButtonGlyph { GlyphListeLeeren = 1, GlyphSpeichern = 4 };
enum CheckerPicture { PictureEmptyBox = 0, PictureCheck = 1 };

const QString ColumnHeaders[] = {
    QStringLiteral("ID"), QStringLiteral("DLC"),
    QStringLiteral("D0"), QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D3"),
    QStringLiteral("D4"), QStringLiteral("D5"), QStringLiteral("D6"), QStringLiteral("D7"),
    QStringLiteral("Rm"), QStringLiteral("Zeitst."), QStringLiteral("ASCII")};

const QString GridHint = QStringList({
    QStringLiteral("ID - Idenifier"),
    QStringLiteral("DLC - Länge der CAN-Nachricht"),
    QStringLiteral("Dx - Datenbytes"),
    QStringLiteral("Rm - Remote"),
    QStringLiteral("Zeitst. - Zeitstempel"),
    QStringLiteral("ASCII - Daten als Zeichen des ASCII-Codes")}).join(QLatin1Char('\n'));

} // namespace

TEmpfangForm::TEmpfangForm(TChildOwner& owner)
    : TEmpfangPrototypForm(owner)
    , NachrichtenGrid(new TMessageGrid(BaseColumns, DefaultColWidth, this))
    , RefreshTimer(new QTimer(this))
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
    ASCIISpalteAnpassen();
    NachrichtenGrid->SetHeaderTexts(QStringList(std::begin(ColumnHeaders), std::end(ColumnHeaders)));
    NachrichtenGrid->SetColWidth(IdCol, 80);
    NachrichtenGrid->SetColWidth(DlcCol, 27);
    DatenSpaltenAnpassen();
    NachrichtenGrid->SetColWidth(RemoteCol, 30);
    NachrichtenGrid->SetColWidth(ZeitCol, 80);
    NachrichtenGrid->SetHint(GridHint);

    RefreshTimer->setInterval(DesignRefreshMs);
    connect(RefreshTimer, &QTimer::timeout, this, &TEmpfangForm::RefreshTimerTimer);
    RefreshTimer->start();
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
    auto* groupLayout = new QHBoxLayout(AnsichtGroup);
    groupLayout->setContentsMargins(8, 0, 8, 2);
    groupLayout->setSpacing(12);
    groupLayout->addWidget(IDListRadio);
    groupLayout->addWidget(ProtokollRadio);
    connect(IDListRadio, &QRadioButton::toggled, this, &TEmpfangForm::AnsichtClick);
    connect(ProtokollRadio, &QRadioButton::toggled, this, &TEmpfangForm::AnsichtClick);

    const TImageList& glyphs = Owner().ButtonImages();
    ListeLeerenBtn = new QPushButton(glyphs.Icon(GlyphListeLeeren), QStringLiteral("Liste leeren"), KopfPanel);
    SpeichernBtn = new QPushButton(glyphs.Icon(GlyphSpeichern), QStringLiteral("Speichern"), KopfPanel);
    for (QPushButton* button : {ListeLeerenBtn, SpeichernBtn}) {
        button->setIconSize(glyphs.Size());
        button->setAutoDefault(false);
    }
    connect(ListeLeerenBtn, &QPushButton::clicked, this, &TEmpfangForm::ListeLeeren);
    connect(SpeichernBtn, &QPushButton::clicked, this, &TEmpfangForm::SpeichernBtnClick);

    auto* kopfLayout = new QHBoxLayout(KopfPanel);
    kopfLayout->setContentsMargins(4, 2, 4, 4);
    kopfLayout->setSpacing(6);
    kopfLayout->addWidget(AnsichtGroup);
    kopfLayout->addSpacing(6);
    kopfLayout->addWidget(ListeLeerenBtn, 0, Qt::AlignBottom);
    kopfLayout->addWidget(SpeichernBtn, 0, Qt::AlignBottom);
    kopfLayout->addStretch();
}

void TEmpfangForm::ReceiveMessage(const TCanMessage& message, bool& FreeIt)
{
    if (View == TAnsicht::Protokoll) {
        if (!Trace.Append(message))
            return;   // out of memory: the frame is not taken, the list stays as it was
        FreeIt = false;
        Changes.Rows(Trace.Count() - 1, Trace.Count() - 1);   // the first may fill the blank row
    } else {
        size_t index = 0;
        uint16_t changed = 0;
        switch (Ids.Receive(message, &index, &changed)) {
        case TIdList::TResult::Dropped:
            return;
        case TIdList::TResult::Inserted:
            FreeIt = false;
            Changes.Rows(index, SIZE_MAX);   // the rows below moved down by one
            break;
        case TIdList::TResult::Updated:
            Changes.Fields(index, changed);
            break;
        }
    }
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
    NachrichtenGrid->AppendRows(int(std::min(EntryCount(), MaxShownEntries)) + 1);
    const auto gridRow = [](size_t entry) { return int(std::min(entry, MaxShownEntries)) + 1; };
    Changes.Take([&](size_t first, size_t last) { NachrichtenGrid->RepaintRows(gridRow(first), gridRow(last)); },
                 [&](size_t entry, uint16_t fields) { RepaintFields(entry, fields); });
}

// The cells of an identifier's row that show what an update changed.
void TEmpfangForm::RepaintFields(size_t entry, uint16_t fields)
{
    if (entry >= MaxShownEntries)
        return;
    const int row = int(entry) + 1;
    const bool dlcChanged = fields & TIdList::DlcChanged;
    if (dlcChanged)
        NachrichtenGrid->RepaintCell(DlcCol, row);
    const uint16_t dataCells = dlcChanged ? 0xFF : fields & 0xFF;   // a new length shows or hides bytes
    for (int i = 0; i < 8; ++i)
        if (dataCells & (1u << i))
            NachrichtenGrid->RepaintCell(FirstDataCol + i, row);
    if (dataCells)
        NachrichtenGrid->RepaintCell(AsciiCol, row);
    if (fields & TIdList::FlagsChanged)
        NachrichtenGrid->RepaintCell(RemoteCol, row);
    if (fields & TIdList::MeanIntervalChanged)
        NachrichtenGrid->RepaintCell(ZeitCol, row);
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
    View = ProtokollRadio->isChecked() ? TAnsicht::Protokoll : TAnsicht::IdListe;
    NachrichtenGrid->SetFollowEnd(View == TAnsicht::Protokoll);
    ListeLeeren();
}

void TEmpfangForm::ListeLeeren()
{
    Ids.Clear();
    Trace.Clear();
    Changes.Clear();
    NachrichtenGrid->SetRowCount(2);
    NachrichtenGrid->Repaint();
}

void TEmpfangForm::ASCIISpalteAnpassen()
{
    const bool shown = Owner().Settings().RxASCIIAnzeige;
    if (shown && NachrichtenGrid->ColCount() == BaseColumns) {
        NachrichtenGrid->SetColCount(BaseColumns + 1);
        NachrichtenGrid->SetColWidth(AsciiCol, 80);
    } else if (!shown && NachrichtenGrid->ColCount() != BaseColumns) {
        NachrichtenGrid->SetColCount(BaseColumns);
    }
}

void TEmpfangForm::DatenSpaltenAnpassen()
{
    NachrichtenGrid->FitDataColumns(FirstDataCol, Owner().Display().DataRadix);
}

QString TEmpfangForm::CellText(int col, int gridRow) const
{
    if (gridRow == 0)
        return ColumnHeaders[col];
    if (gridRow < 0 || size_t(gridRow) > EntryCount())
        return QString();
    const TCanMessage entry = Entry(size_t(gridRow) - 1);
    switch (col) {
    case IdCol:
        return Owner().FormatId(entry.Id);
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
        return index < entry.Dlc ? Owner().FormatDataByte(entry.Data[index]) : QString();
    }
    }
}

void TEmpfangForm::NachrichtenGridDrawCell(QPainter& painter, const TMessageGrid::TCell& cell)
{
    NachrichtenGrid->FillCell(painter, cell);
    if (cell.Focused)
        NachrichtenGrid->DrawFocusFrame(painter, cell);
    if (cell.Row > 0 && cell.Col == RemoteCol) {
        if (size_t(cell.Row) <= EntryCount()) {
            const bool remote = Entry(size_t(cell.Row) - 1).Flags & RemoteFlag;
            NachrichtenGrid->DrawPictureCentred(painter, cell, Owner().CheckerImages(),
                                                remote ? PictureCheck : PictureEmptyBox);
        }
        return;
    }
    if (cell.Row > 0 && cell.Col == AsciiCol)
        painter.setFont(AsciiFont);
    NachrichtenGrid->DrawText(painter, cell, CellText(cell.Col, cell.Row));
}

void TEmpfangForm::SpeichernBtnClick()
{
    TChildOwner& owner = Owner();
    if (EntryCount() == 0) {
        owner.Prompts().ErrorBox(this, QStringLiteral("Keine Daten zum Speichern!"));
        return;
    }
    // A trace can also go out as a candump log; the chosen filter gives the extension.
    const QString candumpFilter = View == TAnsicht::Protokoll ? QStringLiteral("candump-Log (*.log)|*.log|") : QString();
    const QString fileName = owner.Prompts().SaveFileName(
        this, {QStringLiteral("CAN-Log speichern"), QStringLiteral("csv"), owner.LastReceiveLogFile,
               QStringLiteral("CAN-Log (*.csv)|*.csv|") + candumpFilter + QStringLiteral("Alle Dateien (*.*)|*.*")});
    if (fileName.isEmpty())
        return;
    owner.LastReceiveLogFile = fileName;
    QString errorText;
    const auto entryAt = [this](size_t index) { return Entry(index); };
    const bool saved = View == TAnsicht::Protokoll && IsCandumpFileName(fileName)
                           ? SaveCandumpLog(fileName, EntryCount(), entryAt, &errorText)
                           : SaveCanLog(fileName, View, EntryCount(), entryAt, &errorText);
    if (!saved)
        owner.Prompts().ErrorBox(this, SaveErrorMessage(fileName, errorText));
}
