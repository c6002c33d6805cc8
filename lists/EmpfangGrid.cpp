/*
 * Turns stored CAN frames and decoded signals into painted grid cells. LayoutColumns sets headers,
 * column count and widths for the current view; painting then enters at NachrichtenGridDrawCell,
 * which gets its text from CellText or SignalCellText. Grid row 0 is the header, so CellText takes
 * grid row n as shown entry n - 1, which Shown translates into an index of Ids or Trace. The name
 * and timing columns shift their neighbours, so GridCol and LogicalCol translate between grid
 * positions and Column values and must stay inverses. Both read View, NameColumnShown and
 * TimingShown live while the grid keeps its last count and widths, so a change of these needs
 * LayoutColumns again.
 */
#include "lists/Empfang.h"

#include "core/ErrorFrame.h"
#include "databases/SignalDecode.h"
#include "lists/AsciiText.h"
#include "ui/ChildOwner.h"
#include "ui/ImageList.h"
#include "ui/SignalDrag.h"

#include <QLocale>
#include <QPainter>

// What the receive list's grid shows: its columns, the text and tool tip of each cell, and
// how a cell is painted.

namespace {

// Indices into the owner's CheckerImages, used for the remote column.
enum CheckerPicture { PictureEmptyBox = 0, PictureCheck = 1 };

// Error frames stand out of the trace in dark red on light red, whatever the palette.
const QColor ErrorRowBackground(255, 215, 215);
const QColor ErrorRowForeground(140, 0, 0);

// Indexed directly by Column from IdCol to AsciiCol, so the order must match the enum. NameCol and
// the timing columns lie beyond its end and get their headers elsewhere.
const QString ColumnHeaders[] = {
    QStringLiteral("ID"), QStringLiteral("DLC"),
    QStringLiteral("D0"), QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D3"),
    QStringLiteral("D4"), QStringLiteral("D5"), QStringLiteral("D6"), QStringLiteral("D7"),
    QStringLiteral("Rm"), QStringLiteral("Zeitst."), QStringLiteral("ASCII")};

// Must stay defined above SignalHeaders, which copies it during static initialisation; objects of
// one source file are initialised in the order they are defined.
const QString NameHeader = QStringLiteral("Nachricht");
// In the order of SignalColumn, which indexes it in SignalCellText. SignalColWidths needs the same
// number of entries, since the column count is taken from there.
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

// The order is that of the cases in TimingText. The sizes of this array and the next one also
// decide how many timing columns TimingColumnCount reports, so a new header needs a matching text.
const QString IdTimingHeaders[] = {QStringLiteral("Letzter"), QStringLiteral("Min."), QStringLiteral("Max."),
                                   QStringLiteral("Jitter")};
const QString TraceTimingHeaders[] = {QStringLiteral("Delta"), QStringLiteral("Uhrzeit")};

// A changed byte or bit: amber on a light list, dark amber on a dark one, fading into the
// list's background step by step.
QColor ChangeColour(const QColor& base, int level)
{
    const QColor full = base.lightness() >= 128 ? QColor(255, 190, 60) : QColor(120, 75, 0);
    // The cast keeps the division from truncating to 0 for levels below Steps. Level 0 gives the
    // base colour and level Steps the full one; halfway on a white list, green lies midway between
    // 255 and 190, at about 222.
    const double share = double(level) / TChangeHighlight::Steps;
    const auto mix = [share](double from, double to) { return from + (to - from) * share; };
    return QColor::fromRgbF(float(mix(base.redF(), full.redF())), float(mix(base.greenF(), full.greenF())),
                            float(mix(base.blueF(), full.blueF())));
}

} // namespace

