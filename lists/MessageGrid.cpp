#include "lists/MessageGrid.h"

#include "ui/ImageList.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QValidator>

namespace {
constexpr qsizetype MaxLaidOutTexts = 4096;
}

// Only counts rows and columns; the cells come from the owner's draw function.
class TMessageGrid::TModel : public QAbstractTableModel {
public:
    int Rows = 1;
    int Cols = 0;
    TCanEdit CanEdit;
    QString Hint;
    TCellToolTip ToolTip;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Cols; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::ToolTipRole)
            return QVariant();
        if (ToolTip && index.isValid()) {
            const QString own = ToolTip(index.column(), index.row() + 1);
            if (!own.isEmpty())
                return own;
        }
        return Hint;
    }
    QVariant headerData(int, Qt::Orientation, int role) const override { return data({}, role); }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (CanEdit && CanEdit(index.column(), index.row() + 1))
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    void SetRows(int rows)
    {
        if (rows > Rows) {
            beginInsertRows({}, Rows, rows - 1);
            Rows = rows;
            endInsertRows();
        } else if (rows < Rows) {
            beginRemoveRows({}, rows, Rows - 1);
            Rows = rows;
            endRemoveRows();
        }
    }
    void SetCols(int cols)
    {
        if (cols > Cols) {
            beginInsertColumns({}, Cols, cols - 1);
            Cols = cols;
            endInsertColumns();
        } else if (cols < Cols) {
            beginRemoveColumns({}, cols, Cols - 1);
            Cols = cols;
            endRemoveColumns();
        }
    }
};

// Repaints only when its picture changes: a list that grows by a few rows moves the
// range with every refresh, the handle seldom by a pixel. While held, changes wait for
// the release, so a range and a value set one after the other cost one look at most.
// A bar that keeps its end keeps it through every change of its range: rows added, the
// horizontal bar coming or going with the column widths, a resized window. Only moving
// the bar itself takes it away from the end or back to it.
class TMessageGrid::TScrollBar : public QScrollBar {
public:
    explicit TScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent)
    {
        connect(this, &QScrollBar::valueChanged, this, [this](int value) { AtEnd = value == maximum(); });
        connect(this, &QScrollBar::rangeChanged, this, [this](int, int max) { KeepEnd(max); });
    }

    void SetKeepsEnd(bool keepsEnd) { KeepsEnd = keepsEnd; }

    // A longer range for a bar that shows already. The scroll area hears of no range
    // change: it would lay out both bars anew and so repaint them on every refresh while
    // the horizontal bar shows too.
    void Lengthen(int max)
    {
        {
            const QSignalBlocker quiet(this);
            setMaximum(max);
        }
        KeepEnd(max);
    }

    void Hold() { Held = true; }
    void Release()
    {
        Held = false;
        RepaintIfChanged();
    }

protected:
    void sliderChange(SliderChange change) override
    {
        if (change != SliderRangeChange && change != SliderValueChange)
            QScrollBar::sliderChange(change);
        else if (!Held)
            RepaintIfChanged();
    }
    void paintEvent(QPaintEvent* event) override
    {
        Painted = Look();
        QScrollBar::paintEvent(event);
    }

private:
    struct TLook {
        QRect Handle;
        bool AtMinimum = false;
        bool AtMaximum = false;
        bool operator==(const TLook&) const = default;
    };
    TLook Look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }
    void RepaintIfChanged()
    {
        if (!(Look() == Painted))
            update();
    }

    void KeepEnd(int max)
    {
        if (KeepsEnd && AtEnd)
            setValue(max);
        AtEnd = value() >= max;   // a value beyond is about to be brought back to it
    }

    TLook Painted;
    bool Held = false;
    bool KeepsEnd = false;
    bool AtEnd = true;
};

// Refuses the texts the owner has a reason against, and keeps the last reason for the editor.
class TMessageGrid::TEditCheck : public QValidator {
public:
    TEditCheck(const TMessageGrid& grid, const QPersistentModelIndex& cell, QObject* parent)
        : QValidator(parent), Grid(grid), Cell(cell) {}

    State validate(QString& input, int&) const override
    {
        Reason = Cell.isValid() ? Grid.CheckEditText(Cell.column(), Cell.row() + 1, input) : QString();
        return Reason.isEmpty() ? Acceptable : Invalid;
    }
    const QString& LastReason() const { return Reason; }

private:
    const TMessageGrid& Grid;
    const QPersistentModelIndex Cell;
    mutable QString Reason;
};

