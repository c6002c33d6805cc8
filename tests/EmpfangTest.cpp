#include "lists/Empfang.h"
#include "tests/MainFormFixture.h"
#include "tests/RecordingForm.h"
#include "tests/TestFiles.h"

#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

namespace {

TCanMsg Frame(uint32_t id, uint32_t timeMs, std::initializer_list<uint8_t> data = {}, uint32_t driverFlags = 0)
{
    TCanMsg frame;
    frame.Id = id;
    frame.Flags = uint32_t(data.size()) | driverFlags;
    std::copy(data.begin(), data.end(), frame.Data);
    frame.TimeSec = timeMs / 1000;
    frame.TimeUSec = (timeMs % 1000) * 1000;
    return frame;
}

// Hands every event of one widget to a function.
class TEventSpy : public QObject {
public:
    TEventSpy(QObject* watched, std::function<void(QEvent*)> seen) : Seen(std::move(seen)) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        Seen(event);
        return false;
    }

private:
    std::function<void(QEvent*)> Seen;
};

// The region painted on one widget since it was watched.
class TPaintedRegion : public TEventSpy {
public:
    explicit TPaintedRegion(QWidget* widget)
        : TEventSpy(widget, [this](QEvent* event) {
            if (event->type() == QEvent::Paint)
                Region += static_cast<QPaintEvent*>(event)->region();
        })
    {
    }
    QRegion Region;
};

const char* const Header = "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r\n";

} // namespace

class EmpfangTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        CreateMainForm();
        Press(QKeySequence(Qt::Key_F2));
        ASSERT_TRUE(Main->Connection().Connected());
    }

    TEmpfangForm* NewList()
    {
        Press(QKeySequence(Qt::CTRL | Qt::Key_E));
        return qobject_cast<TEmpfangForm*>(Main->ChildWindows().value(0));
    }

    // A list with the ASCII column, all its columns in sight, for comparing what is painted.
    TEmpfangForm* NewAsciiListOnScreen()
    {
        Main->Settings().RxASCIIAnzeige = true;
        TEmpfangForm* list = NewList();
        list->SubWindow()->resize(651, 300);
        return list;
    }

    void Deliver(const std::vector<TCanMsg>& frames)
    {
        Backend->LastDevice->Receive(frames);
        Main->Driver().TakeReceived();
    }

    // `count` frames of seven identifiers, one millisecond apart from `time` on.
    void DeliverTrace(uint32_t& time, int count)
    {
        std::vector<TCanMsg> batch;
        for (int i = 0; i < count; ++i, ++time)
            batch.push_back(Frame(0x100 + time % 7, time, {uint8_t(time)}));
        Deliver(batch);
    }

    static QStringList Row(const TEmpfangForm& list, int gridRow)
    {
        QStringList cells;
        for (int col = 0; col < list.NachrichtenGrid->ColCount(); ++col)
            cells << list.CellText(col, gridRow);
        return cells;
    }

    // Waits for the grid update that received frames asked for.
    static bool Shown(const TEmpfangForm& list, int gridRows)
    {
        return QTest::qWaitFor([&] { return list.NachrichtenGrid->RowCount() == gridRows; }, 10000);
    }

    // Waits until received frames are on the grid and the window has painted them.
    static bool ShownAndPainted(const TEmpfangForm& list, int gridRows)
    {
        const bool shown = QTest::qWaitFor([&] {
            return list.NachrichtenGrid->RowCount() == gridRows && !list.GridUpdatePending();
        }, 10000);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return shown;
    }

    // The grid's cells as the window shows them now, and as a full repaint draws them.
    QImage OnScreen(const TMessageGrid& grid) const
    {
        const QWidget* viewport = grid.viewport();
        const QPoint at = viewport->mapTo(Main.get(), QPoint(0, 0));
        return Main->screen()->grabWindow(Main->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage().convertToFormat(QImage::Format_RGB32);
    }
    static QImage FullRepaint(const TMessageGrid& grid)
    {
        return grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    static bool ShowsGridRow(const TMessageGrid& grid, int gridRow)
    {
        const QRect cell = grid.CellRect(0, gridRow);
        return !cell.isEmpty() && grid.viewport()->rect().contains(cell);
    }

    static void Click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
        QCoreApplication::processEvents();
    }

    QByteArray Save(TEmpfangForm& list)
    {
        const QString fileName = Folder.filePath(QStringLiteral("log%1.csv").arg(++Saves));
        Prompts->FileNames.push_back(fileName);
        QTest::mouseClick(list.SpeichernBtn, Qt::LeftButton);
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    }

    int Saves = 0;
};