// Rebuilds the columns from nothing for the current view. The column count is set before the
// widths, and the ASCII column is left to ASCIISpalteAnpassen, which compares the count set here
// with the one it wants.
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
    // The name goes in before the timing headers because GridCol already counts it in their
    // positions. With the name shown, the first timing header is inserted at 13, just behind
    // "Zeitst." at 12, and pushes "ASCII" to the right.
    if (NameColumnShown)
        headers.insert(GridCol(NameCol), NameHeader);
    for (int i = 0; i < TimingColumnCount(); ++i)
        headers.insert(GridCol(Column(TimingCol + i)), TimingHeader(Column(TimingCol + i)));
    NachrichtenGrid->SetHeaderTexts(headers);
    // Counts the columns up to the last timing column, without ASCII; the call below adds that one
    // if the settings ask for it.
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
    // TimingCol + 1 is the wall-clock column only in "Protokoll"; in "ID Liste" the same value is
    // the shortest interval. Its width is measured from a sample time instead of the fixed 60.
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

// Maps a logical column to its place in the grid. With the name and the four timing columns of "ID
// Liste" shown, ZeitCol lands on 12, the jitter (TimingCol + 3) on 11 + 1 + 1 + 3 = 16 and
// AsciiCol on 12 + 1 + 4 = 17. The result for NameCol means something only while NameColumnShown
// is set. Not meant for "Signale", whose columns are fixed.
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

// The inverse of GridCol: first takes out the name column, then splits what follows "Zeitst." into
// timing columns and ASCII. With name and four timing columns, grid column 16 becomes 15, timing
// index 3, the jitter; grid column 17 becomes index 4, which is past the timing columns and so is
// ASCII.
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

// Adds or removes the last column to follow the RxASCIIAnzeige setting. Comparing the present
// count with the one without ASCII makes repeated calls harmless: a column already there keeps its
// width.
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

// "Signale" has no data byte columns to fit, so there a repaint is enough; the other views fit
// theirs to the radix the bytes are displayed in.
void TEmpfangForm::DatenSpaltenAnpassen()
{
    if (View == TAnsicht::Signale)
        NachrichtenGrid->Repaint();   // the identifiers' radix may have changed
    else
        NachrichtenGrid->FitDataColumns(GridCol(FirstDataCol), Owner().Display().DataRadix);
}

// Gives an index into Ids, which is what Watch expects too. In "Signale" several rows can yield
// the same entry, one for each signal of the message. "Protokoll" yields nothing, so its rows are
// never greyed.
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
    // GreyedRow returned true, so RowEntry holds a value here and the dereference is valid.
    const size_t entry = *RowEntry(gridRow);
    const TDbcMessage* message = Watch.Message(entry, Ids[entry], Owner().SignalDatabase());
    // A cycle time of 100 ms is reported as 300 ms. The factor is widened to 64 bits before
    // multiplying, and a message no longer found gives 0.
    return QStringLiteral("Seit mehr als drei Zykluszeiten (%1 ms) nicht mehr empfangen")
        .arg(message ? 3 * qint64(message->CycleTimeMs) : 0);
}

// Takes a shown row, not an entry. The trace looks its frame up by identifier and extended flag,
// as Watch runs beside Ids only; the ID list asks Watch with the entry's index.
QString TEmpfangForm::MessageName(size_t row) const
{
    const TCanMessage frame = Entry(row);
    const TDbcMessage* message = View == TAnsicht::Protokoll
                                     ? Owner().SignalDatabase().FindMessage(frame.Id, frame.Flags & ExtendedFlag)
                                     : Watch.Message(Shown.Entry(row), frame, Owner().SignalDatabase());
    return message ? message->Name : QString();
}

QMimeData* TEmpfangForm::SignalDragData(int gridRow) const
{
    // Row 0 is the header, so the last signal sits in the grid row equal to Count() and the
    // comparison must let that row through.
    if (View != TAnsicht::Signale || gridRow < 1 || size_t(gridRow) > Signals.Count())
        return nullptr;
    const TSignalRow& row = Signals[size_t(gridRow) - 1];
    return SignalMimeData(row.Message->Name, row.Message->Signals[row.Signal].Name);
}