class TMessageGrid::TDelegate : public QStyledItemDelegate {
public:
    explicit TDelegate(TMessageGrid& grid) : QStyledItemDelegate(&grid), Grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        // Persistent: rows may come and go above the cell while it is edited.
        const QPersistentModelIndex cell(index);
        connect(editor, &QLineEdit::textEdited, editor, [grid = &Grid, cell](const QString& text) {
            if (cell.isValid())
                grid->SetEditText(cell.column(), cell.row() + 1, text);
        });
        if (Grid.CheckEditText) {
            auto* check = new TEditCheck(Grid, cell, editor);
            editor->setValidator(check);
            // Shown at once where the user types, and kept as the editor's tool tip.
            connect(editor, &QLineEdit::inputRejected, editor, [editor, check] {
                editor->setToolTip(check->LastReason());
                QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), check->LastReason(), editor);
            });
        }
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(Grid.GetEditText(index.column(), index.row() + 1));
    }
    // Every change was taken while typing.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
    TMessageGrid& Grid;
};

class TMessageGrid::THeader : public QHeaderView {
public:
    explicit THeader(TMessageGrid& grid) : QHeaderView(Qt::Horizontal, &grid), Grid(grid) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (!Grid.DrawCell)
            return;
        painter->save();
        painter->setClipRect(rect);
        Grid.DrawCell(*painter, {logicalIndex, 0, rect, false});
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->restore();
    }
    QSize sizeHint() const override { return QSize(QHeaderView::sizeHint().width(), DefaultRowHeight + 2); }

private:
    TMessageGrid& Grid;
};

TMessageGrid::TMessageGrid(int columns, int defaultColumnWidth, QWidget* parent)
    : QTableView(parent)
    , Model(new TModel)
{
    Model->setParent(this);
    auto* header = new THeader(*this);
    header->setDefaultSectionSize(defaultColumnWidth);
    header->setMinimumSectionSize(4);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    setHorizontalHeader(header);
    verticalHeader()->hide();
    setItemDelegate(new TDelegate(*this));
    setModel(Model);
    // Every row is DefaultRowHeight high, so the grid places the rows itself. The hidden
    // vertical header would keep a section for every row of a long trace and update it
    // with every batch; on a model without rows it only keeps the scroll offset.
    auto* noRows = new TModel;
    noRows->setParent(this);
    noRows->Rows = 0;
    verticalHeader()->setModel(noRows);
    connect(Model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int) {
        RowCountChanged(first, Model->Rows);
    });
    connect(Model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        RowCountChanged(Model->Rows + last - first + 1, Model->Rows);
    });
    setFrameShape(QFrame::StyledPanel);
    setShowGrid(true);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // By pixel: the scroll offset is the header's offset, which the grid's row positions use.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    SetColCount(columns);
    // The scroll bars change with every refresh of a growing list; their containers paint
    // the background themselves, so the windows beneath are not painted again with them.
    VerticalBar = new TScrollBar(this);
    setVerticalScrollBar(VerticalBar);
    verticalScrollBar()->parentWidget()->setAutoFillBackground(true);
    horizontalScrollBar()->parentWidget()->setAutoFillBackground(true);
    // Cells and grid lines cover what they paint; Qt need not fill it with the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMessageGrid::SetEditing(TCanEdit canEdit, TGetEditText getText, TSetEditText setText, TCheckEditText check)
{
    Model->CanEdit = std::move(canEdit);
    GetEditText = std::move(getText);
    SetEditText = std::move(setText);
    CheckEditText = std::move(check);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
}

void TMessageGrid::SetHint(const QString& text) { Model->Hint = text; }

void TMessageGrid::SetToolTip(TCellToolTip toolTip) { Model->ToolTip = std::move(toolTip); }

int TMessageGrid::RowCount() const { return Model->Rows + 1; }

void TMessageGrid::SetRowCount(int gridRows)
{
    Model->SetRows(std::max(gridRows, 2) - 1);
}

void TMessageGrid::SetFollowEnd(bool follow) { VerticalBar->SetKeepsEnd(follow); }

void TMessageGrid::AppendRows(int gridRows)
{
    Appending = true;
    SetRowCount(gridRows);
    Appending = false;
}

