/*
 * Shows the send list as an editable grid and keeps it in step with a sending side that does the
 * transmitting. Edits run through ChangeRows, which locks the sending side, takes its waiting
 * answers, changes SendRows and hands the list over again. Frames sent by hand and cyclic ones
 * both come back as answers, and these become log lines, counters and refusal notes. Answers name
 * their row by index, so they have to be taken before rows are removed or replaced. Closing stops
 * the sending first and writes the closing log lines after.
 */
#include "lists/Senden.h"

#include "bus/CanDriver.h"
#include "core/FileSave.h"
#include "lists/SendListFile.h"
#include "ui/ChildOwner.h"
#include "ui/FontFit.h"
#include "ui/ImageList.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <map>

namespace {

enum ButtonGlyph { GlyphClear = 1, GlyphAdd = 2, GlyphRemove = 3, GlyphSave = 4, GlyphLoad = 5 };
enum CheckerPicture { PictureEmpty = 0, PictureCheck = 1, PictureT = 2, PictureR = 3, PictureA = 4 };

constexpr int KopfPanelHeight = 46;
// These limits go with typed values; a row read from a file or a layout may lie beyond them.
constexpr uint32_t IntervalMax = 60000;
constexpr uint32_t DlcMax = 8;
constexpr uint32_t ByteMax = 255;

const char* const HeaderTexts[TSendenForm::ColumnCount] = {
    "ID", "DLC", "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "Rem", "Auto", "Interval", "Senden"};

// Picture of remote mark 0..3.
constexpr int RemotePictures[4] = {PictureEmpty, PictureR, PictureT, PictureA};

TFileDialogSetup SendListDialog(const QString& title, const QString& fileName)
{
    return {title, QStringLiteral("csv"), fileName, QStringLiteral("CAN-Log (*.csv)|*.csv|Alle Dateien (*.*)|*.*")};
}

// One key per row, "Zeile1" onwards, each a line of the send-list file with its Auto bit.
constexpr QLatin1String RowKey("Zeile");

// This leans on the column order: the identifier, DLC and data columns come first. The columns
// left out show a picture or a button and have no text to edit.
bool IsTextColumn(int col)
{
    return col <= TSendenForm::ColD7 || col == TSendenForm::ColInterval;
}

} // namespace

// The sending side gets the driver by reference through the lambda, so it must have stopped before
// the driver is gone. The connection to Ending at the end of the constructor sees to that.
TSendenForm::TSendenForm(TChildOwner& owner)
    : TChildForm(owner)
    , NachrichtenGrid(new TMessageGrid(ColumnCount, 35, this))
    , Sender([&driver = owner.Driver()](const TCanMsg& frame) { return driver.Transmit(frame); }, *this)
{
    setWindowTitle(QStringLiteral("Senden"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    KopfPanel = CreateKopfPanel();
    layout->addWidget(KopfPanel);
    layout->addWidget(NachrichtenGrid);
    // The panel shows whole down to the window's minimum width, in a smaller font where
    // the system font needs that.
    const int frame = 2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    // The layout caches its size hints. Without the invalidation the measurement would go on
    // giving the width of the font before, and the shrinking could not tell when the panel fits.
    ShrinkFontToFit(*KopfPanel, MinimumFormSize().width() - frame, [this] {
        KopfPanel->layout()->invalidate();
        return KopfPanel->minimumSizeHint().width();
    });

    NachrichtenGrid->SetDrawCell([this](QPainter& painter, const TMessageGrid::TCell& cell) {
        NachrichtenGridDrawCell(painter, cell);
    });
    NachrichtenGrid->SetEditing(
        [this](int col, int gridRow) { return IsTextColumn(col) && RowAt(gridRow); },
        [this](int col, int gridRow) { return NachrichtenGridGetEditText(col, gridRow); },
        [this](int col, int gridRow, const QString& text) { NachrichtenGridSetEditText(col, gridRow, text); },
        [this](int col, int gridRow, const QString& text) { return NachrichtenGridCheckEditText(col, gridRow, text); });
    // Key events arrive at the grid itself but mouse events at its viewport, so the filter has to
    // sit on both.
    NachrichtenGrid->installEventFilter(this);
    NachrichtenGrid->viewport()->installEventFilter(this);

    // The window opens with one empty row. The panel and the grid must exist by now: the hand-over
    // reads the state of GeneralChecker, and the row count is set on the grid.
    HinzufuegenBtnClick();
    QStringList headers;
    for (const char* header : HeaderTexts)
        headers << QLatin1String(header);
    NachrichtenGrid->SetHeaderTexts(headers);
    NachrichtenGrid->SetColWidth(ColId, 80);
    NachrichtenGrid->SetColWidth(ColDlc, 27);
    DatenSpaltenAnpassen();
    NachrichtenGrid->SetColWidth(ColRem, 30);
    NachrichtenGrid->SetColWidth(ColAuto, 30);
    NachrichtenGrid->SetColWidth(ColInterval, 56);
    NachrichtenGrid->SetColWidth(ColSenden, 56);
    NachrichtenGrid->SetHint(QStringList({QStringLiteral("ID - Idenifier"), QStringLiteral("DLC - Länge der CAN-Nachricht"),
                                          QStringLiteral("Dx - Daten der Nachricht"), QStringLiteral("Rem - Remote"),
                                          QStringLiteral("Auto - Schaltet das automatische Senden der Nachricht ein bzw. aus"),
                                          QStringLiteral("Intrv - Interval, indem die Nachricht wiederholt gesendet wird"),
                                          QStringLiteral("Senden - Nachricht sofort senden")})
                                 .join(QLatin1Char('\n')));
    AddToWindowMenu();
    // The change is empty because the list stays the same; the hand-over that follows it is what
    // tells the sending side the new state of the master switch.
    connect(GeneralChecker, &QCheckBox::toggled, this, [this] { ChangeRows([] {}); });
    // Nothing may be sent through a driver that goes; the window is not whole by then either.
    connect(&owner.Driver(), &TCanDriver::Ending, this, [this] { Sender.Stop(); });
}

// The sending side, the last member, ends first.
TSendenForm::~TSendenForm() = default;

QSize TSendenForm::DesignedSize() const
{
    // The designed width, or more where the system font needs it to show every column
    // and the whole panel.
    const int columns = NachrichtenGrid->horizontalHeader()->length() + 2 * NachrichtenGrid->frameWidth()
                        + NachrichtenGrid->verticalScrollBar()->sizeHint().width();
    const int content = std::max(columns, KopfPanel->minimumSizeHint().width());
    const int frame = 2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    return QSize(std::max(579, content + frame), 167);
}

QWidget* TSendenForm::CreateKopfPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("KopfPanel"));
    panel->setFixedHeight(KopfPanelHeight);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(4);

    const TImageList& glyphs = Owner().ButtonImages();
    // The buttons belong to the panel as their parent. The click methods take no argument, so Qt
    // drops the checked flag that the signal carries.
    const auto addButton = [&](const QString& caption, int glyph, void (TSendenForm::*click)()) {
        auto* button = new QPushButton(glyphs.Icon(glyph), caption, panel);
        button->setIconSize(glyphs.Size());
        connect(button, &QPushButton::clicked, this, click);
        layout->addWidget(button);
        return button;
    };
    HinzufuegenBtn = addButton(QStringLiteral("Hinzufügen"), GlyphAdd, &TSendenForm::HinzufuegenBtnClick);
    EntfernenBtn = addButton(QStringLiteral("Entfernen"), GlyphRemove, &TSendenForm::EntfernenBtnClick);
    ListeLeerenBtn = addButton(QStringLiteral("Liste Leeren"), GlyphClear, &TSendenForm::ListeLeeren);
    LadenBtn = addButton(QStringLiteral("Laden"), GlyphLoad, &TSendenForm::LadenBtnClick);
    SpeichernBtn = addButton(QStringLiteral("Speichern"), GlyphSave, &TSendenForm::SpeichernBtnClick);
    layout->addSpacing(8);
    GeneralChecker = new QCheckBox(QStringLiteral("General Auto Aktiv"), panel);
    GeneralChecker->setToolTip(QStringLiteral("Aktiviert die Autosenden Funktion."));
    layout->addWidget(GeneralChecker);
    layout->addStretch(1);
    return panel;
}

// The designed width, or wider where the system font needs it for the header text.
TSendRow* TSendenForm::RowAt(int gridRow)
{
    // Grid row 0 is the header, so grid row 1 shows SendRows[0]. The header and rows past the end
    // give null. The pointer holds only until the list grows, shrinks or is replaced.
    return gridRow >= 1 && gridRow <= int(SendRows.size()) ? &SendRows[gridRow - 1] : nullptr;
}

void TSendenForm::ShowRowCount()
{
    // One more than the list, for the header row.
    NachrichtenGrid->SetRowCount(int(SendRows.size()) + 1);
    NachrichtenGrid->Repaint();
}

// ---- Buttons ---------------------------------------------------------------

void TSendenForm::HinzufuegenBtnClick()
{
    // The list grows before the grid does, so that RowAt already finds the new row when the grid
    // comes to draw it.
    ChangeRows([this] { SendRows.emplace_back(); });
    ShowRowCount();
}

void TSendenForm::EntfernenBtnClick()
{
    ChangeRows([this] {
        const int index = NachrichtenGrid->CurrentRow() - 1;
        if (index < int(SendRows.size())) {
            // The stop line needs the row's count and its index, so it is written before the row
            // is erased.
            StopRunningRows(std::size_t(index), std::size_t(index) + 1);
            SendRows.erase(SendRows.begin() + index);
        }
        // Removing the last row leaves an empty one to type in, whereas ListeLeeren leaves the
        // list without rows.
        if (SendRows.empty())
            SendRows.emplace_back();
    });
    ShowRowCount();
}

void TSendenForm::ListeLeeren()
{
    ChangeRows([this] { ClearRows(); });
    ShowRowCount();
}

void TSendenForm::ClearRows()
{
    // Both callers run this inside ChangeRows, where the waiting answers have been taken already.
    // The stop lines therefore count the frames that were still waiting there.
    StopRunningRows(0, SendRows.size());
    SendRows.clear();
}

void TSendenForm::SpeichernBtnClick()
{
    TPrompts& prompts = Owner().Prompts();
    if (SendRows.empty()) {
        prompts.ErrorBox(this, QStringLiteral("Keine Daten zum Speichern!"));
        return;
    }
    const QString name = prompts.SaveFileName(this, SendListDialog(QStringLiteral("CAN-Sendeliste speichern"),
                                                                   Owner().LastSendListFile));
    if (name.isEmpty())
        return;
    // The name is kept before the file is written, so the dialog offers it again even after a
    // failed save.
    Owner().LastSendListFile = name;
    QString errorText;
    if (!SaveFileWhole(name, WriteSendList(SendRows), &errorText))
        prompts.ErrorBox(this, SaveErrorMessage(name, errorText));
}

void TSendenForm::LadenBtnClick()
{
    const QString name = Owner().Prompts().OpenFileName(this, SendListDialog(QStringLiteral("CAN-Sendeliste laden"),
                                                                             Owner().LastSendListFile));
    if (name.isEmpty()) {
        NachrichtenGrid->Repaint();
        return;
    }
    Owner().LastSendListFile = name;
    QFile file(name);
    const bool opened = file.open(QIODevice::ReadOnly);
    // The file is read and parsed before ChangeRows takes the lock, so a slow disk does not keep
    // the lock held.
    TSendListContent content = ReadSendList(opened ? file.readAll() : QByteArray());
    file.close();
    ChangeRows([&] {
        ClearRows();
        if (opened)
            SendRows = std::move(content.Rows);
    });
    ShowRowCount();
    // Rows read before the bad field have replaced the list by now, and the message comes on top
    // of them.
    if (opened && content.BadValue)
        Owner().Prompts().ErrorBox(this, BadValueMessage(*content.BadValue));
}

void TSendenForm::SaveLayout(QStringList& lines) const
{
    // The numbers run from 1 without a gap, which LoadLayout needs, since it stops at the first
    // one missing.
    for (size_t n = 0; n < SendRows.size(); ++n)
        lines.append(RowKey + QString::number(n + 1) + QLatin1Char('=') + SendRowLine(SendRows[n], true));
}

// Rows "Zeile1" onwards up to the first missing or bad one; without any the list stays as
// created. A key that occurs twice counts with its first line, as every key of the file.
void TSendenForm::LoadLayout(const QStringList& lines)
{
    // The map sorts by number, so the keys may stand in any order in `lines`. Its views point into
    // those strings, which outlive it, and emplace leaves an entry that is already there
    // untouched.
    std::map<uint32_t, QStringView> byNumber;
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        bool ok = false;
        // The length test rejects "Zeile=", which has no number. A key whose number cannot be read
        // leaves `ok` false and is passed over without ending the load.
        const uint32_t number = line.startsWith(RowKey, Qt::CaseInsensitive) && equals > RowKey.size()
                                    ? QStringView(line).mid(RowKey.size(), equals - RowKey.size()).toUInt(&ok) : 0;
        if (ok && number > 0)
            byNumber.emplace(number, QStringView(line).mid(equals + 1));
    }
    std::vector<TSendRow> rows;
    for (const auto& [number, text] : byNumber) {
        // The number has to be the next one in turn: keys 1, 2 and 4 give two rows, because 4 is
        // met while 3 is expected.
        const std::optional<TSendRow> row = number == rows.size() + 1 ? ReadSendRow(text) : std::nullopt;
        if (!row)
            break;
        rows.push_back(*row);
    }
    if (rows.empty())
        return;
    ChangeRows([&] { SendRows = std::move(rows); });
    ShowRowCount();
}

