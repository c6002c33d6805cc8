// The "Signalverlauf" window: values at the cursor against the signal table of the command
// line, looking around with wheel, keys and mouse, signals brought in, the layout after a
// restart, and the two saves.
#include "instruments/graphs/GraphView.h"
#include "instruments/graphs/SignalTree.h"
#include "lists/Empfang.h"
#include "instruments/graphs/Signalverlauf.h"
#include "tests/InstrumentFixture.h"
#include "tests/RunTelvarin.h"
#include "tests/TestFiles.h"
#include "ui/SignalDrag.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QRadioButton>
#include <QToolButton>
#include <cmath>

namespace {

// QStringLiteral builds its data at compile time, so both macros have to expand to string
// literals.
const QString Fixtures = QStringLiteral(TELVARIN_DBC_FIXTURES);
const QString ExampleDbc = QStringLiteral(TELVARIN_EXAMPLE_DBC);

// Adds to the common fixture the opening of the graph window, a known ten-second recording and
// synthetic pointer input. The input helpers hand their events straight to the widget with
// sendEvent, which returns only once the event is handled, so a test can check the effect on the
// next line.
class SignalverlaufTest : public InstrumentFixture {
protected:
    // Triggers the menu action and takes the window at index 0 of ChildWindows(), where the newest
    // window is expected. An empty list or a window of another type gives nullptr, so callers
    // assert on the result before using it.
    TSignalverlaufForm* Open()
    {
        Main->actSignalverlaufFenster->trigger();
        auto* form = qobject_cast<TSignalverlaufForm*>(Main->ChildWindows().value(0));
        if (form) {
            // The fixed size gives the plots a definite pixel geometry, and the event round lets
            // the layout settle before a test asks for PlotRect().
            form->SubWindow()->resize(900, 520);
            QCoreApplication::processEvents();
        }
        return form;
    }

    // Speed (0x1A0: 0.01 km/h, big-endian) and gear every 100 ms for ten seconds.
    void DriveTenSeconds()
    {
        std::vector<TCanMsg> frames;
        // Both ends are included, so there are 101 frames from 0 to 10,000 ms. Frame i carries i
        // km/h and gear i / 20: at i = 20 the raw speed is 2000 (0x07D0), read as 20.00 km/h in
        // gear 1 at 2 s. Gear 5 appears only in the last frame.
        for (uint32_t i = 0; i <= 100; ++i) {
            const uint32_t speed = i * 100;
            frames.push_back(Timed(Frame(0x1A0, {uint8_t(speed >> 8), uint8_t(speed), uint8_t(i / 20), 0}), 100 * i));
        }
        Deliver(frames);
    }

    // Only the vertical angle is set; a delta of 120 is one notch of an ordinary mouse wheel.
    static void Wheel(QWidget* widget, QPointF at, int delta, Qt::KeyboardModifiers modifiers = {})
    {
        QWheelEvent event(at, widget->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget, &event);
    }

    // Follows Qt's convention for the two button arguments: a move names no causing button but
    // lists the held one, and a release names its button while none is held any more. A handler
    // that tells a drag from a hover by buttons() depends on this.
    static void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {})
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
        QCoreApplication::sendEvent(widget, &event);
    }

    // Moves in two steps, by way of the midpoint, so the widget sees a running drag and has
    // reached the end point before the release.
    static void Drag(QWidget* widget, QPoint from, QPoint to, Qt::MouseButton button)
    {
        Mouse(widget, QEvent::MouseButtonPress, from, button);
        Mouse(widget, QEvent::MouseMove, (from + to) / 2, button);
        Mouse(widget, QEvent::MouseMove, to, button);
        Mouse(widget, QEvent::MouseButtonRelease, to, button);
    }
};