void TMessageGrid::RowCountChanged(int oldRows, int newRows)
{
    if (!Appending || newRows < oldRows) {
        rowCountChanged(oldRows, newRows);
        return;
    }
    // A grid that follows its end moves along with the range; Qt scrolls the pixels by the new rows.
    VerticalBar->Hold();
    if (VerticalBar->maximum() > 0)   // the rows overflowed already: all but the range stays as it was laid out
        VerticalBar->Lengthen(RowsHeight() - viewport()->height());
    else
        updateGeometries();   // the scroll bar may come, and its steps change
    VerticalBar->Release();
    // Model row oldRows - 1 may have been the blank row of an empty list.
    RepaintRows(oldRows, newRows);
}

int TMessageGrid::ColCount() const { return Model->Cols; }

void TMessageGrid::SetColCount(int columns) { Model->SetCols(columns); }

int TMessageGrid::CurrentCol() const { return std::max(currentIndex().column(), 0); }

int TMessageGrid::CurrentRow() const { return std::max(currentIndex().row(), 0) + 1; }

void TMessageGrid::SetCurrentCell(int col, int gridRow)
{
    setCurrentIndex(Model->index(gridRow - 1, col));
}

QRect TMessageGrid::CellRect(int col, int gridRow) const
{
    return gridRow < 1 ? QRect() : visualRect(Model->index(gridRow - 1, col));
}

bool TMessageGrid::MouseToCell(QPoint pos, int& col, int& gridRow) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return false;
    col = index.column();
    gridRow = index.row() + 1;
    return true;
}

void TMessageGrid::Repaint()
{
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

void TMessageGrid::RepaintRows(int firstGridRow, int lastGridRow)
{
    const QModelIndex first = Model->index(firstGridRow - 1, 0);
    const QModelIndex last = Model->index(lastGridRow - 1, 0);
    const int top = first.isValid() ? RowTop(first.row()) : 0;
    const int bottom = last.isValid() ? RowTop(last.row()) + DefaultRowHeight : viewport()->height();
    // Right of the last column nothing changes with the rows.
    const QRect rows = QRect(0, top, CellsArea().right() + 1, bottom - top).intersected(viewport()->rect());
    if (!rows.isEmpty())
        viewport()->update(rows);
}

QRect TMessageGrid::CellsArea() const
{
    if (!DrawCell || Model->Rows == 0 || Model->Cols == 0)
        return QRect();
    const QHeaderView& cols = *horizontalHeader();
    return QRect(QPoint(-cols.offset(), RowTop(0)), QPoint(cols.length() - cols.offset() - 1, RowTop(Model->Rows) - 1));
}

// Every row has the same fixed height; asking the header would have it work out the
// positions of all rows again after rows were added.
int TMessageGrid::RowTop(int row) const
{
    return row * DefaultRowHeight - verticalHeader()->offset();
}

int TMessageGrid::RowAt(int y) const
{
    return (y + verticalHeader()->offset()) / DefaultRowHeight;
}

int TMessageGrid::RowsHeight() const { return Model->Rows * DefaultRowHeight; }

QRect TMessageGrid::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != Model)
        return QRect();
    const int gridLine = showGrid() ? 1 : 0;
    return QRect(columnViewportPosition(index.column()), RowTop(index.row()), columnWidth(index.column()) - gridLine,
                 DefaultRowHeight - gridLine);
}

int TMessageGrid::RowAtOrNone(int y) const
{
    const int row = RowAt(y);
    return y + verticalHeader()->offset() >= 0 && row < Model->Rows ? row : -1;
}

QModelIndex TMessageGrid::indexAt(const QPoint& pos) const
{
    return Model->index(RowAtOrNone(pos.y()), columnAt(pos.x()));
}

void TMessageGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != Model)
        return;
    ScrollToColumn(index.column(), hint);
    const int height = viewport()->height();
    const int top = index.row() * DefaultRowHeight;
    const int shownTop = top - verticalHeader()->offset();
    if (hint == EnsureVisible && (shownTop < 0 || DefaultRowHeight > height))
        hint = PositionAtTop;
    else if (hint == EnsureVisible && shownTop + DefaultRowHeight > height)
        hint = PositionAtBottom;
    if (hint == PositionAtTop)
        VerticalBar->setValue(top);
    else if (hint == PositionAtBottom)
        VerticalBar->setValue(top - height + DefaultRowHeight);
    else if (hint == PositionAtCenter)
        VerticalBar->setValue(top - (height - DefaultRowHeight) / 2);
    update(index);
}