// ---- Transmission ----------------------------------------------------------

void TSendenForm::SetClock(const TMonotonicClock& clock, bool sendingThreadTicks)
{
    // Only the address is kept, so the clock must outlive its use here. The empty change passes
    // the new clock on to the sending side.
    Clock = &clock;
    SendingThreadTicks = sendingThreadTicks;
    ChangeRows([] {});
}

void TSendenForm::ChangeRows(const std::function<void()>& change)
{
    // The lock is held over all three steps. Answers carry indexes into the list as it was: if row
    // 2 were erased first, a waiting answer for row 3 would be booked on the former row 4, or
    // would reach past the end of the list.
    const TCyclicSender::TLock lock = Sender.Lock();
    TakeAnswers(lock);
    change();
    HandOver(lock);
}

void TSendenForm::HandOver(const TCyclicSender::TLock& lock)
{
    // Besides the rows, the master switch, the identifier mode and the clock travel along. When
    // one of these changes, the sending side learns of it only by another hand-over, which is why
    // some callers of ChangeRows pass an empty change.
    Sender.HandOver(lock, SendRows, GeneralChecker->isChecked(), Owner().Display().ExtendedIds(), *Clock,
                    SendingThreadTicks);
}

void TSendenForm::TakeAnswers(const TCyclicSender::TLock& lock)
{
    // The answers are worked off in their order, and this matters: a Stopped answer logs and
    // clears CyclicSent, which the Sent answers before it have raised.
    Sender.Take(lock, Answers, SendRows);
    for (const TCyclicSender::TAnswer& answer : Answers)
        Answer(answer);
    Answers.clear();
}

