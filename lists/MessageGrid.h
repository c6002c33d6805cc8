#pragma once

#include "core/ValueFormat.h"
#include "lists/DigitTexts.h"

#include <QHash>
#include <QStaticText>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <optional>

class QAbstractTableModel;
class TImageList;

// A grid that holds no texts: every cell, the header row included, is painted by the
// owning window from its own list. Grid row 0 is the header row; grid row r >= 1 is
// model row r - 1. Row count changes reach the view as insertions and removals, so the
// current cell and the scroll position stay where the user put them.
class TMessageGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int DefaultRowHeight = 16;

    struct TCell {
        int Col;
        int Row;          // grid row, 0 = header
        QRect Rect;
        bool Focused;     // the current cell while the grid has the keyboard focus
    };
    using TDrawCell = std::function<void(QPainter&, const TCell&)>;
    using TCanEdit = std::function<bool(int col, int gridRow)>;
    using TGetEditText = std::function<QString(int col, int gridRow)>;
    using TSetEditText = std::function<void(int col, int gridRow, const QString& text)>;
    // Why a cell cannot take a text; empty when it can.
    using TCheckEditText = std::function<QString(int col, int gridRow, const QString& text)>;

    TMessageGrid(int columns, int defaultColumnWidth, QWidget* parent);

    void SetDrawCell(TDrawCell drawCell) { DrawCell = std::move(drawCell); }
    // Cell editing, off until set. Where `canEdit` allows it, typing a character, F2 or a
    // double click opens a line editor that starts with `getText` and hands every change
    // the user makes to `setText` at once; the grid keeps no text of its own. A change that
    // `check` gives a reason against is refused where it is typed: the editor keeps its text
    // and shows the reason beside it.
    void SetEditing(TCanEdit canEdit, TGetEditText getText, TSetEditText setText, TCheckEditText check = {});
    // Shown as the tool tip of every cell.
    void SetHint(const QString& text);
    // A cell's own tool tip, shown in place of the hint where it is not empty.
    using TCellToolTip = std::function<QString(int col, int gridRow)>;
    void SetToolTip(TCellToolTip toolTip);

    int RowCount() const;                 // grid rows, header included
    void SetRowCount(int gridRows);
    // For rows added at the end: lays out the scroll bar and repaints only the new rows
    // (and the former blank row) where they can be seen.
    void AppendRows(int gridRows);
    // A grid that follows its end and is scrolled to it stays there whatever changes
    // (rows added, column widths, the scroll bars, the window's size) until the user
    // scrolls away; scrolled back to the end it follows again.
    void SetFollowEnd(bool follow);
    int ColCount() const;
    void SetColCount(int columns);
    int ColWidth(int col) const { return columnWidth(col); }
    // Header texts widen their columns where the font needs more than the designed width.
    void SetHeaderTexts(QStringList headers) { Headers = std::move(headers); }
    void SetColWidth(int col, int width);
    int CurrentCol() const;
    int CurrentRow() const;               // grid row, at least 1
    void SetCurrentCell(int col, int gridRow);
    QRect CellRect(int col, int gridRow) const;   // in viewport coordinates; header: empty
    // The data cell under a viewport point; false where there is none.
    bool MouseToCell(QPoint pos, int& col, int& gridRow) const;
    void Repaint();
    void RepaintCell(int col, int gridRow);
    // Repaints the rows from `firstGridRow` to `lastGridRow` where they can be seen.
    void RepaintRows(int firstGridRow, int lastGridRow);

    // Shared painting rules of the message lists. A data row comes filled with the base
    // colour; FillCell paints the header's and the focused cell's own background.
    void FillCell(QPainter& painter, const TCell& cell) const;
    void DrawText(QPainter& painter, const TCell& cell, const QString& text) const;
    // Where DrawText puts the character `index` of `text` in the cell, the cell's height high.
    QRect CharacterBox(const TCell& cell, const QString& text, int index) const;
    void DrawPictureCentred(QPainter& painter, const TCell& cell, const TImageList& pictures, int index) const;
    // A dotted frame just inside the cell, in the painter's pen colour.
    void DrawFocusFrame(QPainter& painter, const TCell& cell) const;
    // Width of a data column for the radix: wide enough for "000000000" in binary, else "$@@".
    int DataColumnWidth(TDataRadix radix) const;
    // Gives the eight data columns from `firstCol` on the width for the radix and repaints
    // (the identifier radix may have changed too).
    void FitDataColumns(int firstCol, TDataRadix radix);
    // Width of a column that shows `sample` whole.
    int ColumnWidthFor(const QString& sample) const;

    // Rows placed by the grid itself (see the constructor).
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& pos) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Rows placed by the grid itself (see the constructor).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;

private:
    class TModel;
    class TScrollBar;
    class TDelegate;
    class TEditCheck;
    class THeader;
    friend class TDelegate;
    friend class TEditCheck;
    friend class THeader;

    static QRect TextArea(const TCell& cell) { return cell.Rect.adjusted(3, 0, -1, 0); }
    void RowCountChanged(int oldRows, int newRows);
    int RowTop(int row) const;    // model row, in viewport coordinates
    int RowAt(int y) const;       // model row at a viewport height (may lie beyond the last)
    int RowAtOrNone(int y) const; // -1 where no row is
    QRect CellsArea() const;      // the cells' rectangle in viewport coordinates; empty without cells
    int RowsHeight() const;
    void ScrollToColumn(int col, ScrollHint hint);
    void SetHorizontalRange(int width);   // of the horizontal bar, for a viewport this wide

    TModel* Model;
    TScrollBar* VerticalBar;
    bool Appending = false;
    bool LayingOut = false;
    QStringList Headers;
    TDrawCell DrawCell;
    TGetEditText GetEditText;
    TSetEditText SetEditText;
    TCheckEditText CheckEditText;
    // Laid-out texts in the grid's font: the same few hundred texts (identifiers, data
    // bytes) fill most cells, and laying a text out costs more than drawing it.
    mutable QHash<QString, QStaticText> LaidOutTexts;
    mutable std::optional<TDigitTexts> Digits;   // for the grid's font, made when first needed
};