void TMessageGrid::ScrollToColumn(int col, ScrollHint hint)
{
    const QHeaderView& cols = *horizontalHeader();
    const int width = viewport()->width();
    const int shownLeft = cols.sectionPosition(col) - cols.offset();
    const int cellWidth = columnWidth(col);
    const bool leftOfView = shownLeft < 0;
    const bool rightOfView = shownLeft + cellWidth > width;
    QScrollBar& bar = *horizontalScrollBar();
    if (horizontalScrollMode() == ScrollPerPixel) {
        if (hint == PositionAtCenter)
            bar.setValue(cols.sectionPosition(col) - (width - cellWidth) / 2);
        else if (leftOfView || cellWidth > width)
            bar.setValue(cols.sectionPosition(col));
        else if (rightOfView)
            bar.setValue(cols.sectionPosition(col) - width + cellWidth);
        return;
    }
    // By column: the bar's value is the first column shown; as many columns to the left
    // as fit beside the cell (in half the width to centre it).
    if (!leftOfView && !rightOfView && hint != PositionAtCenter)
        return;
    int first = col;
    if (rightOfView || hint == PositionAtCenter) {
        const int room = hint == PositionAtCenter ? width / 2 : width;
        for (int used = cellWidth; first > 0 && used + columnWidth(first - 1) <= room; --first)
            used += columnWidth(first - 1);
    }
    bar.setValue(first);
}

// As the table view moves through cells that are all shown and enabled: arrows stop at
// the edges, Tab and Backtab run on through the rows and wrap at the ends, Home and End
// go to the row's ends (with Ctrl to the grid's), a page moves by the viewport's height.
QModelIndex TMessageGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int lastRow = Model->Rows - 1;
    const int lastCol = Model->Cols - 1;
    if (lastRow < 0 || lastCol < 0)
        return QModelIndex();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return Model->index(0, 0);
    int row = current.row();
    int col = current.column();
    const bool toGridEnd = modifiers & Qt::ControlModifier;
    switch (action) {
    case MoveUp:
        row = std::max(row - 1, 0);
        break;
    case MoveDown:
        row = std::min(row + 1, lastRow);
        break;
    case MoveLeft:
        col = std::max(col - 1, 0);
        break;
    case MoveRight:
        col = std::min(col + 1, lastCol);
        break;
    case MovePrevious:
        if (--col < 0) {
            col = lastCol;
            row = row > 0 ? row - 1 : lastRow;
        }
        break;
    case MoveNext:
        if (++col > lastCol) {
            col = 0;
            row = row < lastRow ? row + 1 : 0;
        }
        break;
    case MoveHome:
        col = 0;
        row = toGridEnd ? 0 : row;
        break;
    case MoveEnd:
        col = lastCol;
        row = toGridEnd ? lastRow : row;
        break;
    case MovePageUp: {
        const int above = RowAtOrNone(visualRect(current).bottom() - viewport()->height());
        row = above >= 0 ? above : 0;
        break;
    }
    case MovePageDown: {
        const int below = RowAtOrNone(visualRect(current).top() + viewport()->height());
        row = below >= 0 ? below : lastRow;
        break;
    }
    }
    return Model->index(row, col);
}

void TMessageGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const QRect cells = rect.normalized();
    const QModelIndex topLeft = indexAt(cells.topLeft());
    const QModelIndex bottomRight = indexAt(cells.bottomRight());
    if (selectionModel() && topLeft.isValid() && bottomRight.isValid())
        selectionModel()->select(QItemSelection(topLeft, bottomRight), command);
}

QRegion TMessageGrid::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.model() != Model)
            continue;
        const QRect topLeft = visualRect(range.topLeft());
        const QRect bottomRight = visualRect(range.bottomRight());
        const QRect rect(topLeft.topLeft(), bottomRight.bottomRight());
        if (rect.intersects(viewport()->rect()))
            region += rect;
    }
    return region;
}