TEST_F(EmpfangTest, OpensWithLayoutColumnsAndHint)
{
    EXPECT_TRUE(Main->actEmpfangsFenster->isEnabled());
    TEmpfangForm* list = NewList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), "Empfang");
    EXPECT_EQ(list->SubWindow()->size(), QSize(651, 193));
    EXPECT_EQ(list->SubWindow()->minimumSize(), QSize(476, 160));
    EXPECT_EQ(list->KopfPanel->height(), 51);
    EXPECT_TRUE(list->IDListRadio->isChecked());
    EXPECT_EQ(list->IDListRadio->toolTip(), "Zeigt jede ID einmalig in der Liste an.");
    EXPECT_EQ(list->ProtokollRadio->toolTip(), "Zeigt alle eingehenden Nachrichten chronologisch an.");
    EXPECT_EQ(list->ListeLeerenBtn->text(), "Liste leeren");
    EXPECT_EQ(list->SpeichernBtn->text(), "Speichern");
    EXPECT_FALSE(list->ListeLeerenBtn->icon().isNull());
    EXPECT_FALSE(list->SpeichernBtn->icon().isNull());

    const TMessageGrid& grid = *list->NachrichtenGrid;
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(Row(*list, 0), QStringList({"ID", "DLC", "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "Rm", "Zeitst."}));
    EXPECT_EQ(Row(*list, 1), QStringList(12, QString()));
    const int data = grid.DataColumnWidth(TDataRadix::Hexadecimal);
    // Designed widths, wider only where the font needs it for the header.
    const auto fitting = [&](int width, const char* header) { return std::max(width, grid.ColumnWidthFor(header)); };
    const QList<int> widths = {80, fitting(27, "DLC"), data, data, data, data, data, data, data, data, fitting(30, "Rm"), 80};
    for (int col = 0; col < 12; ++col)
        EXPECT_EQ(grid.ColWidth(col), widths[col]) << col;
    EXPECT_EQ(grid.model()->index(0, 0).data(Qt::ToolTipRole).toString(),
              "ID - Idenifier\nDLC - Länge der CAN-Nachricht\nDx - Datenbytes\nRm - Remote\n"
              "Zeitst. - Zeitstempel\nASCII - Daten als Zeichen des ASCII-Codes");

    // Every command opens another list.
    NewList();
    int lists = 0;
    for (TChildForm* window : Main->ChildWindows())
        lists += qobject_cast<TEmpfangForm*>(window) != nullptr;
    EXPECT_EQ(lists, 2);
}

TEST_F(EmpfangTest, IdListeOrdersByIdentifierAndOverwritesInPlace)
{
    TEmpfangForm* list = NewList();
    Deliver({Frame(0x200, 1000, {0xA1}), Frame(0x100, 1000, {0xB1, 0xB2, 0xB3}), Frame(0x200, 1040, {0xC1, 0xC2}, DriverFlags::Remote)});
    ASSERT_TRUE(Shown(*list, 3));
    EXPECT_EQ(Row(*list, 1), QStringList({"$100", "3", "$B1", "$B2", "$B3", "", "", "", "", "", "", "-"}));
    EXPECT_EQ(Row(*list, 2), QStringList({"$200", "2", "", "", "", "", "", "", "", "", "", "40"}));   // remote: no data
    EXPECT_TRUE(list->Entry(1).Flags & RemoteFlag);

    // Standard and extended frames with the same number share one row, showing the last
    // (an extended one with its eight digits).
    Deliver({Frame(0x100, 1100, {0xD1}, DriverFlags::Extended)});
    EXPECT_TRUE(list->GridUpdatePending());   // the row is repainted
    EXPECT_EQ(list->Entry(0).Flags, ExtendedFlag);
    EXPECT_EQ(Row(*list, 1).mid(0, 4), QStringList({"$00000100", "1", "$D1", ""}));
    Deliver({Frame(0x100, 1100, {0xE1, 0xE2})});
    EXPECT_EQ(list->Entry(0).Flags, 0);
    EXPECT_EQ(list->EntryCount(), 2u);
}

TEST_F(EmpfangTest, IdListeShowsTheMeanIntervalAndRestartsOnEqualTime)
{
    TEmpfangForm* list = NewList();
    const auto shown = [&] { return list->CellText(TEmpfangForm::ZeitCol, 1); };
    Deliver({Frame(0x7FF, 1000)});
    EXPECT_EQ(shown(), "-");
    Deliver({Frame(0x7FF, 1020)});
    EXPECT_EQ(shown(), "20");
    Deliver({Frame(0x7FF, 1120), Frame(0x7FF, 1220), Frame(0x7FF, 1400)});
    EXPECT_EQ(list->Entry(0).IntervalCount, 4u);
    EXPECT_EQ(shown(), "100");
    Deliver({Frame(0x7FF, 1400)});
    EXPECT_EQ(list->Entry(0).IntervalCount, 1u);
    EXPECT_EQ(shown(), "100");
    Deliver({Frame(0x7FF, 1450)});
    EXPECT_EQ(shown(), "75");
}

TEST_F(EmpfangTest, EveryListKeepsItsOwnCopyAndTheIdListeLeavesUpdatesToTheMainWindow)
{
    QStringList journal;
    auto* recorder = new TRecordingForm(*Main, "R", journal);
    Main->MdiArea()->addSubWindow(recorder)->show();
    TEmpfangForm* protokollA = NewList();
    Click(protokollA->ProtokollRadio);
    TEmpfangForm* protokollB = NewList();
    Click(protokollB->ProtokollRadio);
    TEmpfangForm* ids = NewList();

    Deliver({Frame(0x10, 0, {1}), Frame(0x10, 5, {2}), Frame(0x20, 9, {3})});
    // Order of offers: ids, protokollB, protokollA, recorder. Both trace lists keep a frame
    // the other already kept, so the recorder always sees FreeIt cleared.
    EXPECT_EQ(journal, QStringList({"R 10 0 RxMsg: 0", "R 10 0 RxMsg: 0", "R 20 0 RxMsg: 0"}));
    for (TEmpfangForm* trace : {protokollA, protokollB}) {
        ASSERT_EQ(trace->EntryCount(), 3u);
        EXPECT_EQ(trace->Entry(1).Data[0], 2);
    }
    protokollA->ListeLeeren();   // each list holds its own copies
    EXPECT_EQ(protokollB->EntryCount(), 3u);
    EXPECT_EQ(protokollB->Entry(2).Data[0], 3);

    // Without trace lists, an update of a known identifier leaves FreeIt set.
    protokollA->SubWindow()->close();
    protokollB->SubWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Main->ChildWindows().size(), 2);
    journal.clear();
    Deliver({Frame(0x10, 20, {4}), Frame(0x30, 25)});
    EXPECT_EQ(journal, QStringList({"R 10 1 RxMsg: 3", "R 30 0 RxMsg: 3"}));
    EXPECT_EQ(ids->EntryCount(), 3u);
}

TEST_F(EmpfangTest, SavesTheCanLogOfEachView)
{
    TEmpfangForm* list = NewList();
    Deliver({Frame(0x123, 4900, {0x11, 0x22})});
    EXPECT_EQ(Save(*list), QByteArray(Header) + "291;2;17;34;0;0;0;0;0;0;0;;0\r\n");
    ASSERT_EQ(Prompts->FileDialogs.size(), 1);
    const TFileDialogSetup& setup = Prompts->FileDialogs[0];
    EXPECT_EQ(setup.Title, "CAN-Log speichern");
    EXPECT_EQ(setup.DefaultExt, "csv");
    EXPECT_EQ(setup.FileName, "");
    EXPECT_EQ(setup.Filter, "CAN-Log (*.csv)|*.csv|Alle Dateien (*.*)|*.*");
    EXPECT_EQ(Main->LastReceiveLogFile, Folder.filePath("log1.csv"));

    Deliver({Frame(0x123, 5000, {0x11, 0x22}), Frame(0x7FF, 5000, {}, DriverFlags::Remote)});
    EXPECT_EQ(Save(*list), QByteArray(Header) + "291;2;17;34;0;0;0;0;0;0;0;;100;;\r\n"
                                                "2047;0;0;0;0;0;0;0;0;0;1;;0\r\n");

    // Every receive list proposes the name chosen last.
    TEmpfangForm* trace = NewList();
    Click(trace->ProtokollRadio);
    Deliver({Frame(0x123, 5000, {0x11, 0x22}), Frame(0x100, 5001, {1, 2, 3, 4, 5, 6, 7, 8}, DriverFlags::Extended)});
    EXPECT_EQ(Save(*trace), QByteArray(Header) + "291;2;17;34;0;0;0;0;0;0;0;5000;;;\r\n"
                                                 "256;8;1;2;3;4;5;6;7;8;0;5001;;;\r\n");
    EXPECT_EQ(Prompts->FileDialogs.last().FileName, Folder.filePath("log2.csv"));
    EXPECT_TRUE(Prompts->Errors.isEmpty());
}

TEST_F(EmpfangTest, SavingAnEmptyListOrFailingSaysSoAndCancellingSaysNothing)
{
    TEmpfangForm* list = NewList();
    QTest::mouseClick(list->SpeichernBtn, Qt::LeftButton);
    EXPECT_EQ(Prompts->Errors, QStringList({"Keine Daten zum Speichern!"}));
    EXPECT_TRUE(Prompts->FileDialogs.isEmpty());

    Deliver({Frame(0x123, 0, {1})});
    QTest::mouseClick(list->SpeichernBtn, Qt::LeftButton);   // cancelled
    EXPECT_EQ(Prompts->FileDialogs.size(), 1);
    EXPECT_TRUE(Main->LastReceiveLogFile.isEmpty());

    QFile notAFolder(Folder.filePath("keinOrdner"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    const QString unwritable = Folder.filePath("keinOrdner/log.csv");
    Prompts->FileNames.push_back(unwritable);
    QTest::mouseClick(list->SpeichernBtn, Qt::LeftButton);
    EXPECT_EQ(Prompts->Errors.size(), 2);
    EXPECT_EQ(Prompts->Errors.value(1), "Datei \"" + unwritable + "\" kann nicht geschrieben werden.\nDer Ordner ist nicht vorhanden.");
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_EQ(Main->LastReceiveLogFile, unwritable);
    EXPECT_EQ(list->EntryCount(), 1u);
}

TEST_F(EmpfangTest, DataAndAsciiColumnsFollowTheDlc)
{
    Main->Settings().RxASCIIAnzeige = true;
    TEmpfangForm* list = NewList();
    Click(list->ProtokollRadio);
    ASSERT_EQ(list->NachrichtenGrid->ColCount(), 13);
    EXPECT_EQ(list->NachrichtenGrid->ColWidth(TEmpfangForm::AsciiCol), 80);
    EXPECT_EQ(list->CellText(TEmpfangForm::AsciiCol, 0), "ASCII");
    Deliver({Frame(0x1, 7, {0x41, 0x0A, 0x7F}), Frame(0x2, 8), Frame(0x3, 9, {0x48, 0x61, 0x6C, 0x6C, 0x6F, 0x21, 0xDB, 0xF8})});
    EXPECT_EQ(Row(*list, 1), QStringList({"$001", "3", "$41", "$0A", "$7F", "", "", "", "", "", "", "7",
                                         QString::fromUtf16(u"A.⌂     ")}));
    EXPECT_EQ(Row(*list, 2), QStringList({"$002", "0", "", "", "", "", "", "", "", "", "", "8", "        "}));
    EXPECT_EQ(Row(*list, 3).last(), QString::fromUtf16(u"Hallo!█°"));

    Main->actDezDaten->trigger();
    EXPECT_EQ(Row(*list, 1).mid(2, 3), QStringList({"65", "10", "127"}));
}

TEST_F(EmpfangTest, SwitchingTheViewOrLeerenEmptiesTheList)
{
    TEmpfangForm* list = NewList();
    Deliver({Frame(0x1, 0), Frame(0x2, 0)});
    ASSERT_TRUE(Shown(*list, 3));

    Click(list->ProtokollRadio);
    EXPECT_EQ(list->Ansicht(), TAnsicht::Protokoll);
    EXPECT_EQ(list->EntryCount(), 0u);
    EXPECT_EQ(list->NachrichtenGrid->RowCount(), 2);
    Deliver({Frame(0x1, 0), Frame(0x1, 0), Frame(0x1, 0)});
    EXPECT_EQ(list->EntryCount(), 3u);

    Click(list->ProtokollRadio);   // already chosen: nothing happens
    EXPECT_EQ(list->EntryCount(), 3u);

    Click(list->IDListRadio);
    EXPECT_EQ(list->Ansicht(), TAnsicht::IdListe);
    EXPECT_EQ(list->EntryCount(), 0u);
    Deliver({Frame(0x1, 0), Frame(0x1, 0)});
    EXPECT_EQ(list->EntryCount(), 1u);

    QTest::mouseClick(list->ListeLeerenBtn, Qt::LeftButton);
    EXPECT_EQ(list->EntryCount(), 0u);
    EXPECT_EQ(list->NachrichtenGrid->RowCount(), 2);
    EXPECT_EQ(Row(*list, 1), QStringList(12, QString()));
}

TEST_F(EmpfangTest, WithoutRefreshPeriodABatchReachesTheGridAsOneInsertion)
{
    TEmpfangForm* list = NewList();
    EXPECT_FALSE(list->RefreshTimer->isActive());
    Click(list->ProtokollRadio);
    QList<int> inserted;
    QObject::connect(list->NachrichtenGrid->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted << last - first + 1; });
    std::vector<TCanMsg> batch;
    for (uint32_t i = 0; i < 100; ++i)
        batch.push_back(Frame(i, i));
    Deliver(batch);
    Deliver(batch);
    EXPECT_TRUE(inserted.isEmpty());   // not one change per frame
    EXPECT_TRUE(list->GridUpdatePending());
    ASSERT_TRUE(Shown(*list, 201));
    EXPECT_EQ(inserted, QList<int>({199}));   // one blank row was there already

    // The row the user stands on stays where it is.
    list->NachrichtenGrid->SetCurrentCell(3, 50);
    Deliver(batch);
    ASSERT_TRUE(Shown(*list, 301));
    EXPECT_EQ(list->NachrichtenGrid->CurrentRow(), 50);
    EXPECT_EQ(list->NachrichtenGrid->CurrentCol(), 3);
}

TEST_F(EmpfangTest, TheTraceFollowsItsNewestFrameUntilTheUserScrollsAway)
{
    TEmpfangForm* list = NewList();
    list->SubWindow()->resize(651, 400);
    Click(list->ProtokollRadio);
    const TMessageGrid& grid = *list->NachrichtenGrid;
    QScrollBar& bar = *grid.verticalScrollBar();
    uint32_t time = 0;
    const auto deliver = [&](int count) { DeliverTrace(time, count); };

    // Within one refresh the newest frame is in sight.
    deliver(300);
    ASSERT_TRUE(ShownAndPainted(*list, 301));
    EXPECT_TRUE(ShowsGridRow(grid, 300));
    EXPECT_EQ(bar.value(), bar.maximum());

    // Scrolled away, the view stays where the user put it.
    bar.setValue(20);
    deliver(50);
    ASSERT_TRUE(ShownAndPainted(*list, 351));
    EXPECT_EQ(bar.value(), 20);
    EXPECT_FALSE(ShowsGridRow(grid, 350));

    // Back at the end it follows again.
    bar.setValue(bar.maximum());
    deliver(50);
    ASSERT_TRUE(ShownAndPainted(*list, 401));
    EXPECT_TRUE(ShowsGridRow(grid, 400));

    // The identifier list keeps its order in sight instead.
    Click(list->IDListRadio);
    deliver(7);
    Deliver({Frame(0x50, time)});
    ASSERT_TRUE(ShownAndPainted(*list, 9));
    EXPECT_EQ(bar.value(), 0);
}

// Wider data columns bring a horizontal scroll bar, which takes height from the rows;
// narrower ones take it away again. Neither is the user scrolling away.
TEST_F(EmpfangTest, TheTraceFollowsItsNewestFrameWhenColumnsOrTheWindowChange)
{
    TEmpfangForm* list = NewList();
    list->SubWindow()->resize(651, 400);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    Click(list->ProtokollRadio);
    TMessageGrid& grid = *list->NachrichtenGrid;
    QScrollBar& bar = *grid.verticalScrollBar();
    uint32_t time = 0;
    int rows = 1;
    const auto deliver = [&](int count) {
        DeliverTrace(time, count);
        rows += count;
        return ShownAndPainted(*list, rows);
    };
    ASSERT_TRUE(deliver(300));
    ASSERT_EQ(bar.value(), bar.maximum());

    struct TChange {
        const char* Name;
        std::function<void()> Make;
        bool HorizontalBar;   // shown afterwards
    };
    const TChange changes[] = {
        {"binary", [&] { Main->actBinDaten->trigger(); }, true},
        {"hexadecimal", [&] { Main->actHexDaten->trigger(); }, false},
        {"decimal", [&] { Main->actDezDaten->trigger(); }, false},
        {"binary again", [&] { Main->actBinDaten->trigger(); }, true},
        {"decimal again", [&] { Main->actDezDaten->trigger(); }, false},
        {"a wide time column", [&] { grid.SetColWidth(TEmpfangForm::ZeitCol, 400); }, true},
        {"a narrow time column", [&] { grid.SetColWidth(TEmpfangForm::ZeitCol, 80); }, false},
        {"a lower window", [&] { list->SubWindow()->resize(651, 250); }, false},
        {"a higher window", [&] { list->SubWindow()->resize(651, 450); }, false},
    };
    // The scroll area shows or hides its bars on a later turn of the event loop.
    const auto horizontalBarIs = [&](bool shown) {
        return QTest::qWaitFor([&] { return grid.horizontalScrollBar()->isVisible() == shown; }, 10000);
    };
    for (const TChange& change : changes) {
        change.Make();
        QCoreApplication::processEvents();
        ASSERT_TRUE(horizontalBarIs(change.HorizontalBar)) << change.Name;
        ASSERT_TRUE(deliver(40)) << change.Name;
        EXPECT_TRUE(ShowsGridRow(grid, rows - 1)) << change.Name;
        EXPECT_EQ(bar.value(), bar.maximum()) << change.Name;
    }

    // Scrolled away, a change of radix leaves the view where the user put it.
    bar.setValue(20);
    for (QAction* radix : {Main->actBinDaten, Main->actHexDaten}) {
        radix->trigger();
        ASSERT_TRUE(horizontalBarIs(radix == Main->actBinDaten));
        ASSERT_TRUE(deliver(40));
        EXPECT_EQ(bar.value(), 20);
    }
}

// What is repainted piecemeal (new rows scrolled in, changed rows of the identifier
// list) must look exactly like the whole grid painted afresh.
TEST_F(EmpfangTest, PartlyRepaintedGridLooksLikeAFullRepaint)
{
    TEmpfangForm* list = NewAsciiListOnScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get(), 10000));
    const TMessageGrid& grid = *list->NachrichtenGrid;
    uint32_t time = 0;
    const auto frame = [&](uint32_t id) { ++time; return Frame(id, time, {uint8_t(time), uint8_t(id)}); };

    struct TStep {
        std::vector<uint32_t> Ids;
        int GridRows;
    };
    // Identifier list: new identifiers above, between and below, then changes in place.
    const TStep idSteps[] = {{{0x300, 0x100}, 3}, {{0x200, 0x050, 0x400}, 6}, {{0x200}, 6},
                             {{0x100, 0x400, 0x250}, 7}, {{0x050}, 7}};
    for (const TStep& step : idSteps) {
        std::vector<TCanMsg> batch;
        for (uint32_t id : step.Ids)
            batch.push_back(frame(id));
        Deliver(batch);
        ASSERT_TRUE(ShownAndPainted(*list, step.GridRows));
        EXPECT_TRUE(OnScreen(grid) == FullRepaint(grid)) << "ID Liste, " << step.GridRows << " rows";
    }
    Deliver({Frame(0x200, ++time, {'A', 'B', 'C', 'D', 'E'}, DriverFlags::Remote)});
    ASSERT_TRUE(ShownAndPainted(*list, 7));
    EXPECT_TRUE(OnScreen(grid) == FullRepaint(grid)) << "ID Liste, new length and remote flag";

    // Trace: a few rows, then more than fit, in batches smaller and larger than a page.
    Click(list->ProtokollRadio);
    ASSERT_TRUE(ShownAndPainted(*list, 2));
    int rows = 1;
    for (int count : {1, 3, 9, 5, 40, 2, 1, 17}) {
        std::vector<TCanMsg> batch;
        for (int i = 0; i < count; ++i)
            batch.push_back(frame(0x700 + uint32_t(i)));
        Deliver(batch);
        rows += count;
        ASSERT_TRUE(ShownAndPainted(*list, rows));
        EXPECT_TRUE(OnScreen(grid) == FullRepaint(grid)) << "Protokoll, " << rows << " rows";
    }
}