void TSendenForm::Answer(const TCyclicSender::TAnswer& answer)
{
    switch (answer.Kind) {
    case TCyclicSender::TAnswer::Sent: Sent(answer); break;
    case TCyclicSender::TAnswer::Started:
        Owner().ProtokollAddLine(CyclicStartText(answer.Index, SendRows[answer.Index]));
        break;
    case TCyclicSender::TAnswer::Stopped: CyclicStopped(answer.Index); break;
    }
}

// The frame takes the road of the cyclic ones, in order with them, and is taken back at once.
void TSendenForm::NachrichtSenden(std::size_t index)
{
    const TCyclicSender::TLock lock = Sender.Lock();
    TakeAnswers(lock);
    // The frame is built here from the window's own row and the identifier mode of the moment, so
    // it carries what the grid shows.
    Sender.SendByHand(lock, index, TransmitFrame(SendRows[index], Owner().Display().ExtendedIds()));
    TakeAnswers(lock);
}

// A frame sent by hand has its log line; a cyclic one would flood the log, so its row tells
// only when it starts and stops (and, as every row, when frames are refused).
void TSendenForm::Sent(const TCyclicSender::TAnswer& answer)
{
    TSendRow& row = SendRows[answer.Index];
    // The number in the log is the index counted from 0, so the first row of the grid appears as
    // "Nr.: 0".
    if (answer.ByHand)
        Owner().ProtokollAddLine(QString::asprintf("Senden Nr.: %u", unsigned(answer.Index)));
    if (answer.Result == TTransmitResult::Taken) {
        Owner().CountTransmitted();
        if (!answer.ByHand)
            ++row.CyclicSent;
    }
    // Taken frames are noted as well, because a taken frame is what ends a run of refusals and
    // brings out its closing line.
    const QStringList lines = Refusals.Note(row, answer.Index, answer.Frame, answer.Result);
    for (const QString& line : lines)
        Owner().ProtokollAddLine(line);
    // The status bar says where to switch it off, at every click, and once when cyclic frames
    // begin to be refused.
    if (answer.Result == TTransmitResult::ListenOnly && (answer.ByHand || !lines.isEmpty()))
        Owner().ShowListenOnlyRefusal();
}