// The table view lays out the header and the horizontal bar as for a grid without rows;
// the vertical bar and, where the rows decide whether it shows, the horizontal bar get
// their ranges here. The vertical bar hears of no change before its final range, so a
// trace that the user scrolled stays where it is.
void TMessageGrid::updateGeometries()
{
    if (LayingOut)
        return;
    LayingOut = true;
    QScrollBar& bar = *verticalScrollBar();
    {
        const int min = bar.minimum();
        const int max = bar.maximum();
        const int value = bar.value();
        const QSignalBlocker quiet(bar);
        QTableView::updateGeometries();
        bar.setRange(min, max);
        bar.setValue(value);
    }
    const QSize most = maximumViewportSize();
    const int colsWidth = horizontalHeader()->length();
    const bool fitsWhole = most.width() >= colsWidth && most.height() >= RowsHeight();
    const QSize shown = fitsWhole ? most : viewport()->size();
    if (most.width() >= colsWidth && !fitsWhole)
        SetHorizontalRange(shown.width());   // the table view counted on no vertical bar
    const int rowsShown = std::clamp(shown.height() / DefaultRowHeight, 1, std::max(Model->Rows, 1));
    bar.setPageStep(shown.height());
    bar.setRange(0, std::max(RowsHeight() - shown.height(), 0));
    bar.setSingleStep(std::max(shown.height() / (rowsShown + 1), 2));
    verticalHeader()->setOffset(bar.value());
    updateEditorGeometries();
    LayingOut = false;
}

void TMessageGrid::SetHorizontalRange(int width)
{
    const QHeaderView& cols = *horizontalHeader();
    int colsShown = 0;
    for (int used = 0, col = cols.count() - 1; col >= 0 && (used += cols.sectionSize(col)) <= width; --col)
        ++colsShown;
    colsShown = std::max(colsShown, 1);
    QScrollBar& bar = *horizontalScrollBar();
    if (horizontalScrollMode() == ScrollPerPixel) {
        bar.setPageStep(width);
        bar.setRange(0, std::max(cols.length() - width, 0));
        bar.setSingleStep(std::max(width / (colsShown + 1), 2));
        return;
    }
    bar.setRange(0, std::max(cols.count() - colsShown, 0));
    bar.setPageStep(colsShown);
    bar.setSingleStep(1);
}

void TMessageGrid::RepaintCell(int col, int gridRow)
{
    const int top = RowTop(gridRow - 1);
    if (gridRow < 1 || top + DefaultRowHeight <= 0 || top >= viewport()->height())
        return;   // cheap: most cells of a long identifier list cannot be seen
    viewport()->update(columnViewportPosition(col), top, columnWidth(col), DefaultRowHeight);   // clipped by Qt
}

void TMessageGrid::FillCell(QPainter& painter, const TCell& cell) const
{
    const QPalette& colours = palette();
    QColor text = colours.color(QPalette::Text);   // on the base colour the row was filled with
    if (cell.Focused) {
        painter.fillRect(cell.Rect, colours.color(QPalette::Highlight));
        text = colours.color(QPalette::HighlightedText);
    } else if (cell.Row == 0) {
        painter.fillRect(cell.Rect, colours.color(QPalette::Button));
        text = colours.color(QPalette::ButtonText);
    }
    if (painter.pen().color() != text)
        painter.setPen(text);   // a new pen for every cell shows in the profile
}

void TMessageGrid::DrawText(QPainter& painter, const TCell& cell, const QString& text) const
{
    if (text.isEmpty())
        return;   // the bytes beyond the length
    const QRect area = TextArea(cell);
    if (painter.font() != font()) {
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
        return;
    }
    if (!Digits)
        Digits.emplace(font());
    if (Digits->Draw(painter, area, text))
        return;
    auto laidOut = LaidOutTexts.constFind(text);
    if (laidOut == LaidOutTexts.cend()) {
        if (LaidOutTexts.size() >= MaxLaidOutTexts)
            LaidOutTexts.clear();
        QStaticText staticText(text);
        staticText.setTextFormat(Qt::PlainText);
        staticText.prepare(QTransform(), font());
        laidOut = LaidOutTexts.insert(text, staticText);
    }
    const qreal top = area.top() + (area.height() - laidOut->size().height()) / 2;
    painter.drawStaticText(QPointF(area.left(), top), *laidOut);   // the cell is the clip
}