// An identifier that comes again repaints only the cells that show something new.
TEST_F(EmpfangTest, IdListeRepaintsOnlyTheCellsAFrameChanged)
{
    TEmpfangForm* list = NewAsciiListOnScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get(), 10000));
    const TMessageGrid& grid = *list->NachrichtenGrid;
    Deliver({Frame(0x100, 0, {1, 2}), Frame(0x200, 0, {1, 2})});
    Deliver({Frame(0x100, 10, {1, 2})});   // a mean interval of 10 ms from now on
    ASSERT_TRUE(ShownAndPainted(*list, 3));
    TPaintedRegion painted(grid.viewport());

    Deliver({Frame(0x100, 20, {1, 7})});
    ASSERT_TRUE(ShownAndPainted(*list, 3));
    const auto withGridLines = [&](int col) { return grid.CellRect(col, 1).adjusted(0, 0, 1, 1); };
    const QRegion changed = QRegion(withGridLines(TEmpfangForm::FirstDataCol + 1)) + withGridLines(TEmpfangForm::AsciiCol);
    EXPECT_FALSE(painted.Region.isEmpty());
    EXPECT_TRUE(painted.Region.subtracted(changed).isEmpty()) << "painted beyond the changed cells: "
                                                              << painted.Region.boundingRect().width() << " px wide";
}

// Rows that come in or move down repaint their cells, not the empty area right of the
// last column, and look as a full repaint does.
TEST_F(EmpfangTest, RepaintedRowsStopAtTheLastColumn)
{
    TEmpfangForm* list = NewList();
    list->SubWindow()->resize(651, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get(), 10000));
    ASSERT_TRUE(ShownAndPainted(*list, 2));
    const TMessageGrid& grid = *list->NachrichtenGrid;
    const int columnsEnd = grid.CellRect(grid.ColCount() - 1, 1).right() + 2;   // with the last grid line
    ASSERT_LT(columnsEnd, grid.viewport()->width() - 50);
    uint32_t time = 0;
    const auto repaintsWithinColumns = [&](const std::vector<uint32_t>& ids, int gridRows, const char* step) {
        TPaintedRegion painted(grid.viewport());
        std::vector<TCanMsg> batch;
        for (uint32_t id : ids)
            batch.push_back(Frame(id, ++time, {uint8_t(time)}));
        Deliver(batch);
        ASSERT_TRUE(ShownAndPainted(*list, gridRows)) << step;
        EXPECT_FALSE(painted.Region.isEmpty()) << step;
        EXPECT_LE(painted.Region.boundingRect().right() + 1, columnsEnd) << step;
        EXPECT_TRUE(OnScreen(grid) == FullRepaint(grid)) << step;
    };
    // New identifiers above the others move the rows below them down.
    repaintsWithinColumns({0x300, 0x400}, 3, "ID Liste, first rows");
    repaintsWithinColumns({0x100, 0x350}, 5, "ID Liste, rows inserted");
    Click(list->ProtokollRadio);
    ASSERT_TRUE(ShownAndPainted(*list, 2));
    repaintsWithinColumns({0x100}, 2, "Protokoll, the blank row filled");
    repaintsWithinColumns({0x101, 0x102, 0x103}, 5, "Protokoll, rows appended");
}