QString TEmpfangForm::SignalCellText(int col, int gridRow) const
{
    if (gridRow == 0)
        return SignalHeaders[col];
    if (gridRow < 0 || size_t(gridRow) > Signals.Count())
        return QString();
    const TSignalRow& row = Signals[size_t(gridRow) - 1];
    // Identifier and message name appear only on the first of a message's rows, so its signals
    // read as a group.
    const bool firstOfMessage = Signals.FirstRow(row.Entry) == size_t(gridRow) - 1;
    const TCanMessage& frame = Ids[row.Entry];
    const TDbcSignal& signal = row.Message->Signals[row.Signal];
    // Bits are taken from the bytes the frame carries, at most 8 whatever Dlc says.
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

// Text for the header, an entry or, past the last entry, an empty string. DrawChange relies on
// that empty string to leave rows without an entry alone.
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
    // Comes before the column switch because an error frame's identifier and data must not be
    // formatted as those of a normal frame.
    if (entry.Flags & ErrorFlag)
        return ErrorRowText(col, entry);
    // Has to precede the switch: timing columns after the first have no enumerator, so they would
    // fall into the default case and be taken for data bytes, TimingCol + 1 as index 13.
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
        // In "ID Liste" this column holds the mean interval instead of a time stamp, and a dash
        // while there is none.
        if (const auto mean = MeanInterval(entry))
            return QString::number(*mean);
        return QStringLiteral("-");
    case AsciiCol:
        return AsciiText(entry);
    default: {
        const int index = col - FirstDataCol;
        // The index is checked against the bytes the frame shows before Data is read; cells beyond
        // them stay blank.
        return index < DataBytesShown(entry) ? Owner().FormatDataByte(entry.Data[index]) : QString();
    }
    }
}

QString TEmpfangForm::TimingHeader(Column col) const
{
    const int index = col - TimingCol;
    return View == TAnsicht::Protokoll ? TraceTimingHeaders[index] : IdTimingHeaders[index];
}

// TraceIntervals and the interval statistics are indexed by stored entry, so the shown row is
// translated first. Values that do not exist yet appear as a dash.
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
        // German notation with one decimal, so 1.5 is shown as "1,5".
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
        // Of the timing columns only the wall-clock time is filled; the interval, the name and the
        // remaining cells stay blank.
        return col == TimingCol + 1 ? TWallTime::Text(TraceWallTime.WallMs(entry.Time)) : QString();
    }
}

void TEmpfangForm::DrawErrorRow(QPainter& painter, const TMessageGrid::TCell& cell)
{
    // A focused cell keeps the background and pen that NachrichtenGridDrawCell has already set, so
    // the cursor stays visible on an error row.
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
    // The span is the same for all eight cells, so the pieces join into one line of text. The clip
    // keeps each cell from painting over its neighbours, and save and restore confine that clip to
    // this cell.
    const QRect span(left + 3, cell.Rect.top(), right - left - 3, cell.Rect.height());
    painter.save();
    painter.setClipRect(cell.Rect);
    painter.drawText(span, Qt::AlignLeft | Qt::AlignVCenter, ErrorFrames::Text(entry.Id, entry.Data));
    painter.restore();
}

// Works from back to front: background, then focus frame or grey pen, then picture or highlight,
// and the text last. "Signale" must leave before LogicalCol, whose mapping fits only the other two
// views.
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
        // An empty list's blank row gets no box, as there is no entry whose flag could be read.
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
    // The highlight is painted before the text so that the characters stay readable on top. Only
    // "ID Liste" has it, since Highlight runs beside Ids; a focused cell keeps its own colours.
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
    // The text is not empty, so the row is known to show an entry and can be translated.
    const size_t entry = Shown.Entry(size_t(cell.Row) - 1);
    const QColor base = NachrichtenGrid->palette().color(QPalette::Base);
    if (!ChangeBitsShown()) {
        if (const int level = Highlight.ByteLevel(entry, byte))
            painter.fillRect(cell.Rect, ChangeColour(base, level));
        return;
    }
    // Bit numbers run on through the frame, 8 per byte, while the text starts with the highest
    // bit. Bit 0 of byte 1 is level number 8 and stands behind character 7, the rightmost digit.
    for (int bit = 0; bit < 8; ++bit)
        if (const int level = Highlight.BitLevel(entry, 8 * byte + bit))
            painter.fillRect(NachrichtenGrid->CharacterBox(cell, text, 7 - bit), ChangeColour(base, level));
}