QRect TMessageGrid::CharacterBox(const TCell& cell, const QString& text, int index) const
{
    const QFontMetricsF metrics(font());
    const qreal left = TextArea(cell).left();
    const int from = qRound(left + metrics.horizontalAdvance(text.left(index)));
    const int to = qRound(left + metrics.horizontalAdvance(text.left(index + 1)));
    return QRect(from, cell.Rect.top(), to - from, cell.Rect.height());
}

// Paints the cells in the exposed area straight from the owner's draw function, and the
// grid lines where the table view draws them. The table view's own painting asks the
// style and the delegate for every cell, which costs more than the cell itself. A text
// wider than its cell runs under the next cell and the grid line, which are painted
// after it.
void TMessageGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QHeaderView& cols = *horizontalHeader();
    const QRect cells = CellsArea();
    const int usedRight = cells.right();
    const int usedBottom = cells.bottom();
    const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
    for (const QRect& free : event->region().subtracted(cells))
        painter.fillRect(free, background);
    if (cells.isEmpty())
        return;
    const QModelIndex current = hasFocus() ? currentIndex() : QModelIndex();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor gridColour = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const QColor base = palette().color(QPalette::Base);
    for (QRect area : event->region()) {
        area.setRight(std::min(area.right(), usedRight));
        area.setBottom(std::min(area.bottom(), usedBottom));
        if (area.isEmpty())
            continue;
        painter.setClipRect(area);
        const int firstRow = std::max(RowAt(area.top()), 0);
        const int lastRow = std::min(RowAt(area.bottom()), Model->Rows - 1);
        const int firstCol = std::max(cols.logicalIndexAt(area.left()), 0);
        const int lastCol = cols.logicalIndexAt(area.right()) < 0 ? Model->Cols - 1 : cols.logicalIndexAt(area.right());
        for (int row = firstRow; row <= lastRow; ++row) {
            const int top = RowTop(row);
            const int height = DefaultRowHeight - 1;
            painter.fillRect(area.left(), top, area.width(), height, base);   // once, not per cell: FillCell relies on it
            for (int col = firstCol; col <= lastCol; ++col) {
                if (painter.font() != font())
                    painter.setFont(font());   // a cell may have drawn in a font of its own
                const QRect cell(columnViewportPosition(col), top, columnWidth(col) - 1, height);
                DrawCell(painter, {col, row + 1, cell, current.row() == row && current.column() == col});
            }
        }
        for (int row = firstRow; row <= lastRow; ++row)
            painter.fillRect(area.left(), RowTop(row) + DefaultRowHeight - 1, area.width(), 1, gridColour);
        for (int col = firstCol; col <= lastCol; ++col)
            painter.fillRect(columnViewportPosition(col) + columnWidth(col) - 1, area.top(), 1, area.height(), gridColour);
    }
}

void TMessageGrid::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        LaidOutTexts.clear();
        Digits.reset();
    }
    QTableView::changeEvent(event);
}

void TMessageGrid::DrawPictureCentred(QPainter& painter, const TCell& cell, const TImageList& pictures, int index) const
{
    const QSize size = pictures.Size();
    pictures.Draw(painter, cell.Rect.left() + (cell.Rect.width() - size.width()) / 2,
                  cell.Rect.top() + (DefaultRowHeight - size.height()) / 2, index);
}

void TMessageGrid::DrawFocusFrame(QPainter& painter, const TCell& cell) const
{
    painter.save();
    painter.setPen(QPen(painter.pen().color(), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cell.Rect.adjusted(1, 1, -2, -2));
    painter.restore();
}

int TMessageGrid::DataColumnWidth(TDataRadix radix) const
{
    const QString sample = radix == TDataRadix::Binary ? QStringLiteral("000000000") : QStringLiteral("$@@");
    return ColumnWidthFor(sample);
}

void TMessageGrid::FitDataColumns(int firstCol, TDataRadix radix)
{
    const int width = DataColumnWidth(radix);
    if (width != ColWidth(firstCol)) {
        for (int col = firstCol; col < firstCol + 8; ++col)
            SetColWidth(col, width);
    }
    Repaint();
}

void TMessageGrid::SetColWidth(int col, int width)
{
    const int headerWidth = col < Headers.size() ? ColumnWidthFor(Headers[col]) : 0;
    setColumnWidth(col, std::max(width, headerWidth));
}

int TMessageGrid::ColumnWidthFor(const QString& sample) const
{
    return fontMetrics().horizontalAdvance(sample) + 6;
}