void TSendenForm::AutoSendenTick()
{
    Sender.Tick();
    // The temporary lock lives until the end of the full expression, so it covers the whole of
    // TakeAnswers.
    TakeAnswers(Sender.Lock());
}

void TSendenForm::CyclicStopped(std::size_t index)
{
    TSendRow& row = SendRows[index];
    Owner().ProtokollAddLine(CyclicStopText(index, row));
    // Cleared only after the text has read it; the next run of the row then counts from zero.
    row.CyclicSent = 0;
}

void TSendenForm::StopRunningRows(std::size_t first, std::size_t last)
{
    // DueUs marks a running row. It is left set here, so callers either remove the rows afterwards
    // or have stopped the sending before; a second call would otherwise write the stop lines
    // again.
    for (std::size_t index = first; index < last && index < SendRows.size(); ++index)
        if (SendRows[index].DueUs)
            CyclicStopped(index);
}

void TSendenForm::StopSending()
{
    // The order gives the right totals: with the sending stopped first, the answers taken next
    // complete the counts, and only then do the rows that still ran get their stop lines.
    Sender.Stop();
    TakeAnswers(Sender.Lock());
    StopRunningRows(0, SendRows.size());
}

void TSendenForm::closeEvent(QCloseEvent* event)
{
    StopSending();
    TChildForm::closeEvent(event);
}

