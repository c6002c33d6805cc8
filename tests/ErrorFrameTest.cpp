/*
 * Checks how CAN error frames are put into words and how the main window treats them. The first
 * test compares the text function with a table; the others run the main window on a simulator
 * whose clock the test sets by hand. A triggered error frame travels from the simulator through
 * the driver into the trace, the error counter and the saved files, and the tests read the result
 * from the windows. Tests that trigger a frame must connect first and then wait for it, because it
 * arrives through the event loop. Data frames are mostly handed straight to the main window's
 * receive handler, which needs no wait.
 */
#include "core/ErrorFrame.h"
#include "bus/SimulatorBackend.h"
#include "dialogs/Protokoll.h"
#include "lists/Empfang.h"
#include "tests/MainFormFixture.h"
#include "tests/RecordingForm.h"
#include "tests/TestFiles.h"

#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <linux/can/error.h>

namespace {

TEST(ErrorFrameText, NamesWhatTheFrameReportsInGerman)
{
    // Classes holds the error class bits that a SocketCAN error frame carries in its identifier,
    // and Data its eight detail bytes.
    struct TCase {
        uint32_t Classes;
        uint8_t Data[8];
        const char* Text;
    };
    // The position in Data matters: byte 1 is the controller state, byte 2 the kind of protocol
    // violation, byte 3 the place in the frame where it happened. Bytes left out are zero, and a
    // class without details falls back to a general text, such as CAN_ERR_CRTL with {} giving
    // "Controllerfehler". CAN_ERR_BUSERROR is named when it stands alone, but adds nothing beside
    // a more exact cause.
    const TCase cases[] = {
        {CAN_ERR_PROT | CAN_ERR_BUSERROR, {0, 0, CAN_ERR_PROT_STUFF}, "Fehlerrahmen: Stopffehler"},
        {CAN_ERR_PROT | CAN_ERR_BUSERROR, {0, 0, CAN_ERR_PROT_BIT}, "Fehlerrahmen: Bitfehler"},
        {CAN_ERR_PROT, {0, 0, CAN_ERR_PROT_FORM | CAN_ERR_PROT_TX}, "Fehlerrahmen: Formfehler, beim Senden"},
        {CAN_ERR_PROT | CAN_ERR_BUSERROR, {0, 0, 0, CAN_ERR_PROT_LOC_CRC_SEQ}, "Fehlerrahmen: CRC-Fehler"},
        {CAN_ERR_PROT, {}, "Fehlerrahmen: Protokollverletzung"},
        // the acknowledge slot and the acknowledge class are one fault
        {CAN_ERR_ACK | CAN_ERR_PROT, {0, 0, 0, CAN_ERR_PROT_LOC_ACK}, "Fehlerrahmen: Bestätigungsfehler"},
        {CAN_ERR_ACK, {}, "Fehlerrahmen: Bestätigungsfehler"},
        {CAN_ERR_BUSOFF, {}, "Fehlerrahmen: Bus-Off"},
        {CAN_ERR_CRTL, {0, CAN_ERR_CRTL_RX_PASSIVE}, "Fehlerrahmen: Fehler passiv"},
        {CAN_ERR_CRTL, {0, CAN_ERR_CRTL_TX_WARNING}, "Fehlerrahmen: Fehlerwarnung"},
        {CAN_ERR_CRTL, {0, CAN_ERR_CRTL_RX_OVERFLOW}, "Fehlerrahmen: Empfangspuffer übergelaufen"},
        {CAN_ERR_CRTL, {}, "Fehlerrahmen: Controllerfehler"},
        {CAN_ERR_TX_TIMEOUT | CAN_ERR_BUSOFF, {}, "Fehlerrahmen: Zeitüberschreitung beim Senden, Bus-Off"},
        {CAN_ERR_LOSTARB, {}, "Fehlerrahmen: Arbitrierung verloren"},
        {CAN_ERR_TRX, {}, "Fehlerrahmen: Transceiverfehler"},
        {CAN_ERR_BUSERROR, {}, "Fehlerrahmen: Busfehler"},
        {CAN_ERR_RESTARTED, {}, "Fehlerrahmen: Controller neu gestartet"},
        {0, {}, "Fehlerrahmen: unbekannter Fehler"},
    };
    for (const TCase& c : cases) {
        // The expected text names the failing row in the test output.
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ErrorFrames::Text(c.Classes, c.Data), QString::fromUtf8(c.Text));
    }
}

// The main window on the simulator alone (its units quiet), with the log window open.
class ErrorFrameWindowTest : public MainFormFixture {
protected:
    // Time in milliseconds as the simulator sees it. It stands still until a test calls SetMs, so
    // the times expected in lists and files can be exact.
    TManualClock BusTime;
    // Not owned: the backend itself is moved into the main window in SetUp.
    TSimulatorBackend* Simulator = nullptr;
    // Filled by the TRecordingForm of a test with the frames that reach an instrument window.
    QStringList Offers;