// Every signal of the canmatrix reference database, recorded a second apart: at each time the
// cursor shows the value the signal table of "Telvarin --signale" writes for it.
TEST_F(SignalverlaufTest, TheCursorShowsWhatTheSignalTableWrites)
{
    Connect();
    Main->LoadDatabases({Fixtures + QStringLiteral("/reference.dbc")});
    TSignalverlaufForm* form = Open();
    ASSERT_NE(form, nullptr);
    // Maps message and signal name to the series just added. The raw pointers stay good while
    // Series grows because each series is held through a smart pointer and does not move; the
    // window has to stay open as long as they are used.
    QMap<QPair<QString, QString>, const TGraphSeries*> series;
    for (const TDbcMessage* message : Main->SignalDatabase().Messages())
        for (const TDbcSignal& signal : message->Signals) {
            form->AddSignal(message->Name, signal.Name, 0);
            series[{message->Name, signal.Name}] = form->Graph().Series.back().get();
        }

    QFile csv(Fixtures + QStringLiteral("/reference.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The first line holds no frame and is dropped.
    csv.readLine();
    QByteArray log;
    std::vector<TCanMsg> frames;
    QByteArray last;
    while (!csv.atEnd()) {
        const QList<QByteArray> fields = csv.readLine().trimmed().split(';');
        const QByteArray frame = fields[0] + '#' + fields[1];
        // Neighbouring rows with the same identifier and data describe one frame, so only the
        // first of them produces a frame and takes up a second.
        if (frame == last)
            continue;
        last = frame;
        // The number of frames so far serves as the time in the log line and in the delivered
        // frame alike. The window and the command line therefore see each frame at the same
        // second, which the comparison below relies on.
        const uint32_t second = uint32_t(frames.size());
        // The table gives the identifier in decimal and the log needs at least three hex digits:
        // 26 becomes 01a.
        log += QStringLiteral("(%1.000000) can0 %2#%3\n").arg(second).arg(fields[0].toUInt(), 3, 16, QChar(u'0')).arg(QString::fromLatin1(fields[1])).toLatin1();
        TCanMsg driverFrame = Frame(fields[0].toUInt(), {});
        driverFrame.Flags = 8;
        const QByteArray data = QByteArray::fromHex(fields[1]);
        std::copy(data.begin(), data.end(), driverFrame.Data);
        frames.push_back(Timed(driverFrame, second * 1000));
    }
    Deliver(frames);

    const TRun run = RunTelvarin({"--signale", Fixtures + QStringLiteral("/reference.dbc"),
                                  WriteTestFile(Folder.filePath("reference.log"), log)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QList<QByteArray> lines = run.Out.split('\n');
    // The first line is the heading, and the last piece is the empty rest that split() leaves
    // behind the final newline.
    lines.removeFirst();
    lines.removeLast();
    // Without a lower bound an almost empty table would let the loop below pass having compared
    // next to nothing.
    ASSERT_GT(lines.size(), 2000);
    for (const QByteArray& line : lines) {
        // One character remains in front of each newline and is cut off, so that the last field
        // holds nothing but its own text.
        const QList<QByteArray> fields = line.chopped(1).split(';');
        const TGraphSeries* shown = series.value({QString::fromUtf8(fields[2]), QString::fromUtf8(fields[3])});
        ASSERT_NE(shown, nullptr) << line.toStdString();
        // Half a second later the cursor still finds the reading of that second.
        const int64_t timeUs = int64_t(fields[0].toDouble() * 1e6) + 500'000;
        const auto sample = TGraphModel::SampleAt(*shown, timeUs);
        ASSERT_TRUE(sample.has_value()) << line.toStdString();
        // A sample stores a key, not the value itself; the coding of the series turns the key into
        // the number shown.
        const double value = shown->Coding().Value(sample->Key);
        const double written = fields[5].toDouble();
        // NaN is unequal even to itself, so it needs its own check. For physical values both sides
        // are narrowed to float, because the table's double may hold digits the stored sample
        // cannot; other kinds have to match exactly.
        if (std::isnan(written))
            EXPECT_TRUE(std::isnan(value)) << line.toStdString();
        else if (shown->Coding().Kind() == TSampleCoding::TKind::Physical)
            EXPECT_EQ(float(value), float(written)) << line.toStdString();   // kept as a float
        else
            EXPECT_EQ(value, written) << line.toStdString();
    }
}

// Two of the signals share the name Geschwindigkeit, and their lines carry the message name to
// tell them apart; Gang is unique and stands alone.
TEST_F(SignalverlaufTest, ReadoutNamesValuesUnitsTextsAndChanges)
{
    Connect();
    Main->LoadDatabases({ExampleDbc});
    TSignalverlaufForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->AddSignal(QStringLiteral("Fahrzeug"), QStringLiteral("Geschwindigkeit"), 0);
    form->AddSignal(QStringLiteral("Fahrzeug"), QStringLiteral("Gang"), 0);
    form->AddSignal(QStringLiteral("Tempomat"), QStringLiteral("Geschwindigkeit"), 1);
    DriveTenSeconds();
    // The cursor lies between the frames at 2.0 s and 2.1 s and reads the earlier one: 20 km/h,
    // first gear. Tempomat is never received, so its line shows a dash in place of a value.
    form->View->Cursor = 2'050'000;
    EXPECT_EQ(form->View->ReadoutLines(0), QStringList({"Fahrzeug.Geschwindigkeit: 20,00 km/h", "Gang: 1. Gang"}));
    EXPECT_EQ(form->View->ReadoutLines(1), QStringList({"Tempomat.Geschwindigkeit: –"}));
    // The values remain those of the first cursor; the difference is second minus first. At 4 s
    // the speed is 40 and the gear 2, which gives Δ 20 and Δ 1.
    form->View->SecondCursor = 4'000'000;
    EXPECT_EQ(form->View->ReadoutLines(0), QStringList({"Fahrzeug.Geschwindigkeit: 20,00 km/h   Δ 20 km/h", "Gang: 1. Gang   Δ 1"}));
}

TEST_F(SignalverlaufTest, WheelKeysAndMouseMoveTheView)
{
    Connect();
    TSignalverlaufForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->AddTerm(0x1A0, QStringLiteral("(d0 << 8) + d1"), 0);
    DriveTenSeconds();
    TGraphModel& graph = form->Graph();
    TGraphView* view = form->View;
    const QRect plot = view->PlotRect(0);

    // Home fits the whole recording, 0 to 10 s, and ends following, which the button has to
    // reflect.
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(graph.ViewStartUs, 0);
    EXPECT_EQ(graph.ViewSpanUs, 10'000'000);
    EXPECT_FALSE(form->FolgenBtn->isChecked());

    // A point off the centre is chosen so that a zoom about the middle of the plot would fail: the
    // time under the pointer, near 3 s, has to stay put. One notch in scales the span by 0.8 to 8
    // s, one notch out divides by it again.
    const QPointF at(plot.left() + plot.width() * 0.3, plot.center().y());
    const int64_t under = view->TimeAt(at.x());
    Wheel(view, at, 120);
    EXPECT_EQ(graph.ViewSpanUs, 8'000'000);
    EXPECT_NEAR(double(view->TimeAt(at.x())), double(under), 1.0);
    Wheel(view, at, -120);
    EXPECT_EQ(graph.ViewSpanUs, 10'000'000);

    // With Shift the wheel zooms the values instead of the times. The range is read beforehand
    // because the zoom replaces it with a fixed axis.
    const TValueAxis before = graph.ValueRange(0);
    Wheel(view, at, 120, Qt::ShiftModifier);
    ASSERT_TRUE(graph.Axes[0].Fixed);
    EXPECT_NEAR(graph.Axes[0].Max - graph.Axes[0].Min, 0.8 * (before.Max - before.Min), 1e-6);

    // The rows run in order on the same view, each starting where the last one ended. The arrows
    // shift by a tenth of the span, 1 s of 10 s. Plus and Minus zoom about the middle: from 10 s
    // to 8 s the start moves by half the difference, 1 s, and Minus takes it back.
    const struct {
        Qt::Key Key;
        int64_t StartMoves, Span;
    } keys[] = {{Qt::Key_Right, 1'000'000, 10'000'000}, {Qt::Key_Left, -1'000'000, 10'000'000},
                {Qt::Key_Plus, 1'000'000, 8'000'000}, {Qt::Key_Minus, -1'000'000, 10'000'000}};
    for (const auto& k : keys) {
        const int64_t start = graph.ViewStartUs;
        QTest::keyClick(view, k.Key);
        EXPECT_EQ(graph.ViewStartUs - start, k.StartMoves) << k.Key;
        EXPECT_EQ(graph.ViewSpanUs, k.Span) << k.Key;
    }

    // A drag of a fifth of the plot to the right shows what was a fifth earlier.
    const int64_t dragged = graph.ViewStartUs;
    Drag(view, plot.center(), plot.center() + QPoint(plot.width() / 5, 0), Qt::LeftButton);
    // The width is divided in whole pixels, so the drag can be slightly shorter than an exact
    // fifth; the tolerance of 10 ms allows for that.
    EXPECT_NEAR(double(graph.ViewStartUs - dragged), -2'000'000.0, 10'000.0);

    // Press and release without a move count as a click and set the cursor instead of shifting the
    // view. With Shift the same click sets the second cursor.
    Mouse(view, QEvent::MouseButtonPress, plot.center(), Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, plot.center(), Qt::LeftButton);
    ASSERT_TRUE(view->Cursor.has_value());
    EXPECT_EQ(*view->Cursor, view->TimeAt(plot.center().x()));
    Mouse(view, QEvent::MouseButtonPress, plot.center() + QPoint(40, 0), Qt::LeftButton, Qt::ShiftModifier);
    Mouse(view, QEvent::MouseButtonRelease, plot.center() + QPoint(40, 0), Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_TRUE(view->SecondCursor.has_value());
    EXPECT_EQ(*view->SecondCursor, view->TimeAt(plot.center().x() + 40));

    // The rectangle becomes the view: its times, and its values in the plot.
    const QPoint from(plot.left() + plot.width() / 4, plot.top() + plot.height() / 4);
    const QPoint to(plot.left() + plot.width() / 2, plot.top() + plot.height() / 2);
    // Both times are taken before the drag, because afterwards TimeAt() answers for the new view.
    // From a quarter to a half of the width is a quarter of the 10 s span, so about 2.5 s remain.
    const int64_t fromUs = view->TimeAt(from.x());
    const int64_t toUs = view->TimeAt(to.x());
    Drag(view, from, to, Qt::RightButton);
    EXPECT_EQ(graph.ViewStartUs, fromUs);
    EXPECT_EQ(graph.ViewStartUs + graph.ViewSpanUs, toUs);
    EXPECT_TRUE(graph.Axes[0].Fixed);

    // End turns following on again and puts the right edge at the newest reading, 10 s.
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_TRUE(graph.Follow);
    EXPECT_TRUE(form->FolgenBtn->isChecked());
    EXPECT_EQ(graph.ViewStartUs + graph.ViewSpanUs, 10'000'000);
    // Following, the view moves with what comes.
    Deliver({Timed(Frame(0x1A0, {0, 0}), 12'000)});
    // The view catches up from the event loop and not within Deliver(), hence the wait; it ends as
    // soon as the right edge reaches 12 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return graph.ViewStartUs + graph.ViewSpanUs == 12'000'000; }, 10'000));
}

TEST_F(SignalverlaufTest, SignalsComeByDoubleClickDropAndTerm)
{
    Connect();
    Main->LoadDatabases({ExampleDbc});
    TSignalverlaufForm* form = Open();
    ASSERT_NE(form, nullptr);
    TGraphModel& graph = form->Graph();

    // The search leaves the message and its matching signals.
    form->SucheEdit->setText(QStringLiteral("drehz"));
    QCoreApplication::processEvents();
    QTreeWidgetItem* item = form->SignalTree->FindSignal(QStringLiteral("Motor"), QStringLiteral("Drehzahl"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isHidden());
    EXPECT_TRUE(form->SignalTree->FindSignal(QStringLiteral("Motor"), QStringLiteral("Last"))->isHidden());
    // visualItemRect() gives a usable rectangle only for an item in view, so the tree is scrolled
    // before the click position is taken.
    form->SignalTree->scrollToItem(item);
    QCoreApplication::processEvents();
    const QPoint onItem = form->SignalTree->visualItemRect(item).center();
    // An item view reports a double click only on the item pressed before it, so a plain click
    // comes first. The single series afterwards shows that the two together add the signal just
    // once.
    QTest::mouseClick(form->SignalTree->viewport(), Qt::LeftButton, {}, onItem);
    QTest::mouseDClick(form->SignalTree->viewport(), Qt::LeftButton, {}, onItem);
    ASSERT_EQ(graph.Series.size(), 1u);
    EXPECT_EQ(graph.Series[0]->Source(), TGraphSource::OfSignal(QStringLiteral("Motor"), QStringLiteral("Drehzahl")));

    // Dropped below the plots: a plot of its own.
    const QPoint below = form->View->PlotRect(0).bottomLeft() + QPoint(20, 10);
    // Drag events do not own their mime data, so it has to outlive both the enter and the drop.
    std::unique_ptr<QMimeData> data(SignalMimeData(QStringLiteral("Fahrzeug"), QStringLiteral("Gang")));
    QDragEnterEvent enter(below, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(form->View, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(below, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(form->View, &drop);
    ASSERT_EQ(graph.Series.size(), 2u);
    EXPECT_EQ(graph.Series[1]->Plot, 1);
    EXPECT_EQ(graph.PlotCount(), 2);

    // The expected counts are running totals. The first term joins the two series already there;
    // the second is incomplete, adds nothing and raises the first error.
    const struct {
        const char* Id;
        const char* Term;
        size_t Series;
        int Errors;
    } terms[] = {{"$123", "d0 + (d1 << 8)", 3, 0}, {"$124", "d0 +", 3, 1}};
    for (const auto& t : terms) {
        // The handler is set up before the click that opens the dialog. It finds the fields by
        // their order among the dialog's children, identifier first, then term, so rearranging the
        // dialog affects this test.
        OnDialog<QDialog>([&t](QDialog& dialog) {
            const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
            edits[0]->setText(QString::fromLatin1(t.Id));
            edits[1]->setText(QString::fromLatin1(t.Term));
            dialog.accept();
        });
        form->TermBtn->click();
        EXPECT_EQ(graph.Series.size(), t.Series) << t.Term;
        EXPECT_EQ(Prompts->Errors.size(), t.Errors) << t.Term;
    }
    EXPECT_EQ(graph.Series[2]->Source(), TGraphSource::OfTerm(0x123, QStringLiteral("d0 + (d1 << 8)")));
}

// A row of a receive list's "Signale" view carries its signal into the graph it is dropped on.
TEST_F(SignalverlaufTest, ARowOfTheSignaleViewDroppedOnAPlotJoinsIt)
{
    Connect();
    Main->LoadDatabases({ExampleDbc});
    TSignalverlaufForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->AddSignal(QStringLiteral("Motor"), QStringLiteral("Drehzahl"), 0);
    // The list opened now takes index 0 of ChildWindows(), while form still points to the graph
    // window.
    Main->actEmpfangsFenster->trigger();
    auto* list = qobject_cast<TEmpfangForm*>(Main->ChildWindows().value(0));
    ASSERT_NE(list, nullptr);
    DriveTenSeconds();
    EXPECT_EQ(list->SignalDragData(1), nullptr);   // "ID Liste"
    list->SignaleRadio->click();
    // The rows are filled in from the event loop. The received message brings two signals, and row
    // 2 yields Gang, the second of them, so signal rows count from 1 here.
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->SignalRows().Count() == 2; }, 10'000));
    std::unique_ptr<QMimeData> data(list->SignalDragData(2));
    ASSERT_NE(data, nullptr);
    const QPoint onPlot = form->View->PlotRect(0).center();
    QDragEnterEvent enter(onPlot, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(form->View, &enter);
    QDropEvent drop(onPlot, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(form->View, &drop);
    ASSERT_EQ(form->Graph().Series.size(), 2u);
    EXPECT_EQ(form->Graph().Series[1]->Source(), TGraphSource::OfSignal(QStringLiteral("Fahrzeug"), QStringLiteral("Gang")));
    EXPECT_EQ(form->Graph().Series[1]->Plot, 0);
}

// Unloading the databases keeps the series object and its 101 samples. Frames arriving meanwhile
// are not recorded for it, and reloading connects the same object again without filling in what
// was missed.
TEST_F(SignalverlaufTest, AMissingSignalStaysWithItsReadingsAndIsNamed)
{
    Connect();
    Main->LoadDatabases({ExampleDbc});
    TSignalverlaufForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->AddSignal(QStringLiteral("Fahrzeug"), QStringLiteral("Gang"), 0);
    DriveTenSeconds();
    Main->RemoveDatabases();
    const TGraphSeries& gear = *form->Graph().Series[0];
    EXPECT_TRUE(gear.Missing());
    EXPECT_EQ(gear.Samples().Count(), 101);
    EXPECT_EQ(form->HinweisLabel->text(), QStringLiteral("Signal „Gang“ nicht in den geladenen Datenbanken"));
    DriveTenSeconds();
    EXPECT_EQ(gear.Samples().Count(), 101);
    Main->LoadDatabases({ExampleDbc});
    EXPECT_FALSE(gear.Missing());
    EXPECT_EQ(gear.Samples().Count(), 101);
}

TEST_F(SignalverlaufTest, LayoutComesBackAfterARestart)
{
    Connect();
    Main->LoadDatabases({ExampleDbc});
    TSignalverlaufForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->AddSignal(QStringLiteral("Motor"), QStringLiteral("Drehzahl"), 0);
    form->AddSignal(QStringLiteral("Fahrzeug"), QStringLiteral("Gang"), 1);
    form->AddTerm(0x300, QStringLiteral("d0 & 3"), 1);
    TGraphModel& graph = form->Graph();
    graph.Series[2]->Hidden = true;
    // The fractional limit would expose a layout that rounds axis values.
    graph.Axes[0] = {true, 500, 7000.5};
    graph.ZoomTime(0.5, 1'000'000);
    QStringList saved;
    // The layout is copied out as text before closing, since form and graph dangle once Main is
    // reset. Only this copy can be compared with the restored window.
    graph.SaveLayout(saved);
    ASSERT_TRUE(Main->close());
    Main.reset();
    QCoreApplication::processEvents();
    CreateMainForm();
    // Open() is not called here: the new main window has to bring the graph window back by itself.
    // The databases return too, or the first series would be missing.
    auto* restored = qobject_cast<TSignalverlaufForm*>(Main->ChildWindows().value(0));
    ASSERT_NE(restored, nullptr);
    QStringList again;
    restored->Graph().SaveLayout(again);
    EXPECT_EQ(again, saved);
    EXPECT_FALSE(restored->Graph().Series[0]->Missing());
}

TEST_F(SignalverlaufTest, SavesThePictureAndTheDataShown)
{
    Connect();
    Main->LoadDatabases({ExampleDbc});
    TSignalverlaufForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->AddSignal(QStringLiteral("Fahrzeug"), QStringLiteral("Gang"), 0);
    form->AddSignal(QStringLiteral("Fahrzeug"), QStringLiteral("Geschwindigkeit"), 0);
    DriveTenSeconds();
    // The view runs from 9.85 s to 10.05 s and so holds just the last two frames, at 9.9 s and
    // 10.0 s.
    form->Graph().ShowTime(9'850'000, 200'000);

    const QString picture = Folder.filePath("bild.png");
    // Queues the answer for the file dialog that the click asks for.
    Prompts->FileNames = {picture};
    form->BildBtn->click();
    const QImage image(picture);
    // The picture covers the whole window in device pixels, so on a scaled display it is larger
    // than the window's logical size.
    EXPECT_EQ(image.size(), form->size() * form->devicePixelRatio());

    const QString data = Folder.filePath("daten.csv");
    Prompts->FileNames = {data};
    form->DatenBtn->click();
    // Rows are ordered by time, then by the order in which the signals were added. Frame 99 gives
    // gear 99 / 20 = 4 and 99 km/h; gears are written as numbers, not as the texts the readout
    // shows.
    EXPECT_EQ(ReadTestFile(data).toStdString(), "Zeit;Signal;Wert;Einheit\r\n"
                                                "9.900000;Gang;4;\r\n"
                                                "9.900000;Geschwindigkeit;99;km/h\r\n"
                                                "10.000000;Gang;5;\r\n"
                                                "10.000000;Geschwindigkeit;100;km/h\r\n");

    // Nothing in the view: nothing to save, and no dialog asked.
    form->Graph().ShowTime(20'000'000, 1'000'000);
    Prompts->FileNames = {data};
    form->DatenBtn->click();
    EXPECT_EQ(Prompts->Infos, QStringList({"Keine Daten zum Speichern!"}));
    // A dialog would have used up the queued name; that it is still there shows none was opened.
    EXPECT_EQ(Prompts->FileNames.size(), 1u);
    EXPECT_EQ(Prompts->Errors, QStringList());
}

} // namespace
