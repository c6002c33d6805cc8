/*
 * Runs a TMessageGrid and a plain QTableView side by side through the same keys, clicks, wheel
 * turns and scrollTo calls. The table view is the yardstick: after a step StateOf takes a snapshot
 * of both and Alike compares them, so hardly any expected position is written down and the style's
 * own sizes do not matter. The fixture gives both views the same rows and header height, and Show
 * must then set columns and size before input is sent. Each step starts from where the last one
 * left the views.
 */
#include "lists/MessageGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int Rows = 100;

// Where a view stands: its current cell, the selected cells and both scroll bars.
struct TViewState {
    // An invalid index also reports -1 for row and column, so a view without a current cell gives
    // these values too.
    int Row = -1;
    int Col = -1;
    qsizetype Selected = 0;
    QList<int> Vertical;     // value, maximum, page step, single step
    QList<int> Horizontal;
    bool operator==(const TViewState&) const = default;
};

// Must stay in the namespace of TViewState, because gtest's message stream finds it by
// argument-dependent lookup when Alike reports a difference.
std::ostream& operator<<(std::ostream& out, const TViewState& state)
{
    const auto bar = [&](const QList<int>& values) {
        for (int value : values)
            out << ' ' << value;
    };
    out << "cell " << state.Row << '/' << state.Col << ", " << state.Selected << " selected, vertical";
    bar(state.Vertical);
    out << ", horizontal";
    bar(state.Horizontal);
    return out;
}

QList<int> BarState(const QScrollBar& bar)
{
    // The fifth number is the bar's visibility as 1 or 0, so a bar shown in one view only is a
    // difference even where the ranges agree.
    return {bar.value(), bar.maximum(), bar.pageStep(), bar.singleStep(), bar.isVisible()};
}

TViewState StateOf(const QTableView& view)
{
    // The values follow the order of the fields. The selection enters as a number of cells: a
    // block of 2 rows by 3 columns gives 6.
    return {view.currentIndex().row(), view.currentIndex().column(), view.selectionModel()->selectedIndexes().size(),
            BarState(*view.verticalScrollBar()), BarState(*view.horizontalScrollBar())};
}

// The grid places its rows itself instead of the table view's vertical header. Keys,
// clicks, selections and the scroll bars must work as they do in a table view of the
// same size whose header places the rows.
class MessageGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Model.setRowCount(Rows);
        Table.setModel(&Model);
        Table.verticalHeader()->hide();
        // Fixed mode and the same minimum and default size give every reference row the grid's row
        // height, whatever sizes the style would choose.
        Table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        Table.verticalHeader()->setMinimumSectionSize(TMessageGrid::DefaultRowHeight);
        Table.verticalHeader()->setDefaultSectionSize(TMessageGrid::DefaultRowHeight);
        Table.horizontalHeader()->setMinimumSectionSize(4);
        // Equal header heights leave equal viewports in windows of the same size; otherwise page
        // steps, maxima and the cells under a click would differ.
        Table.horizontalHeader()->setFixedHeight(Grid.horizontalHeader()->sizeHint().height());
        Table.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        Table.setSelectionMode(QAbstractItemView::ContiguousSelection);
        // Cells of a QStandardItemModel are editable by default, and an editor opened by a key or
        // click would take the input that follows.
        Table.setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The grid's own row numbers count the heading as row 0, so 101 rows here match the
        // model's 100.
        Grid.SetRowCount(Rows + 1);
    }

    // Both views with `cols` columns of `width` pixels, `size` big, on screen.
    void Show(int cols, int width, QSize size)
    {
        // The columns must exist before the loop can set their widths.
        Model.setColumnCount(cols);
        Grid.SetColCount(cols);
        for (int col = 0; col < cols; ++col) {
            Table.setColumnWidth(col, width);
            Grid.SetColWidth(col, width);
        }
        for (QWidget* view : {static_cast<QWidget*>(&Table), static_cast<QWidget*>(&Grid)}) {
            view->resize(size);
            view->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        }
        // Handles the layout events still posted, so that the scroll bars have their final ranges
        // before a snapshot.
        QCoreApplication::processEvents();
    }

    ::testing::AssertionResult Alike(const char* step)
    {
        const TViewState table = StateOf(Table);
        const TViewState grid = StateOf(Grid);
        if (table == grid)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << step << ": table view " << table << "; grid " << grid;
    }

    ::testing::AssertionResult KeysAlike()
    {
        // The order matters, as the names tell where the key before has led. With three columns,
        // from cell 0/0: two Downs and Right reach 2/1, End 2/2, the next Right stays there, and
        // Tab goes on to 3/0.
        const struct {
            const char* Name;
            int Key;
            Qt::KeyboardModifiers Modifiers;
        } keys[] = {
            {"Down", Qt::Key_Down, {}}, {"Down", Qt::Key_Down, {}}, {"Right", Qt::Key_Right, {}},
            {"End", Qt::Key_End, {}}, {"Right at the end", Qt::Key_Right, {}}, {"Tab to the next row", Qt::Key_Tab, {}},
            {"Left at the start", Qt::Key_Left, {}}, {"Backtab to the row above", Qt::Key_Backtab, {}},
            {"PageDown", Qt::Key_PageDown, {}}, {"PageDown", Qt::Key_PageDown, {}}, {"Up", Qt::Key_Up, {}},
            {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier}, {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier},
            {"Ctrl+End", Qt::Key_End, Qt::ControlModifier}, {"Down at the bottom", Qt::Key_Down, {}},
            {"Tab around to the start", Qt::Key_Tab, {}}, {"Up at the top", Qt::Key_Up, {}},
            {"Backtab around to the end", Qt::Key_Backtab, {}}, {"PageUp", Qt::Key_PageUp, {}},
            {"Home", Qt::Key_Home, {}}, {"PageUp", Qt::Key_PageUp, {}}, {"Shift+PageDown", Qt::Key_PageDown, Qt::ShiftModifier},
            {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier}, {"PageUp at the top", Qt::Key_PageUp, {}},
        };
        for (const auto& key : keys) {
            for (QWidget* view : {static_cast<QWidget*>(&Table), static_cast<QWidget*>(&Grid)})
                QTest::keyClick(view, Qt::Key(key.Key), key.Modifiers);
            QCoreApplication::processEvents();
            // Stops at the first difference, since the keys after it would start from different
            // cells.
            if (auto alike = Alike(key.Name); !alike)
                return alike;
        }
        return ::testing::AssertionSuccess();
    }

    // Declared before the table view, so it is destroyed after the view that uses it.
    QStandardItemModel Model;
    QTableView Table;
    TMessageGrid Grid{1, 53, nullptr};
};

} // namespace