    void SetUp() override
    {
        std::vector<std::unique_ptr<TCanBackend>> extra;
        auto simulator = std::make_unique<TSimulatorBackend>(BusTime);
        simulator->SetTrafficEnabled(false);   // only the frames a test makes
        // The pointer has to be taken before the move, which leaves the unique_ptr empty.
        Simulator = simulator.get();
        extra.push_back(std::move(simulator));
        CreateMainForm({}, std::move(extra));
        // Opens the log window, which LogLines reads.
        Main->actProtokoll->trigger();
    }

    // Opens a receive list and returns it: a trace with one row per frame if trace is true,
    // otherwise a list with one row per identifier.
    TEmpfangForm* NewList(bool trace)
    {
        Main->actEmpfangsFenster->trigger();
        // Relies on the window just opened being the first of ChildWindows, so this has to follow
        // the trigger directly.
        auto* list = qobject_cast<TEmpfangForm*>(Main->ChildWindows().front());
        if (trace)
            list->ProtokollRadio->click();
        return list;
    }

    // F2 toggles the connection, so this expects to start disconnected. A failed ASSERT leaves
    // this helper but not the test that called it.
    void ConnectQuietly()
    {
        Press(QKeySequence(Qt::Key_F2));
        ASSERT_TRUE(Main->Connection().Connected());
    }

    QStringList LogLines() const { return qobject_cast<TProtokollForm*>(Main->LogWindow.data())->Lines(); }
    QString ErrorPanelText() const { return Main->ErrorPanel->text(); }
};

// One error frame has to show up in the trace and the error counter, and nowhere else: not in the
// receive counter, the identifier list or an instrument. The data frame sent afterwards must reach
// all of those and leave the test's view of the error untouched.
TEST_F(ErrorFrameWindowTest, ASimulatedErrorFrameIsAMarkedTraceRowAndCountedButNeverData)
{
    TEmpfangForm* trace = NewList(true);
    TEmpfangForm* ids = NewList(false);
    Main->MdiArea()->addSubWindow(new TRecordingForm(*Main, "Instrument", Offers))->show();
    // The action is offered while connected: hidden here, visible after F2, hidden again after the
    // second F2 at the end.
    EXPECT_FALSE(Main->actFehlerSimulieren->isVisible());
    EXPECT_EQ(ErrorPanelText(), "Fehler: 0");
    ConnectQuietly();
    ASSERT_TRUE(Main->actFehlerSimulieren->isVisible());

    // Set before the trigger, since the frame takes its time from this clock; the time column
    // shows the 1234 ms again.
    BusTime.SetMs(1234);
    Main->actFehlerSimulieren->trigger();
    // The wait keeps the event loop running until the frame has come through the driver, for at
    // most ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace->EntryCount() == 1; }, 10000));
    EXPECT_EQ(ErrorPanelText(), "Fehler: 1");
    EXPECT_EQ(Panel(PanelRxCount), "RxMsg: 0");
    EXPECT_EQ(ids->EntryCount(), 0u);
    EXPECT_EQ(Offers, QStringList());
    // Grid row 0 is the header, so the first entry is row 1. Entry(), used further down, counts
    // from 0 instead.
    EXPECT_EQ(trace->CellText(TEmpfangForm::IdCol, 1), "Fehler");
    EXPECT_EQ(trace->CellText(TEmpfangForm::DlcCol, 1), "");
    EXPECT_EQ(trace->CellText(TEmpfangForm::FirstDataCol, 1), "Fehlerrahmen: Stopffehler");
    EXPECT_EQ(trace->CellText(TEmpfangForm::ZeitCol, 1), "1234");

    // Marked: the row is painted on its own colour.
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace->NachrichtenGrid->RowCount() == 2; }, 10000));
    const QImage painted = trace->NachrichtenGrid->viewport()->grab().toImage();
    // The DLC cell of an error frame is empty, so the pixel at its centre is background and not
    // part of a letter.
    const QRect emptyCell = trace->NachrichtenGrid->CellRect(trace->GridCol(TEmpfangForm::DlcCol), 1);
    // The grabbed image is in device pixels while the cell rectangle is in logical ones. At a
    // ratio of 2, a centre at (100, 30) is pixel (200, 60).
    const qreal ratio = painted.devicePixelRatio();
    EXPECT_EQ(painted.pixelColor((QPointF(emptyCell.center()) * ratio).toPoint()), QColor(255, 215, 215));

    // Frames after the error are data as before, and "Zähler zurücksetzen" clears the count.
    const TCanMsg data = {0x088, 1, {0x42}, 1, 300'000};
    // Runs the receive handler directly, so the counts can be checked on the next lines without
    // waiting.
    Main->CanDriverCanRxDEvent(0, &data, 1);
    EXPECT_EQ(trace->EntryCount(), 2u);
    EXPECT_EQ(ids->EntryCount(), 1u);
    EXPECT_EQ(Offers, QStringList({"Instrument 88 1 RxMsg: 0"})) << "the panel is written after the batch";
    EXPECT_EQ(Panel(PanelRxCount), "RxMsg: 1");
    Main->actZaehlerReset->trigger();
    EXPECT_EQ(ErrorPanelText(), "Fehler: 0");

    Press(QKeySequence(Qt::Key_F2));
    EXPECT_FALSE(Main->actFehlerSimulieren->isVisible());
}