// A trace that follows its end paints the rows that came in, not the whole grid, and
// the same with the horizontal scroll bar shown too (a narrow window).
TEST_F(EmpfangTest, NewTraceRowsRepaintOnlyThemselvesAndTheScrollBarOnlyWhenItMoves)
{
    for (const int width : {651, 400}) {
        SCOPED_TRACE(width);
        TEmpfangForm* list = NewList();
        list->SubWindow()->resize(width, 400);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get(), 10000));
        Click(list->ProtokollRadio);
        const auto deliver = [&](uint32_t first, uint32_t count) {
            std::vector<TCanMsg> batch;
            for (uint32_t i = first; i < first + count; ++i)
                batch.push_back(Frame(0x100, i, {uint8_t(i)}));
            Deliver(batch);
        };
        TPaintedRegion painted(list->NachrichtenGrid->viewport());
        int scrollBarPaints = 0;
        TEventSpy scrollBar(list->NachrichtenGrid->verticalScrollBar(), [&](QEvent* event) {
            scrollBarPaints += event->type() == QEvent::Paint;
        });
        deliver(0, 2000);
        ASSERT_TRUE(ShownAndPainted(*list, 2001));
        ASSERT_TRUE(QTest::qWaitFor([&] { return scrollBarPaints > 0; }, 10000));   // the scroll bar came
        deliver(2000, 3);
        ASSERT_TRUE(ShownAndPainted(*list, 2004));
        EXPECT_EQ(list->NachrichtenGrid->horizontalScrollBar()->isVisible(), width < 651);

        // Among so many rows the scroll bar's handle does not move by a pixel.
        painted.Region = QRegion();
        scrollBarPaints = 0;
        for (uint32_t first = 2003; first < 2003 + 5 * 3; first += 3) {
            deliver(first, 3);
            ASSERT_TRUE(ShownAndPainted(*list, int(first) + 4));
        }
        EXPECT_FALSE(painted.Region.isEmpty());
        EXPECT_LE(painted.Region.boundingRect().height(), 4 * TMessageGrid::DefaultRowHeight);
        EXPECT_EQ(scrollBarPaints, 0);
        EXPECT_EQ(list->NachrichtenGrid->verticalScrollBar()->value(), list->NachrichtenGrid->verticalScrollBar()->maximum());
        list->SubWindow()->close();
    }
}

TEST_F(EmpfangTest, WithARefreshPeriodNewRowsComeWithTheTimer)
{
    Main->Settings().RxRefresh = 250;
    TEmpfangForm* list = NewList();
    EXPECT_TRUE(list->RefreshTimer->isActive());
    EXPECT_EQ(list->RefreshTimer->interval(), 250);
    Deliver({Frame(0x300, 0), Frame(0x100, 0)});
    EXPECT_EQ(list->EntryCount(), 2u);
    EXPECT_FALSE(list->GridUpdatePending());   // frames alone change nothing on the grid
    EXPECT_EQ(list->NachrichtenGrid->RowCount(), 2);
    EXPECT_TRUE(Shown(*list, 3));
    EXPECT_EQ(list->CellText(0, 1), "$100");
}

TEST_F(EmpfangTest, ARestoredListKeepsItsOwnSecondUntilTheSettingsAreConfirmed)
{
    for (int32_t refresh : {0, 250}) {
        Main->Settings().RxRefresh = refresh;
        auto* restored = qobject_cast<TEmpfangForm*>(Main->OpenChildWindow("TEmpfangForm"));
        ASSERT_NE(restored, nullptr);
        EXPECT_TRUE(restored->RefreshTimer->isActive()) << refresh;
        EXPECT_EQ(restored->RefreshTimer->interval(), 1000) << refresh;
        Deliver({Frame(0x5, 0), Frame(0x6, 0)});
        // With no refresh period frames are shown at once as well.
        EXPECT_EQ(restored->GridUpdatePending(), refresh == 0) << refresh;
    }
    Prompts->OnModal = [](QDialog&) { return int(QDialog::Accepted); };
    Main->actEinstellungen->trigger();
    for (TChildForm* window : Main->ChildWindows()) {
        auto* list = qobject_cast<TEmpfangForm*>(window);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->RefreshTimer->isActive());
        EXPECT_EQ(list->RefreshTimer->interval(), 250);
    }
}

TEST_F(EmpfangTest, DataColumnsFollowTheDataRadix)
{
    TEmpfangForm* list = NewList();
    const TMessageGrid& grid = *list->NachrichtenGrid;
    Main->actBinDaten->trigger();
    EXPECT_EQ(grid.ColWidth(TEmpfangForm::FirstDataCol), grid.DataColumnWidth(TDataRadix::Binary));
    EXPECT_EQ(grid.ColWidth(9), grid.DataColumnWidth(TDataRadix::Binary));
    EXPECT_GT(grid.DataColumnWidth(TDataRadix::Binary), grid.DataColumnWidth(TDataRadix::Hexadecimal));
    EXPECT_EQ(grid.ColWidth(TEmpfangForm::RemoteCol), 30);
    Main->actHexDaten->trigger();
    EXPECT_EQ(grid.ColWidth(TEmpfangForm::FirstDataCol), grid.DataColumnWidth(TDataRadix::Hexadecimal));
    EXPECT_EQ(grid.ColWidth(9), grid.DataColumnWidth(TDataRadix::Hexadecimal));
}

TEST_F(EmpfangTest, TheRemoteColumnShowsACheckForRemoteFrames)
{
    TEmpfangForm* list = NewList();
    Click(list->ProtokollRadio);
    Deliver({Frame(0x1, 0), Frame(0x1, 1, {}, DriverFlags::Remote), Frame(0x1, 2)});
    ASSERT_TRUE(Shown(*list, 4));
    const QImage picture = list->NachrichtenGrid->viewport()->grab().toImage();
    const auto cell = [&](int gridRow) {
        return picture.copy(list->NachrichtenGrid->CellRect(TEmpfangForm::RemoteCol, gridRow));
    };
    EXPECT_EQ(cell(1), cell(3));
    EXPECT_NE(cell(1), cell(2));
}

// A remote frame asks for data and carries none: its length shows, no data bytes and no
// ASCII text, in both views; the CAN-Log keeps its eight zero bytes as before.
TEST_F(EmpfangTest, ARemoteFrameShowsNoDataBytes)
{
    Main->Settings().RxASCIIAnzeige = true;
    TEmpfangForm* ids = NewList();
    TEmpfangForm* trace = NewList();
    Click(trace->ProtokollRadio);
    Deliver({Frame(0x3F0, 5, {0, 0, 0, 0, 0, 0, 0, 0}, DriverFlags::Remote), Frame(0x3F1, 6, {0x41, 0})});
    for (TEmpfangForm* list : {ids, trace}) {
        ASSERT_TRUE(Shown(*list, 3));
        const QStringList remote = Row(*list, 1);
        EXPECT_EQ(remote.mid(0, 2), QStringList({"$3F0", "8"}));
        EXPECT_EQ(remote.mid(TEmpfangForm::FirstDataCol, 8), QStringList(8, QString()));
        EXPECT_EQ(remote.last(), QString(8, QLatin1Char(' ')));
        EXPECT_EQ(Row(*list, 2).mid(TEmpfangForm::FirstDataCol, 3), QStringList({"$41", "$00", ""}));
    }
    EXPECT_TRUE(Save(*trace).startsWith(QByteArray(Header) + "1008;8;0;0;0;0;0;0;0;0;1;5;;;\r\n"));
}

// A list beside a small database: an engine message with a value text, a multiplexed one
// whose signals depend on its first byte, and one the database does not know.
class EmpfangSignalTest : public EmpfangTest {
protected:
    QString WriteDbc(int motorCycleMs = 100)
    {
        const QString path = Folder.filePath("Test.dbc");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("VERSION \"\"\n\nBU_: ECU\n\n"
                   "BO_ 256 Motor: 8 ECU\n"
                   " SG_ Drehzahl : 0|16@1+ (0.25,0) [0|16383.75] \"U/min\" ECU\n"
                   " SG_ Gang : 16|8@1+ (1,0) [0|6] \"\" ECU\n"
                   " SG_ Temperatur : 24|8@1- (1,-40) [-40|87] \"°C\" ECU\n\n"
                   "BO_ 512 Diagnose: 8 ECU\n"
                   " SG_ Seite M : 0|8@1+ (1,0) [0|1] \"\" ECU\n"
                   " SG_ Spannung m0 : 8|8@1+ (0.1,0) [0|25.5] \"V\" ECU\n"
                   " SG_ Strom m1 : 8|8@1+ (1,0) [0|255] \"A\" ECU\n\n"
                   "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\n"
                   "BA_ \"GenMsgCycleTime\" BO_ 256 ")
                   + QByteArray::number(motorCycleMs)
                   + ";\n"
                     "VAL_ 256 Gang 0 \"Leerlauf\" 1 \"Erster\" ;\n");
        return path;
    }
    void LoadDbc(int motorCycleMs = 100) { Main->LoadDatabases({WriteDbc(motorCycleMs)}); }

    static QStringList Column(const TEmpfangForm& list, int col)
    {
        QStringList cells;
        for (int row = 1; row < list.NachrichtenGrid->RowCount(); ++row)
            cells << list.CellText(col, row);
        return cells;
    }
    static void ChooseSignale(TEmpfangForm& list)
    {
        ASSERT_TRUE(list.SignaleRadio->isVisibleTo(&list));
        list.SignaleRadio->setChecked(true);
    }
    // Another identifier's frame, whose arrival asks for a screen beat.
    void BeatAt(TEmpfangForm& list, int64_t ms)
    {
        ScreenTime.SetMs(ms);
        Deliver({Frame(0x7FF, uint32_t(ms), {})});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list.GridUpdatePending(); }, 10000));
    }
};