void TSendenForm::customEvent(QEvent* event)
{
    // The event is only a wake-up. The answers themselves are fetched from Sender under its lock,
    // as on a tick.
    if (event->type() == WM_SENDANSWERS)
        TakeAnswers(Sender.Lock());
    else
        TChildForm::customEvent(event);
}

// ---- Grid ------------------------------------------------------------------

// Also after the identifier mode changed, which the sending side builds its frames in.
void TSendenForm::DatenSpaltenAnpassen()
{
    NachrichtenGrid->FitDataColumns(ColD0, Owner().Display().DataRadix);
    ChangeRows([] {});
}

void TSendenForm::NachrichtenGridDrawCell(QPainter& painter, const TMessageGrid::TCell& cell)
{
    NachrichtenGrid->FillCell(painter, cell);
    // The header has no row behind it, so it is drawn before RowAt is asked, which would give null
    // for it.
    if (cell.Row == 0) {
        NachrichtenGrid->DrawText(painter, cell, QLatin1String(HeaderTexts[cell.Col]));
        return;
    }
    // A grid row with no entry in the list, as between a removal and ShowRowCount, just keeps its
    // filled background.
    const TSendRow* row = RowAt(cell.Row);
    if (!row)
        return;
    const TChildOwner& owner = Owner();
    switch (cell.Col) {
    case ColId:
        // An identifier the mode cannot send (loaded, or left from the other mode) shows
        // whole and in red; sending it is refused.
        if (!IdFitsFormat(TransmitFrame(*row, owner.Display().ExtendedIds())) && !cell.Focused)
            painter.setPen(QColor(Qt::red));
        NachrichtenGrid->DrawText(painter, cell, owner.FormatId(row->Id));
        break;
    case ColDlc:
        NachrichtenGrid->DrawText(painter, cell, QString::number(row->Dlc));
        break;
    case ColRem:
        NachrichtenGrid->DrawPictureCentred(painter, cell, owner.CheckerImages(),
                                            RemotePictures[row->Flags & SendFlags::RemoteMark]);
        break;
    case ColAuto:
        NachrichtenGrid->DrawPictureCentred(painter, cell, owner.CheckerImages(),
                                            row->Flags & SendFlags::Auto ? PictureCheck : PictureEmpty);
        break;
    case ColInterval:
        NachrichtenGrid->DrawText(painter, cell, QString::number(row->Interval));
        break;
    case ColSenden:
        DrawSendButton(painter, cell);
        break;
    default:
        // Only D0 to D7 come here, which makes the index 0 to 7. A new column needs a case of its
        // own, or it would read outside Data.
        NachrichtenGrid->DrawText(painter, cell, owner.FormatDataByte(row->Data[cell.Col - ColD0]));
        break;
    }
    if (cell.Focused)
        NachrichtenGrid->DrawFocusFrame(painter, cell);
}