// An error frame has no identifier: a list's filter neither keeps it out nor hides it later.
TEST_F(ErrorFrameWindowTest, AFilterNeverHidesAnErrorFrame)
{
    TEmpfangForm* trace = NewList(true);
    ConnectQuietly();
    trace->FilterEdit->setText("$100");
    trace->ApplyFilterText();
    Main->actFehlerSimulieren->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace->EntryCount() == 1; }, 10000));
    // The error frame made by the simulator carries the class bits 0x88, the same number as the
    // first frame here. The data frame 0x088 is kept out by "$100" while the error frame stays, so
    // the two must be told apart by flag and not by number. 0x100 passes, which makes two entries.
    const TCanMsg frames[] = {{0x088, 1, {0x42}, 1, 0}, {0x100, 1, {0x43}, 1, 0}};
    Main->CanDriverCanRxDEvent(0, frames, 2);
    EXPECT_EQ(trace->EntryCount(), 2u);

    // Now 0x100 no longer matches and is hidden, which leaves the error frame as the one entry.
    trace->FilterEdit->setText("$101");
    trace->ApplyFilterText();
    EXPECT_EQ(trace->EntryCount(), 1u);
    EXPECT_EQ(trace->CellText(TEmpfangForm::IdCol, 1), "Fehler");
}

// The simulator's units send between its batches: an error frame made now comes after the
// frames due before it, so the trace keeps the order of time. "Fehler" in the filter shows
// the error frames alone, "!Fehler" all but them, and keeps new ones out.
TEST_F(ErrorFrameWindowTest, AnErrorFrameTakesItsPlaceByTimeAndTheFilterSelectsIt)
{
    // SetUp switched the traffic off; this test needs data frames on both sides of the error
    // frame.
    Simulator->SetTrafficEnabled(true);
    TEmpfangForm* trace = NewList(true);
    ConnectQuietly();
    BusTime.SetMs(25);   // frames due since the last batch wait for the next one
    Main->actFehlerSimulieren->trigger();
    // Moving the clock on makes further frames due, which must land behind the error frame made at
    // 25 ms.
    BusTime.SetMs(60);
    const auto isError = [trace](size_t row) { return (trace->Entry(row).Flags & ErrorFlag) != 0; };
    // Waits until the newest row is a data frame. That also puts errorRow + 1 below within the
    // list once the error frame has been found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace->EntryCount() > 0 && !isError(trace->EntryCount() - 1); }, 10000));
    // SIZE_MAX stands for "no error row found" and is ruled out after the loop.
    size_t errorRow = SIZE_MAX;
    for (size_t row = 0; row < trace->EntryCount(); ++row) {
        if (isError(row))
            errorRow = row;
        // Row 0 has no predecessor, and row - 1 would wrap around for an unsigned index.
        if (row > 0) {
            EXPECT_LE(trace->Entry(row - 1).Time, trace->Entry(row).Time) << "row " << row;
        }
    }
    ASSERT_NE(errorRow, SIZE_MAX);
    ASSERT_GT(errorRow, 0u);
    EXPECT_FALSE(isError(errorRow - 1));
    EXPECT_FALSE(isError(errorRow + 1));
    // Strictly less: the neighbours come from different moments, so the error frame really sits
    // between them and not at the edge of a group with one shared time.
    EXPECT_LT(trace->Entry(errorRow - 1).Time, trace->Entry(errorRow + 1).Time);

    const size_t rows = trace->EntryCount();
    // Written in lower case on purpose, because the word is matched without regard to case.
    trace->FilterEdit->setText("fehler");
    trace->ApplyFilterText();
    ASSERT_EQ(trace->EntryCount(), 1u);
    EXPECT_EQ(trace->CellText(TEmpfangForm::IdCol, 1), "Fehler");
    trace->FilterEdit->setText("!Fehler");
    trace->ApplyFilterText();
    // Exactly one row, the error frame, drops out of the earlier count.
    EXPECT_EQ(trace->EntryCount(), rows - 1);
    Main->actFehlerSimulieren->trigger();
    for (size_t row = 0; row < trace->EntryCount(); ++row) {
        EXPECT_FALSE(isError(row)) << "row " << row;
    }
    EXPECT_TRUE(trace->FilterEdit->toolTip().contains("!Fehler"));
}