TEST_F(EmpfangSignalTest, BothViewsNameTheMessageAfterTheIdentifierOnlyWhileADatabaseIsLoaded)
{
    TEmpfangForm* list = NewList();
    EXPECT_FALSE(list->SignaleRadio->isVisibleTo(list));
    LoadDbc();
    EXPECT_TRUE(list->SignaleRadio->isVisibleTo(list));
    const std::vector<TCanMsg> frames = {Frame(0x100, 0, {1, 2}), Frame(0x123, 0, {3}), Frame(0x200, 0, {0, 7})};
    for (QRadioButton* view : {list->IDListRadio, list->ProtokollRadio}) {
        view->setChecked(true);
        Deliver(frames);
        ASSERT_TRUE(Shown(*list, 4));
        EXPECT_EQ(Row(*list, 0), QStringList({"ID", "Nachricht", "DLC", "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "Rm", "Zeitst."}));
        const int name = list->GridCol(TEmpfangForm::NameCol);
        EXPECT_EQ(name, 1);
        EXPECT_EQ(Column(*list, name), QStringList({"Motor", "", "Diagnose"})) << view->text().toStdString();
        EXPECT_EQ(Column(*list, list->GridCol(TEmpfangForm::FirstDataCol)), QStringList({"$01", "$03", "$00"}));
        EXPECT_EQ(list->NachrichtenGrid->ColWidth(list->GridCol(TEmpfangForm::FirstDataCol) + 7),
                  list->NachrichtenGrid->DataColumnWidth(TDataRadix::Hexadecimal));
    }

    // Without the database the list is as it was, frames and all.
    Main->RemoveDatabases();
    EXPECT_FALSE(list->SignaleRadio->isVisibleTo(list));
    EXPECT_EQ(list->NachrichtenGrid->ColCount(), 12);
    EXPECT_EQ(Row(*list, 0), QStringList({"ID", "DLC", "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "Rm", "Zeitst."}));
    EXPECT_EQ(Row(*list, 1).mid(0, 3), QStringList({"$100", "2", "$01"}));
    EXPECT_EQ(list->NachrichtenGrid->ColWidth(TEmpfangForm::RemoteCol),
              std::max(30, list->NachrichtenGrid->ColumnWidthFor("Rm")));
}

// An extended identifier shows whole in every view, identifier mode and radix: 0x18FEF100
// never reads as $100 beside the real $100, and the identifier column has room for it.
TEST_F(EmpfangSignalTest, AnExtendedIdentifierShowsWholeInEveryViewAndMode)
{
    Main->LoadDatabases({WriteTestFile(Folder.filePath("Erweitert.dbc"),
                                       "VERSION \"\"\n\nBU_: ECU\n\n"
                                       "BO_ 256 Tempomat: 8 ECU\n SG_ Soll : 0|8@1+ (1,0) [0|250] \"km/h\" ECU\n\n"
                                       "BO_ 2566844672 Motorlast: 8 ECU\n SG_ Last : 0|8@1+ (1,0) [0|250] \"%\" ECU\n")});
    TEmpfangForm* trace = NewList();
    trace->ProtokollRadio->setChecked(true);
    TEmpfangForm* decoded = NewList();
    ChooseSignale(*decoded);
    TEmpfangForm* ids = NewList();
    Deliver({Frame(0x18FEF100, 0, {40}, DriverFlags::Extended), Frame(0x100, 1, {80})});
    for (TEmpfangForm* list : {ids, trace, decoded})
        ASSERT_TRUE(Shown(*list, 3));

    const struct {
        QAction* Mode;
        QAction* Radix;
        QStringList ById;      // "ID Liste" and "Signale", in identifier order
        QStringList ByTime;    // "Protokoll"
    } cases[] = {
        {Main->actStandardID, Main->actHexID, {"$100", "$18FEF100"}, {"$18FEF100", "$100"}},
        {Main->actErweiterteID, Main->actHexID, {"$00000100", "$18FEF100"}, {"$18FEF100", "$00000100"}},
        {Main->actStandardID, Main->actDezID, {"256", "419361024"}, {"419361024", "256"}},
        {Main->actErweiterteID, Main->actDezID, {"256", "419361024"}, {"419361024", "256"}},
    };
    Main->actVerbinden->trigger();   // the identifier mode changes only while disconnected
    for (const auto& c : cases) {
        c.Mode->trigger();
        c.Radix->trigger();
        const std::string where = (c.Mode->text() + " " + c.Radix->text()).toStdString();
        EXPECT_EQ(Column(*ids, ids->GridCol(TEmpfangForm::IdCol)), c.ById) << where;
        EXPECT_EQ(Column(*trace, trace->GridCol(TEmpfangForm::IdCol)), c.ByTime) << where;
        EXPECT_EQ(Column(*decoded, TEmpfangForm::SignalIdCol), c.ById) << where;
        for (TEmpfangForm* list : {ids, trace, decoded}) {
            const TMessageGrid& grid = *list->NachrichtenGrid;
            EXPECT_LE(grid.ColumnWidthFor(list->CellText(0, 2)), grid.ColWidth(0)) << where;
        }
    }
}

TEST_F(EmpfangSignalTest, SignaleShowsEachSignalOfTheLastFrameWithValueAndRawValue)
{
    TEmpfangForm* list = NewList();
    LoadDbc();
    ChooseSignale(*list);
    EXPECT_EQ(Row(*list, 0), QStringList({"ID", "Nachricht", "Signal", "Wert", "Rohwert"}));
    // 0x100: 1000 * 0.25 rpm, gear 1 with its text, -1 * 1 - 40 °C; 0x200 in its first
    // multiplexed form; 0x123 is not in the database; a remote frame carries no signals.
    Deliver({Frame(0x100, 0, {0xA0, 0x0F, 1, 0xFF}), Frame(0x123, 0, {3}), Frame(0x200, 0, {0, 123})});
    ASSERT_TRUE(Shown(*list, 6));
    const QList<QStringList> expected = {
        {"$100", "Motor", "Drehzahl", "1000,00 U/min", "4000"},
        {"", "", "Gang", "Erster", "1"},
        {"", "", "Temperatur", "-41 °C", "-1"},
        {"$200", "Diagnose", "Seite", "0", "0"},
        {"", "", "Spannung", "12,3 V", "123"},
    };
    for (int row = 0; row < expected.size(); ++row)
        EXPECT_EQ(Row(*list, row + 1), expected[row]) << row;

    // The other multiplexer value brings the other signal; a remote frame drops the rows.
    Deliver({Frame(0x200, 10, {1, 200}), Frame(0x100, 10, {}, DriverFlags::Remote)});
    ASSERT_TRUE(Shown(*list, 3));
    EXPECT_EQ(Row(*list, 1), QStringList({"$200", "Diagnose", "Seite", "1", "1"}));
    EXPECT_EQ(Row(*list, 2), QStringList({"", "", "Strom", "200 A", "200"}));

    // "ID Liste" and "Signale" share their frames; removing the database leaves "ID Liste".
    list->IDListRadio->setChecked(true);
    ASSERT_TRUE(Shown(*list, 4));
    list->SignaleRadio->setChecked(true);
    ASSERT_TRUE(Shown(*list, 3));
    Main->RemoveDatabases();
    EXPECT_TRUE(list->IDListRadio->isChecked());
    EXPECT_EQ(list->Ansicht(), TAnsicht::IdListe);
    EXPECT_EQ(list->NachrichtenGrid->ColCount(), 12);
    EXPECT_EQ(list->NachrichtenGrid->RowCount(), 4);
    EXPECT_EQ(list->SignalRows().Count(), 0u);
}

TEST_F(EmpfangSignalTest, ACyclicMessageSilentForThreeCycleTimesIsGreyedUntilItComesAgain)
{
    TEmpfangForm* list = NewList();
    LoadDbc();
    ScreenTime.SetMs(1000);
    Deliver({Frame(0x100, 0, {1}), Frame(0x200, 0, {0})});
    ASSERT_TRUE(Shown(*list, 3));
    const QString silentTip = "Seit mehr als drei Zykluszeiten (300 ms) nicht mehr empfangen";
    const QAbstractItemModel& cells = *list->NachrichtenGrid->model();

    struct TStep {
        int64_t BeatMs;
        bool MotorSilent;
    };
    // Cycle time 100 ms: silent from 300 ms after the beat that showed it; 0x200 has none.
    for (const TStep& step : {TStep{1299, false}, TStep{1300, true}, TStep{5000, true}}) {
        BeatAt(*list, step.BeatMs);
        EXPECT_EQ(list->Silent(0), step.MotorSilent) << step.BeatMs;
        EXPECT_FALSE(list->Silent(1)) << step.BeatMs;
        EXPECT_EQ(cells.index(0, 4).data(Qt::ToolTipRole).toString() == silentTip, step.MotorSilent) << step.BeatMs;
    }
    EXPECT_NE(cells.index(1, 4).data(Qt::ToolTipRole).toString(), silentTip);

    // It comes again; then, with nothing else on the bus, the list itself asks for the
    // beat at which it falls silent.
    Deliver({Frame(0x100, 5000, {2})});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->GridUpdatePending(); }, 10000));
    EXPECT_FALSE(list->Silent(0));
    ScreenTime.SetMs(5300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->Silent(0); }, 10000));

    // In "Signale" its rows carry the mark.
    list->SignaleRadio->setChecked(true);
    ASSERT_TRUE(Shown(*list, 6));
    EXPECT_EQ(cells.index(2, 3).data(Qt::ToolTipRole).toString(), silentTip);
}

// Three of the longest cycle a database can give do not fit an int.
TEST_F(EmpfangSignalTest, TheSilenceTipNamesThreeOfTheLongestCycleTimesWhole)
{
    TEmpfangForm* list = NewList();
    LoadDbc(2147483647);
    ScreenTime.SetMs(1000);
    Deliver({Frame(0x100, 0, {1})});
    ASSERT_TRUE(Shown(*list, 2));
    BeatAt(*list, 1000 + 3 * int64_t(2147483647));
    ASSERT_TRUE(list->Silent(0));
    EXPECT_EQ(list->NachrichtenGrid->model()->index(0, 4).data(Qt::ToolTipRole).toString(),
              "Seit mehr als drei Zykluszeiten (6442450941 ms) nicht mehr empfangen");
}

namespace {

QStringList ShownIds(const TEmpfangForm& list)
{
    QStringList ids;
    for (int row = 1; row <= int(list.EntryCount()); ++row)
        ids << list.CellText(TEmpfangForm::IdCol, row);
    return ids;
}

} // namespace

// What the list holds shows filtered once the text is confirmed, what it takes in from
// then on is filtered, and an empty field shows all it holds again, in both views.
TEST_F(EmpfangTest, TypingAFilterFiltersWhatTheListHoldsAndWhatItTakesIn)
{
    const struct {
        bool Trace;
        QStringList Filtered;
        QStringList AfterMore;
        QStringList Unfiltered;
    } cases[] = {
        {true, {"$100", "$180", "$100"}, {"$100", "$180", "$100", "$150"},
         {"$100", "$123", "$180", "$200", "$100", "$150"}},
        {false, {"$100", "$180"}, {"$100", "$150", "$180"}, {"$100", "$123", "$150", "$180", "$200"}},
    };
    for (const auto& c : cases) {
        TEmpfangForm* list = NewList();
        if (c.Trace)
            Click(list->ProtokollRadio);
        Deliver({Frame(0x100, 1), Frame(0x123, 2), Frame(0x180, 3), Frame(0x200, 4), Frame(0x100, 5)});
        const size_t held = list->EntryCount();
        QTest::keyClicks(list->FilterEdit, "$100-$1FF, !$123");
        EXPECT_EQ(list->EntryCount(), held) << "typed, not yet confirmed";
        QTest::keyClick(list->FilterEdit, Qt::Key_Return);
        EXPECT_EQ(ShownIds(*list), c.Filtered) << c.Trace;
        EXPECT_TRUE(Shown(*list, int(c.Filtered.size()) + 1)) << c.Trace;

        Deliver({Frame(0x150, 6), Frame(0x123, 7), Frame(0x300, 8)});
        EXPECT_EQ(ShownIds(*list), c.AfterMore) << c.Trace;
        EXPECT_TRUE(Shown(*list, int(c.AfterMore.size()) + 1)) << c.Trace;

        list->FilterEdit->clear();
        EXPECT_EQ(ShownIds(*list), c.Unfiltered) << c.Trace;
        EXPECT_TRUE(Shown(*list, int(c.Unfiltered.size()) + 1)) << c.Trace;
    }
}

// An identifier held from before the filter shows once a frame of it passes.
TEST_F(EmpfangTest, AnIdentifierHiddenByItsDataShowsWhenAFrameOfItPasses)
{
    TEmpfangForm* list = NewList();
    Deliver({Frame(0x100, 1, {0x11}), Frame(0x200, 2, {0x12})});
    list->FilterEdit->setText("D0=$12");
    list->ApplyFilterText();
    EXPECT_EQ(ShownIds(*list), QStringList({"$200"}));
    Deliver({Frame(0x100, 3, {0x13})});
    EXPECT_EQ(ShownIds(*list), QStringList({"$200"}));
    EXPECT_EQ(list->Entry(0).Data[0], 0x12);
    Deliver({Frame(0x100, 4, {0x12})});
    EXPECT_EQ(ShownIds(*list), QStringList({"$100", "$200"}));
    EXPECT_TRUE(Shown(*list, 3));
    EXPECT_EQ(Row(*list, 1).mid(0, 3), QStringList({"$100", "1", "$12"}));
}

TEST_F(EmpfangTest, ABadFilterTextIsRedWithItsReasonAndTheLastGoodFilterStays)
{
    TEmpfangForm* list = NewList();
    const QColor normal = list->FilterEdit->palette().color(QPalette::Base);
    const QString hint = list->FilterEdit->toolTip();
    EXPECT_TRUE(hint.contains("$18FEF100/$1FFFF00"));
    QTest::keyClicks(list->FilterEdit, "$100, $12");
    QTest::keyClick(list->FilterEdit, Qt::Key_Return);
    QTest::keyClicks(list->FilterEdit, "G");
    QTest::keyClick(list->FilterEdit, Qt::Key_Return);
    const QColor bad = list->FilterEdit->palette().color(QPalette::Base);
    EXPECT_GT(bad.red(), bad.green() + 40);
    EXPECT_EQ(list->FilterEdit->toolTip(), "„$12G“ ist keine Kennung");

    Deliver({Frame(0x100, 1), Frame(0x12, 2), Frame(0x200, 3)});
    EXPECT_EQ(ShownIds(*list), QStringList({"$012", "$100"}));

    QTest::keyClick(list->FilterEdit, Qt::Key_Backspace);
    EXPECT_EQ(list->FilterEdit->palette().color(QPalette::Base), normal);
    EXPECT_EQ(list->FilterEdit->toolTip(), hint);
}

// A filter typed key by key comes into force only when confirmed (Enter, or a pause in the
// typing); the frames a filter dropped while in force never make an interval. Each script
// types, pauses and clears with traffic going on between its steps; the figures of the ID
// list then equal those of a list that never had a filter.
TEST_F(EmpfangTest, AFilterTypedKeyByKeyThenClearedLeavesTheIntervalFiguresAsTheyWere)
{
    // A step: text to type, "<pause>" (the typing pauses long enough), "<enter>",
    // "<backspace>" or "<clear>" (all selected and deleted).
    const struct {
        const char* Name;
        std::vector<const char*> Steps;
    } cases[] = {
        {"typed and confirmed, cleared key by key", {"$", "1", "0", "0", "<enter>", "<backspace>", "<backspace>",
                                                      "<backspace>", "<backspace>"}},
        {"paused on the way, cleared at once", {"$", "1", "<pause>", "A", "0", "<pause>", "<clear>"}},
        {"an exclusion, then another filter", {"!$1A0", "<enter>", "<clear>", "$1A0", "<pause>", "<clear>"}},
        {"data bytes", {"D0=$12", "<pause>", "<backspace>", "<pause>", "<clear>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEmpfangForm* plain = NewList();
        TEmpfangForm* list = NewList();
        list->actZeiten->setChecked(true);
        plain->actZeiten->setChecked(true);
        // $100 every 10 ms with D0 $12, $1A0 every 500 ms with D0 $34, $300 every 100 ms with D0 $12.
        uint32_t time = 0;
        const auto traffic = [&](uint32_t ms) {
            std::vector<TCanMsg> frames;
            for (const uint32_t end = time + ms; time < end; ++time) {
                if (time % 10 == 0)
                    frames.push_back(Frame(0x100, time, {0x12}));
                if (time % 500 == 0)
                    frames.push_back(Frame(0x1A0, time, {0x34}));
                if (time % 100 == 0)
                    frames.push_back(Frame(0x300, time, {0x12}));
            }
            Deliver(frames);
        };
        traffic(1000);
        for (const QString step : c.Steps) {
            if (step == "<pause>") {
                ASSERT_TRUE(list->FilterTimer->isActive());
                QMetaObject::invokeMethod(list->FilterTimer, "timeout");
            } else if (step == "<enter>") {
                QTest::keyClick(list->FilterEdit, Qt::Key_Return);
            } else if (step == "<backspace>") {
                QTest::keyClick(list->FilterEdit, Qt::Key_Backspace);
            } else if (step == "<clear>") {
                list->FilterEdit->selectAll();
                QTest::keyClick(list->FilterEdit, Qt::Key_Delete);
            } else {
                const TFrameFilter before = list->Filter();
                QTest::keyClicks(list->FilterEdit, step);
                EXPECT_EQ(list->Filter().KeepsAll(), before.KeepsAll()) << "typing alone changes nothing";
            }
            traffic(1500);
        }
        EXPECT_TRUE(list->Filter().KeepsAll());
        EXPECT_EQ(list->FilterEdit->text(), "");
        traffic(1000);
        ASSERT_EQ(list->EntryCount(), 3u);
        ASSERT_EQ(plain->EntryCount(), 3u);
        for (int row = 1; row <= 3; ++row)
            EXPECT_EQ(Row(*list, row), Row(*plain, row)) << row;
        EXPECT_EQ(list->CellText(list->GridCol(TEmpfangForm::ZeitCol), 2), "500");
        list->SubWindow()->close();
        plain->SubWindow()->close();
    }
}

// The filter in force comes back after a restart; a list without one writes no key.
TEST_F(EmpfangTest, TheFilterSurvivesARestart)
{
    TEmpfangForm* plain = NewList();
    TEmpfangForm* filtered = NewList();
    filtered->FilterEdit->setText("$100-$1FF, !$123");
    QTest::keyClicks(filtered->FilterEdit, ",");   // still good: nothing more
    QTest::keyClick(filtered->FilterEdit, Qt::Key_Return);
    QTest::keyClicks(filtered->FilterEdit, "$");   // bad: the last good one is written
    QTest::keyClick(filtered->FilterEdit, Qt::Key_Return);
    QStringList state;
    plain->SaveState(state);
    EXPECT_TRUE(state.isEmpty());
    ASSERT_TRUE(Main->close());
    QFile settings(SettingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll().count("Filter="), 1);

    Main.reset();
    QCoreApplication::processEvents();
    CreateMainForm();
    QStringList filters;
    for (TChildForm* window : Main->ChildWindows())
        if (auto* list = qobject_cast<TEmpfangForm*>(window))
            filters << list->FilterEdit->text();
    EXPECT_EQ(filters, QStringList({"$100-$1FF, !$123,", ""}));
    Press(QKeySequence(Qt::Key_F2));
    auto* restored = qobject_cast<TEmpfangForm*>(Main->ChildWindows().value(0));
    ASSERT_NE(restored, nullptr);
    Deliver({Frame(0x100, 1), Frame(0x123, 2), Frame(0x200, 3)});
    EXPECT_EQ(ShownIds(*restored), QStringList({"$100"}));
}

// The ASCII column shows eight characters, blanks where a byte is missing.
static QString Ascii(const char* text)
{
    return QString::fromLatin1(text).leftJustified(8);
}

TEST_F(EmpfangTest, ZeitenShowsTheSpreadOfEachIdentifiersIntervalsBeforeTheAsciiColumn)
{
    TEmpfangForm* list = NewAsciiListOnScreen();
    Deliver({Frame(0x100, 1000, {0x41}), Frame(0x200, 1000), Frame(0x100, 1010, {0x41}), Frame(0x100, 1030, {0x41}),
             Frame(0x100, 1040, {0x41})});
    ASSERT_TRUE(Shown(*list, 3));
    const QStringList plainHeader = Row(*list, 0);
    list->actZeiten->trigger();
    EXPECT_EQ(Row(*list, 0).mid(11), QStringList({"Zeitst.", "Letzter", "Min.", "Max.", "Jitter", "ASCII"}));
    EXPECT_EQ(Row(*list, 1).mid(11), QStringList({"13", "10", "10", "20", "4,7", Ascii("A")}));
    EXPECT_EQ(Row(*list, 2).mid(11), QStringList({"-", "-", "-", "-", "-", Ascii("")}));
    for (int col = 12; col < 16; ++col)
        EXPECT_GE(list->NachrichtenGrid->ColWidth(col), list->NachrichtenGrid->ColumnWidthFor(Row(*list, 0)[col])) << col;

    // A frame repaints the timing cells it changed; the spread counts since the list was emptied.
    Deliver({Frame(0x100, 1100, {0x41})});
    EXPECT_EQ(Row(*list, 1).mid(12, 4), QStringList({"60", "10", "60", "20,6"}));
    list->ListeLeeren();
    Deliver({Frame(0x100, 2000), Frame(0x100, 2005)});
    ASSERT_TRUE(Shown(*list, 2));
    EXPECT_EQ(Row(*list, 1).mid(12, 4), QStringList({"5", "5", "5", "0,0"}));

    list->actZeiten->trigger();
    EXPECT_EQ(Row(*list, 0), plainHeader);
}

TEST_F(EmpfangTest, ZeitenShowsEachTraceFramesIntervalAndWallClockTime)
{
    TEmpfangForm* list = NewAsciiListOnScreen();
    const int64_t wall = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250)).toMSecsSinceEpoch();
    list->WallClockMs = [wall] { return wall; };
    Click(list->ProtokollRadio);
    Deliver({Frame(0x100, 70000, {0x41}), Frame(0x200, 70004), Frame(0x100, 70010, {0x41})});
    ASSERT_TRUE(Shown(*list, 4));
    // Switched on later, the frames held already get their times.
    list->actZeiten->trigger();
    Deliver({Frame(0x200, 71234)});
    ASSERT_TRUE(Shown(*list, 5));
    EXPECT_EQ(Row(*list, 0).mid(11), QStringList({"Zeitst.", "Delta", "Uhrzeit", "ASCII"}));
    const QStringList expected[] = {
        {"70000", "-", "05.03.2024 14:07:09.250", Ascii("A")},
        {"70004", "-", "05.03.2024 14:07:09.254", Ascii("")},
        {"70010", "10", "05.03.2024 14:07:09.260", Ascii("A")},
        {"71234", "1230", "05.03.2024 14:07:10.484", Ascii("")},
    };
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(Row(*list, row).mid(11), expected[row - 1]) << row;
    EXPECT_GE(list->NachrichtenGrid->ColWidth(13), list->NachrichtenGrid->ColumnWidthFor(expected[0][2]));

    // Back in the ID list its own timing columns show.
    Click(list->IDListRadio);
    EXPECT_EQ(Row(*list, 0).mid(12), QStringList({"Letzter", "Min.", "Max.", "Jitter", "ASCII"}));
}

// The timing columns change no file: the CAN-Log and the candump save read as without them.
TEST_F(EmpfangTest, FilesAreTheSameWithTheTimingColumnsShown)
{
    const auto saved = [&](TEmpfangForm& list, const char* extension) {
        const QString fileName = Folder.filePath(QStringLiteral("log%1.%2").arg(++Saves).arg(extension));
        Prompts->FileNames.push_back(fileName);
        QTest::mouseClick(list.SpeichernBtn, Qt::LeftButton);
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    };
    TEmpfangForm* plainIds = NewList();
    TEmpfangForm* timedIds = NewList();
    TEmpfangForm* plainTrace = NewList();
    TEmpfangForm* timedTrace = NewList();
    Click(plainTrace->ProtokollRadio);
    Click(timedTrace->ProtokollRadio);
    for (TEmpfangForm* timed : {timedIds, timedTrace})
        timed->actZeiten->trigger();
    Deliver({Frame(0x100, 1000, {1, 2}), Frame(0x200, 1001), Frame(0x100, 1012, {3}), Frame(0x100, 1030, {4})});
    for (const char* extension : {"csv", "log"}) {
        EXPECT_EQ(saved(*timedTrace, extension), saved(*plainTrace, extension)) << extension;
    }
    const QByteArray ids = saved(*plainIds, "csv");
    EXPECT_EQ(saved(*timedIds, "csv"), ids);
    EXPECT_TRUE(ids.contains("256;1;4;0;0;0;0;0;0;0;0;;15;;"));
    EXPECT_TRUE(Prompts->Errors.isEmpty());
}

// Only a list with its timing columns shown writes the key; it brings them back.
TEST_F(EmpfangTest, TheTimingColumnsArePartOfTheWindowState)
{
    TEmpfangForm* list = NewList();
    QStringList state;
    list->SaveState(state);
    EXPECT_TRUE(state.isEmpty());
    list->actZeiten->trigger();
    list->SaveState(state);
    EXPECT_EQ(state, QStringList({"Zeiten=1"}));

    TEmpfangForm* restored = NewList();
    restored->LoadState(state);
    EXPECT_TRUE(restored->actZeiten->isChecked());
    EXPECT_EQ(restored->NachrichtenGrid->ColCount(), 16);
    restored->LoadState({});
    EXPECT_FALSE(restored->actZeiten->isChecked());
    EXPECT_EQ(restored->NachrichtenGrid->ColCount(), 12);
}

namespace {

// The colour most of a box is painted in: the background behind a text's few strokes.
QColor Background(const QImage& image, const QRect& box)
{
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int mostCount = 0;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        if (count.value() > mostCount) {
            most = count.key();
            mostCount = count.value();
        }
    return QColor(most);
}

// How well two colours tell apart, as the usual contrast ratio of their luminances (1 to 21).
double Contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto linear = [](float v) { return v <= 0.04045f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Each channel of `c` lies between those of `from` and `to`, and `c` is neither of them.
bool Between(const QColor& c, const QColor& from, const QColor& to)
{
    const auto within = [](int v, int a, int b) { return std::min(a, b) <= v && v <= std::max(a, b); };
    return c != from && c != to && within(c.red(), from.red(), to.red()) && within(c.green(), from.green(), to.green())
        && within(c.blue(), from.blue(), to.blue());
}

} // namespace

class EmpfangChangesTest : public EmpfangTest {
protected:
    // A list on screen with "Änderungen hervorheben" on.
    TEmpfangForm* NewHighlightingList()
    {
        TEmpfangForm* list = NewList();
        list->SubWindow()->resize(651, 300);
        list->actHervorheben->trigger();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Main.get(), 10000));
        return list;
    }
    static TMessageGrid::TCell DataCell(const TEmpfangForm& list, int byte, int gridRow)
    {
        const int col = list.GridCol(TEmpfangForm::Column(TEmpfangForm::FirstDataCol + byte));
        return {col, gridRow, list.NachrichtenGrid->CellRect(col, gridRow), false};
    }
    // The background of a data byte's cell as the window shows it.
    QColor CellColour(const TEmpfangForm& list, int byte, int gridRow) const
    {
        return Background(OnScreen(*list.NachrichtenGrid), DataCell(list, byte, gridRow).Rect);
    }
    // The background of one bit's digit of a data byte shown in binary.
    QColor BitColour(const TEmpfangForm& list, int byte, int bit, int gridRow) const
    {
        const TMessageGrid::TCell cell = DataCell(list, byte, gridRow);
        const QRect digit = list.NachrichtenGrid->CharacterBox(cell, list.CellText(cell.Col, gridRow), 7 - bit);
        return Background(OnScreen(*list.NachrichtenGrid), digit);
    }
    static QColor Base(const TEmpfangForm& list) { return list.NachrichtenGrid->palette().color(QPalette::Base); }
};