void TSendenForm::DrawSendButton(QPainter& painter, const TMessageGrid::TCell& cell) const
{
    const QPalette& colours = palette();
    const QRect& r = cell.Rect;
    // Pressed holds the grid row whose button is held down, or 0 for none. No button is drawn in
    // row 0, so the two cannot be mixed up.
    const bool down = cell.Row == Pressed;
    painter.fillRect(r, colours.color(QPalette::Button));
    const QColor highlight = colours.color(QPalette::Light);
    const QColor shadow = colours.color(QPalette::Dark);
    const QPoint bottomLeft(r.left(), r.bottom());
    // Light above and left with dark below and right looks raised. For a pressed button the two
    // colours change places and the caption moves by one pixel.
    painter.setPen(down ? shadow : highlight);
    painter.drawPolyline(QList<QPoint>{bottomLeft, r.topLeft(), r.topRight()});
    painter.setPen(down ? highlight : shadow);
    painter.drawPolyline(QList<QPoint>{r.topRight(), r.bottomRight(), bottomLeft});

    const QString caption = QStringLiteral("Senden");
    const QFontMetrics metrics = painter.fontMetrics();
    const int offset = down ? 1 : 0;
    const int x = r.left() + (r.width() - metrics.horizontalAdvance(caption)) / 2 + offset;
    const int y = r.top() + (TMessageGrid::DefaultRowHeight - metrics.height()) / 2 + offset;
    painter.setPen(colours.color(QPalette::ButtonText));
    // drawText wants the baseline, while `y` is the top of the text, so the ascent is added.
    painter.drawText(x, y + metrics.ascent(), caption);
}

QString TSendenForm::NachrichtenGridGetEditText(int col, int gridRow)
{
    const TSendRow* row = RowAt(gridRow);
    if (!row)
        return QString();
    switch (col) {
    case ColId:
        return Owner().FormatId(row->Id);
    case ColDlc:
        return QString::number(row->Dlc);
    case ColInterval:
        return QString::number(row->Interval);
    default:
        // The editor opens only in the columns IsTextColumn allows, so what is left here is a data
        // byte.
        return Owner().FormatDataByte(row->Data[col - ColD0]);
    }
}

void TSendenForm::NachrichtenGridSetEditText(int col, int gridRow, const QString& text)
{
    TSendRow* row = RowAt(gridRow);
    if (!row)
        return;
    ChangeRows([&] {
        switch (col) {
        case ColId:
            // The check has refused what would go beyond the limit.
            if (const std::optional<uint64_t> id = ReadTypedNumber(text, UINT32_MAX))
                row->Id = uint32_t(*id);
            break;
        case ColDlc:
            ParseByte(text, row->Dlc, DlcMax);
            break;
        case ColInterval:
            // The next transmission waits one interval from now.
            ParseNumber(text, row->Interval, IntervalMax);
            row->Countdown = row->Interval;
            // AutoSendTick reads Countdown only for a row without a due time. If the old due time
            // stayed, the new interval would first apply after one more frame at the old time.
            row->DueUs.reset();
            break;
        default:
            ParseByte(text, row->Data[col - ColD0], ByteMax);
            break;
        }
    });
}