// candump has a form for error frames, which can-utils reads; the CAN-Log has none.
TEST_F(ErrorFrameWindowTest, TheCandumpSaveWritesErrorFramesAsCanUtilsDoesAndTheCanLogLeavesThemOut)
{
    TEmpfangForm* trace = NewList(true);
    ConnectQuietly();
    BusTime.SetMs(1234);
    Main->actFehlerSimulieren->trigger();
    // The last two values are seconds and microseconds: 1 and 300'000 are written as 1.300000 in
    // the candump log and as 1300 ms in the CAN-Log.
    const TCanMsg data = {0x123, 2, {0x11, 0x22}, 1, 300'000};
    Main->CanDriverCanRxDEvent(0, &data, 1);
    ASSERT_EQ(trace->EntryCount(), 2u);

    const QString logPath = Folder.filePath("fehler.log");
    // Answers the file dialog that the save button opens. The same button writes both formats
    // here, and the file name's ending decides which one.
    Prompts->FileNames = {logPath};
    trace->SpeichernBtn->click();
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The identifier 20000088 is the error flag 0x20000000 with CAN_ERR_BUSERROR (0x80) and
    // CAN_ERR_PROT (0x08). The 04 in data byte 2 is CAN_ERR_PROT_STUFF, the "Stopffehler" of the
    // trace.
    EXPECT_EQ(log.readAll(), "(0000000001.234000) can0 20000088#0000040000000000\n"
                             "(0000000001.300000) can0 123#1122\n");

    const QString csvPath = Folder.filePath("fehler.csv");
    Prompts->FileNames = {csvPath};
    trace->SpeichernBtn->click();
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // One row follows the header, with decimal values: 291 is 0x123, 17 and 34 are 0x11 and 0x22.
    // The error frame leaves no row behind.
    EXPECT_EQ(csv.readAll(), QByteArray(CanLogHeader) + "291;2;17;34;0;0;0;0;0;0;0;1300;;;\r\n");

    // The files have been compared by now, so a machine without log2asc skips just the cross-check
    // with the real tool.
    const QString log2asc = QStandardPaths::findExecutable(QStringLiteral("log2asc"));
    if (log2asc.isEmpty())
        GTEST_SKIP() << "can-utils not installed";
    // log2asc counts time from the first frame: 1.300 - 1.234 gives 0.066.
    EXPECT_EQ(Log2AscFrameLines(log2asc, logPath, Folder.filePath("fehler.asc")), QStringList({"0.000000 1 ErrorFrame", "0.066000 1 123 Rx d 2 11 22"}));
}

// Each new controller state must add one log line, and a repeated state none. The return to normal
// counts as a change too and is logged as "fehleraktiv".
TEST_F(ErrorFrameWindowTest, EveryChangeOfTheControllerStateIsLoggedWithItsTime)
{
    ConnectQuietly();
    using namespace DeviceStatus;
    // A null name marks a status that repeats the previous state and must stay silent. The order
    // of the rows matters, since each is compared with the one before.
    const std::pair<uint8_t, const char*> changes[] = {
        {ErrorWarning, "Fehlerwarnung"}, {ErrorPassive, "Fehler passiv"}, {ErrorPassive, nullptr},   // no change
        {BusOff, "Bus-Off"}, {Ok, "fehleraktiv"},
    };
    // Matches a time with milliseconds before the fixed prefix and captures the state name behind
    // it.
    const QRegularExpression timed(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d CAN-Controller: (.*)$"));
    for (const auto& [state, name] : changes) {
        SCOPED_TRACE(int(state));
        const qsizetype before = LogLines().size();
        Simulator->OpenDevice()->InjectStatus(Pack(CanRunning, state));
        // Has the driver hand over the injected status now, so the log can be read straight away.
        Main->Driver().TakeReceived();
        if (!name) {
            EXPECT_EQ(LogLines().size(), before);
            continue;
        }
        ASSERT_EQ(LogLines().size(), before + 1);
        const QRegularExpressionMatch match = timed.match(LogLines().last());
        ASSERT_TRUE(match.hasMatch()) << LogLines().last().toStdString();
        EXPECT_EQ(match.captured(1), QString::fromUtf8(name));
    }
}

} // namespace