// The screen beat's time decides the fade: full at the beat that shows the change, half
// way after a second, gone after two; each step repaints only the fading cell.
TEST_F(EmpfangChangesTest, AChangedByteIsHighlightedAndFadesOutOverTwoSeconds)
{
    TEmpfangForm* list = NewHighlightingList();
    const TMessageGrid& grid = *list->NachrichtenGrid;
    const QColor base = Base(*list);
    ScreenTime.SetMs(1000);
    Deliver({Frame(0x100, 0, {0x12, 0x34})});
    ASSERT_TRUE(ShownAndPainted(*list, 2));
    EXPECT_EQ(CellColour(*list, 0, 1), base) << "the first frame is no change";
    EXPECT_EQ(CellColour(*list, 1, 1), base) << "the first frame is no change";

    Deliver({Frame(0x100, 10, {0x12, 0x35})});
    ASSERT_TRUE(ShownAndPainted(*list, 2));
    const QColor full = CellColour(*list, 1, 1);
    EXPECT_GE(Contrast(full, base), 1.5) << full.name().toStdString();
    EXPECT_EQ(CellColour(*list, 0, 1), base) << "unchanged";
    EXPECT_EQ(CellColour(*list, 2, 1), base) << "beyond the length";
    EXPECT_TRUE(OnScreen(grid) == FullRepaint(grid));

    TPaintedRegion painted(grid.viewport());
    ScreenTime.SetMs(2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CellColour(*list, 1, 1) != full; }, 10000));
    const QColor half = CellColour(*list, 1, 1);
    EXPECT_TRUE(Between(half, base, full)) << half.name().toStdString();
    EXPECT_TRUE(painted.Region.subtracted(DataCell(*list, 1, 1).Rect.adjusted(0, 0, 1, 1)).isEmpty())
        << "painted beyond the fading cell: " << painted.Region.boundingRect().width() << " px wide";
    EXPECT_TRUE(OnScreen(grid) == FullRepaint(grid));
    EXPECT_TRUE(list->FadeTimer->isActive());

    ScreenTime.SetMs(3000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CellColour(*list, 1, 1) == base; }, 10000));
    EXPECT_FALSE(list->FadeTimer->isActive()) << "nothing fades, nothing more to paint";
    EXPECT_TRUE(OnScreen(grid) == FullRepaint(grid));
}