// Columns wider than the view (the horizontal bar moves by column, or by pixel as some
// styles have it), columns that fit only while no vertical bar shows, and all of it in a
// view high enough for every row.
TEST_F(MessageGridTest, KeysAndScrollBarsWorkAsInATableView)
{
    struct TCase {
        const char* Name;
        int Cols;
        int Width;
        QSize Size;
        QAbstractItemView::ScrollMode Horizontal = QAbstractItemView::ScrollPerItem;
    };
    const int fitsWithoutBar = [&] {
        Show(1, 53, QSize(300, 200));
        // maximumViewportSize is the room with no scroll bar showing. If it were 298, the result
        // would be 294 and four columns of 73 take 292: they fit in 298, but not beside a vertical
        // bar wider than 6 pixels.
        return Table.maximumViewportSize().width() - 4;
    }();
    const TCase cases[] = {
        {"wide columns", 8, 60, QSize(300, 200)},
        {"wide columns by pixel", 8, 60, QSize(300, 200), QAbstractItemView::ScrollPerPixel},
        {"columns that fit beside no vertical bar", 4, fitsWithoutBar / 4, QSize(300, 200)},
        {"columns that fit beside no vertical bar, by pixel", 4, fitsWithoutBar / 4, QSize(300, 200),
         QAbstractItemView::ScrollPerPixel},
        {"every row in sight", 3, 50, QSize(300, 1700)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Table.setHorizontalScrollMode(c.Horizontal);
        Grid.setHorizontalScrollMode(c.Horizontal);
        Show(c.Cols, c.Width, c.Size);
        Table.setCurrentIndex(Model.index(0, 0));
        // Column first, then row with the heading counted: (0, 1) is the same cell as the model's
        // index(0, 0).
        Grid.SetCurrentCell(0, 1);
        QCoreApplication::processEvents();
        // A difference here would spoil every key step, so it ends the test, while a failing key
        // sequence lets the next case run.
        ASSERT_TRUE(Alike("start"));
        EXPECT_TRUE(KeysAlike());
    }
}

// Clicks land on the cell under the mouse, Shift extends the selection, the wheel
// scrolls by the same steps, and a cell brought into sight scrolls the same way.
TEST_F(MessageGridTest, MouseAndScrollToWorkAsInATableView)
{
    Show(8, 60, QSize(300, 200));
    const auto click = [&](QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(Table.viewport(), Qt::LeftButton, modifiers, at);
        QTest::mouseClick(Grid.viewport(), Qt::LeftButton, modifiers, at);
    };
    // With columns 60 wide, x = 70 lies in column 1; the Shift+click at x = 200 lies in column 3,
    // so the selection spans columns 1 to 3.
    click(QPoint(70, 40));
    EXPECT_TRUE(Alike("click"));
    click(QPoint(200, 120), Qt::ShiftModifier);
    EXPECT_TRUE(Alike("Shift+click"));
    click(QPoint(250, 190));   // below the last row in sight, or on it
    EXPECT_TRUE(Alike("click low"));
    for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(&Table), static_cast<QAbstractScrollArea*>(&Grid)}) {
        // An angle delta of -120 is one notch of a usual wheel, turned down.
        QWheelEvent wheel(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &wheel);
    }
    EXPECT_TRUE(Alike("wheel"));
    for (const auto& [row, col, hint] : {std::tuple{60, 7, QAbstractItemView::EnsureVisible},
                                         std::tuple{30, 2, QAbstractItemView::PositionAtCenter},
                                         std::tuple{90, 5, QAbstractItemView::PositionAtBottom},
                                         std::tuple{10, 0, QAbstractItemView::PositionAtTop}}) {
        Table.scrollTo(Model.index(row, col), hint);
        Grid.scrollTo(Grid.model()->index(row, col), hint);
        EXPECT_TRUE(Alike("scrollTo")) << row << '/' << col;
        // Checks the cell really placed near the corner, not just the bar values. Indexes of
        // different models never compare equal, so the table's row and column are looked up in the
        // grid's model.
        EXPECT_EQ(Grid.indexAt(QPoint(5, 5)), Grid.model()->index(Table.indexAt(QPoint(5, 5)).row(), Table.indexAt(QPoint(5, 5)).column()));
    }
}