// An identifier beyond the mode's limit is refused as it is typed, whole, not cut after the
// digit that passed the limit. A row that holds one already (loaded, or from the other mode)
// may only be typed smaller.
QString TSendenForm::NachrichtenGridCheckEditText(int col, int gridRow, const QString& text)
{
    const TSendRow* row = RowAt(gridRow);
    if (col != ColId || !row)
        return QString();
    const TDisplaySettings& display = Owner().Display();
    const std::optional<uint64_t> id = ReadTypedNumber(text, UINT32_MAX);
    // The bound is the mode's limit or the identifier the row holds, whichever is larger. With a
    // limit of 2047 and a row holding 5000, typing 3000 passes and 6000 is refused. Text that
    // gives no number is not objected to here.
    if (!id || *id <= std::max(display.IdMax, row->Id))
        return QString();
    return IdLimitText(display.ExtendedIds());
}

// Switches the remote mark or the Auto bit of a cell, as space and a click do.
void TSendenForm::SwitchCell(int col, int gridRow)
{
    TSendRow* row = RowAt(gridRow);
    if (!row)
        return;
    // The space key gets here from every column; outside Rem and Auto the change leaves the row as
    // it is. A row whose Auto bit was switched starts or stops at a scheduler tick, not here.
    ChangeRows([&] {
        if (col == ColRem)
            row->Flags = NextRemoteMark(row->Flags);
        else if (col == ColAuto)
            row->Flags ^= SendFlags::Auto;
    });
    NachrichtenGrid->RepaintCell(col, gridRow);
}

bool TSendenForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NachrichtenGrid && event->type() == QEvent::KeyPress)
        return NachrichtenGridKeyPress(static_cast<const QKeyEvent&>(*event));
    if (watched == NachrichtenGrid->viewport()) {
        switch (event->type()) {
        // Qt sends a double click in place of the second press, so without this case the second of
        // two quick clicks on a send button would be lost.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            NachrichtenGridMouseDown(static_cast<const QMouseEvent&>(*event));
            break;
        case QEvent::MouseButtonRelease:
            NachrichtenGridMouseUp(static_cast<const QMouseEvent&>(*event));
            break;
        default:
            break;
        }
    }
    return TChildForm::eventFilter(watched, event);
}

// True when the key is used up here; every other key goes on to the grid and its editor.
bool TSendenForm::NachrichtenGridKeyPress(const QKeyEvent& event)
{
    if (event.key() != Qt::Key_Space)
        return false;
    const int col = NachrichtenGrid->CurrentCol();
    SwitchCell(col, NachrichtenGrid->CurrentRow());
    // In the other columns the space is left to the grid, so that it can still reach the editor.
    return col == ColRem || col == ColAuto;
}

void TSendenForm::NachrichtenGridMouseDown(const QMouseEvent& event)
{
    // Only the left button presses the cell: only its release lets go of it.
    if (event.button() != Qt::LeftButton)
        return;
    int col = -1;
    int gridRow = 0;
    if (NachrichtenGrid->MouseToCell(event.position().toPoint(), col, gridRow) && col == ColSenden) {
        Pressed = gridRow;
        NachrichtenGrid->RepaintCell(col, gridRow);
    }
}

void TSendenForm::NachrichtenGridMouseUp(const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return;
    // Pressed is cleared before the repaint, so that the button is drawn raised again, wherever
    // the mouse was let go.
    const int pressed = std::exchange(Pressed, 0);
    if (pressed)
        NachrichtenGrid->RepaintCell(ColSenden, pressed);
    const int currentCol = NachrichtenGrid->CurrentCol();
    const int currentRow = NachrichtenGrid->CurrentRow();
    int col = -1;
    int gridRow = 0;
    const bool overCurrent = NachrichtenGrid->MouseToCell(event.position().toPoint(), col, gridRow)
                             && col == currentCol && gridRow == currentRow;
    if (currentCol == ColSenden) {
        // Pressed on row 2, dragged to row 3 and released there, the current cell is row 3 but
        // `pressed` is 2, so nothing is sent. A press that began outside the send column leaves
        // `pressed` at 0, and RowAt turns the header row away.
        NachrichtenGrid->RepaintCell(currentCol, currentRow);
        // Only where the button went down: a drag moves the current cell along.
        if (overCurrent && gridRow == pressed && RowAt(gridRow))
            NachrichtSenden(std::size_t(gridRow - 1));
    } else if (overCurrent && (col == ColRem || col == ColAuto)) {
        SwitchCell(col, gridRow);
    }
}