// Only bytes whose value changed, or that a longer frame brings into sight, light up; the
// highlight stays with its identifier when another is inserted above it, and off, as it
// starts, nothing is highlighted.
TEST_F(EmpfangChangesTest, WhatCountsAsAChange)
{
    TEmpfangForm* plain = NewList();
    TEmpfangForm* list = NewHighlightingList();   // in front
    struct TCase {
        const char* Name;
        uint32_t Id;
        std::vector<uint8_t> First, Next;
        uint8_t Highlighted;
    };
    const TCase cases[] = {
        {"the same bytes", 0x100, {1, 2}, {1, 2}, 0},
        {"bytes 0 and 2", 0x200, {1, 2, 3}, {9, 2, 8}, 0b101},
        {"a longer frame: the byte that appears", 0x300, {1, 2}, {1, 2, 0}, 0b100},
        {"a shorter frame: the byte gone shows nothing", 0x400, {1, 2, 3}, {1, 7}, 0b10},
        {"a single frame", 0x500, {5}, {}, 0},
    };
    const auto frame = [](uint32_t id, const std::vector<uint8_t>& data) {
        TCanMsg message = Frame(id, 0);
        message.Flags = uint32_t(data.size());
        std::copy(data.begin(), data.end(), message.Data);
        return message;
    };
    std::vector<TCanMsg> first, next;
    for (const TCase& c : cases) {
        first.push_back(frame(c.Id, c.First));
        if (!c.Next.empty())
            next.push_back(frame(c.Id, c.Next));
    }
    Deliver(first);
    Deliver(next);
    ASSERT_TRUE(ShownAndPainted(*list, 6));
    const auto expectRows = [&](int firstRow, const char* when) {
        for (size_t i = 0; i < std::size(cases); ++i)
            for (int byte = 0; byte < 8; ++byte) {
                const bool lit = CellColour(*list, byte, firstRow + int(i)) != Base(*list);
                EXPECT_EQ(lit, bool(cases[i].Highlighted & (1 << byte))) << cases[i].Name << ", D" << byte << when;
                const QImage plainCells = FullRepaint(*plain->NachrichtenGrid);
                EXPECT_EQ(Background(plainCells, DataCell(*plain, byte, firstRow + int(i)).Rect), Base(*plain))
                    << cases[i].Name << ", D" << byte << " without the highlight" << when;
            }
    };
    expectRows(1, "");
    Deliver({frame(0x050, {1, 2, 3})});
    ASSERT_TRUE(ShownAndPainted(*list, 7));
    expectRows(2, ", another identifier above");
    EXPECT_EQ(CellColour(*list, 0, 1), Base(*list));
}

TEST_F(EmpfangChangesTest, AByteThatKeepsChangingStaysHighlighted)
{
    TEmpfangForm* list = NewHighlightingList();
    ScreenTime.SetMs(1000);
    Deliver({Frame(0x100, 0, {0})});
    ASSERT_TRUE(ShownAndPainted(*list, 2));
    QColor full;
    int64_t ms = 1000;
    for (uint8_t value = 1; value <= 8; ++value, ms += 400) {
        ScreenTime.SetMs(ms);
        Deliver({Frame(0x100, uint32_t(ms), {value})});
        ASSERT_TRUE(ShownAndPainted(*list, 2));
        if (!full.isValid())
            full = CellColour(*list, 0, 1);
        EXPECT_EQ(CellColour(*list, 0, 1), full) << ms;
    }
    EXPECT_NE(full, Base(*list));
    ScreenTime.SetMs(ms + TChangeHighlight::FadeMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return CellColour(*list, 0, 1) == Base(*list); }, 10000));
}

// In binary, "Änderungen je Bit" gives each bit's digit its own fade; in the other radixes
// the byte lights up whole.
TEST_F(EmpfangChangesTest, InBinaryTheChoiceHighlightsEachBitOnItsOwn)
{
    TEmpfangForm* list = NewHighlightingList();
    Main->actBinDaten->trigger();
    list->actJeBit->trigger();
    const QColor base = Base(*list);
    ScreenTime.SetMs(1000);
    Deliver({Frame(0x100, 0, {0x00, 0xFF})});
    Deliver({Frame(0x100, 10, {0x81, 0xFF})});
    ASSERT_TRUE(ShownAndPainted(*list, 2));
    const QColor full = BitColour(*list, 0, 0, 1);
    EXPECT_NE(full, base);
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_EQ(BitColour(*list, 0, bit, 1), bit == 0 || bit == 7 ? full : base) << "bit " << bit;
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_EQ(BitColour(*list, 1, bit, 1), base) << "unchanged byte, bit " << bit;

    // A second later bit 1 changes: it shows at full strength, the others half faded.
    ScreenTime.SetMs(2000);
    Deliver({Frame(0x100, 20, {0x83, 0xFF})});
    ASSERT_TRUE(QTest::qWaitFor([&] { return BitColour(*list, 0, 0, 1) != full; }, 10000));
    ASSERT_TRUE(ShownAndPainted(*list, 2));
    EXPECT_EQ(BitColour(*list, 0, 1, 1), full);
    EXPECT_TRUE(Between(BitColour(*list, 0, 0, 1), base, full));
    EXPECT_TRUE(Between(BitColour(*list, 0, 7, 1), base, full));
    EXPECT_EQ(BitColour(*list, 0, 4, 1), base);

    // Per byte, the byte shows its newest change: bit 1's.
    list->actJeBit->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(CellColour(*list, 0, 1), full);
    list->actJeBit->trigger();
    Main->actHexDaten->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(CellColour(*list, 0, 1), full) << "per bit only in binary";
}

// The highlight keeps the text readable and stands out of a light and of a dark list.
TEST_F(EmpfangChangesTest, TheHighlightReadsOnALightAndADarkList)
{
    TEmpfangForm* list = NewHighlightingList();
    QPalette dark = list->NachrichtenGrid->palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    for (const QPalette& palette : {list->NachrichtenGrid->palette(), dark}) {
        list->ListeLeeren();
        list->NachrichtenGrid->setPalette(palette);
        Deliver({Frame(0x100, 0, {1})});
        Deliver({Frame(0x100, 10, {2})});
        ASSERT_TRUE(ShownAndPainted(*list, 2));
        const QColor highlight = CellColour(*list, 0, 1);
        const QString name = palette.color(QPalette::Base).name();
        EXPECT_GE(Contrast(highlight, palette.color(QPalette::Base)), 1.5) << name.toStdString();
        EXPECT_GE(Contrast(highlight, palette.color(QPalette::Text)), 4.5) << name.toStdString();
    }
}

// Both switches live in the options menu, off at first; each is written only while on.
TEST_F(EmpfangChangesTest, TheSwitchesArePartOfTheWindowState)
{
    TEmpfangForm* list = NewList();
    QStringList entries;
    for (const QAction* action : list->OptionenMenu->actions())
        entries << action->text();
    EXPECT_EQ(entries, QStringList({"Zeiten", "Änderungen hervorheben", "Änderungen je Bit (binär)"}));
    EXPECT_FALSE(list->actHervorheben->isChecked());
    EXPECT_FALSE(list->actJeBit->isChecked());
    EXPECT_FALSE(list->actJeBit->isEnabled()) << "a choice of the highlight";
    QStringList state;
    list->SaveState(state);
    EXPECT_TRUE(state.isEmpty());

    list->actHervorheben->trigger();
    list->SaveState(state);
    EXPECT_EQ(state, QStringList({"Hervorheben=1"}));
    state.clear();
    list->actJeBit->trigger();
    list->SaveState(state);
    EXPECT_EQ(state, QStringList({"Hervorheben=1", "HervorhebenJeBit=1"}));

    TEmpfangForm* restored = NewList();
    restored->LoadState(state);
    EXPECT_TRUE(restored->actHervorheben->isChecked());
    EXPECT_TRUE(restored->actJeBit->isChecked());
    EXPECT_TRUE(restored->actJeBit->isEnabled());
    restored->LoadState({});
    EXPECT_FALSE(restored->actHervorheben->isChecked());
    EXPECT_FALSE(restored->actJeBit->isChecked());
}

