/*
 * Drives the send list window with simulated keys and clicks and compares its rows, the frames a
 * fake adapter took, the log lines, the saved CSV bytes and painted pixels with literal
 * expectations. A test opens the list first, then connects, because the helpers work on the window
 * and grid that OpenSendList finds. Grid rows count from 1 below the header, while Row() and the
 * numbers in the log count from 0. Cyclic tests hand the list a manual clock and call its tick
 * themselves, so frame times are exact. Two tests run the tick thread alone, with a counting
 * receiver in place of the window.
 */
#include "bus/SimulatorBackend.h"
#include "dialogs/Protokoll.h"
#include "lists/TimerThread.h"
#include "tests/ManualClock.h"
#include "tests/SendenFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QMdiArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolTip>

namespace {

// Compared as a whole with the filter the list hands to its file dialogs, for saving as well as
// for loading.
const QString Filter = "CAN-Log (*.csv)|*.csv|Alle Dateien (*.*)|*.*";
// Put in front of the rows of the files written for loading, and expected byte for byte at the
// head of a saved file, including the CRLF. It names 14 fields, so a full row has 13 semicolons.
const QByteArray Header = "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval;Flag\r\n";

// A file that cannot be opened reads as empty, so a comparison with expected content fails without
// a message of its own. ThreadNames relies on this too: a thread that ends between the listing and
// the read just gives an empty name.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. The file object closes at the end of the function, so the
// content is on disk before a following Load reads it. The ASSERT leaves this helper alone; the
// calling test goes on.
void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Reduces the list to its identifiers in row order, so that one comparison shows which rows are
// left, in what order and how many.
std::vector<uint32_t> Ids(const std::vector<TSendRow>& rows)
{
    std::vector<uint32_t> ids;
    for (const TSendRow& row : rows)
        ids.push_back(row.Id);
    return ids;
}

} // namespace

// Microseconds in a millisecond: the manual clock counts in microseconds, the tests reckon in
// milliseconds.
constexpr int64_t Ms = 1000;

class SendenTest : public SendenFixture {
protected:
    TManualClock Now;   // the test's clock, once DriveClock has handed it to the send list

    // Not listen-only, so that the adapter takes frames.
    TFakeDevice* Connect()
    {
        // Listen-only is the default and would have every frame refused, so it is switched off
        // before the connection is opened.
        Main->Settings().ListenOnly = false;
        // The same action connects and disconnects. Calling Connect while connected would
        // therefore close the connection, and tests that need a second one trigger the action
        // themselves first.
        Main->actVerbinden->trigger();
        // The device of the newest connection. A pointer from an earlier Connect must not be used
        // after a reconnect; fetch it again.
        return Backend->LastDevice;
    }

    // The tick thread's own ticks still come, but they find the test's time: a tick at a
    // time already ticked sends nothing more.
    void DriveClock()
    {
        Senden->SetClock(Now);
    }

    // A tick every millisecond of the test's clock up to `ms`; the times at which frames went out.
    std::vector<int64_t> TickUntil(int64_t ms)
    {
        // The clock moves before the tick, so the start time itself is not ticked but `ms` is:
        // from 3, TickUntil(5) ticks at 4 and 5. When the clock already stands at `ms` or later,
        // nothing is ticked and the result is empty.
        std::vector<int64_t> sentAt;
        while (Now.Us < ms * Ms) {
            Now.Us += Ms;
            // TxCount rises just for frames the adapter took, so a refused frame leaves no time in
            // the result. Several rows sent on one tick give one entry, not one per row.
            const uint64_t before = Main->TxCount;
            Senden->AutoSendenTick();
            if (Main->TxCount != before)
                sentAt.push_back(Now.Us / Ms);
        }
        return sentAt;
    }

    // The simulator, connected in listen-only mode (the default), with the log window open.
    TProtokollForm* ConnectListeningSimulator()
    {
        // Passed as an extra backend beside an empty adapter list, so the simulator is what the
        // connect action finds.
        std::vector<std::unique_ptr<TCanBackend>> backends;
        backends.push_back(std::make_unique<TSimulatorBackend>());
        OpenSendList({}, std::move(backends));
        // EXPECT rather than ASSERT, because a googletest ASSERT cannot stand in a function that
        // returns a value. Callers check the returned log window instead.
        EXPECT_TRUE(Main->Settings().ListenOnly);
        Main->actVerbinden->trigger();
        EXPECT_TRUE(Main->Connection().Connected());
        return OpenLog();
    }

    // The identifier as its cell shows it: the cell's editor starts with that text.
    QString ShownId(int gridRow)
    {
        // Nothing is typed before Escape, so reading the text this way leaves the row's identifier
        // as it was.
        DoubleClick(0, gridRow);
        const QString text = Editor() ? Editor()->text() : QString();
        QTest::keyClick(Editor(), Qt::Key_Escape);
        return text;
    }

    // Gives null when the log window is not there or is of another type, which is why callers
    // assert the result before they read its lines.
    TProtokollForm* OpenLog()
    {
        Main->actProtokoll->trigger();
        return qobject_cast<TProtokollForm*>(Main->LogWindow.data());
    }

    // The file name is queued before the click because the faked dialog answers within it. With an
    // empty queue the dialog counts as cancelled, and some tests use that on purpose.
    void Load(const QString& path)
    {
        Prompts->FileNames.push_back(path);
        ClickButton(Senden->LadenBtn);
    }

    // Queues the answer for the dialog in the same way as Load. A blank list shows an error before
    // a dialog opens, so there the queued name would stay for the next one.
    void Save(const QString& path)
    {
        Prompts->FileNames.push_back(path);
        ClickButton(Senden->SpeichernBtn);
    }

    // Paints the whole viewport anew into an image, so the result shows the present state without
    // waiting for a paint event. Points are viewport coordinates, as CellRect gives them.
    QRgb PixelAt(QPoint point) const { return Grid->viewport()->grab().toImage().pixel(point); }
    QRgb Colour(QPalette::ColorRole role) const { return Grid->palette().color(role).rgb(); }
};

// Pins the look of a freshly opened list: sizes, captions, hints, column widths and the single
// zero row. Widths that depend on the font are computed through the grid, so the test holds on
// systems with different fonts.
TEST_F(SendenTest, OpensOnceWithItsColumnsAndOneZeroRow)
{
    OpenSendList();
    EXPECT_TRUE(Main->actSendeFenster->isEnabled());
    EXPECT_EQ(Senden->windowTitle(), "Senden");
    EXPECT_EQ(Senden->SubWindow()->size(), Senden->DesignedSize());
    EXPECT_GE(Senden->DesignedSize().width(), 579);   // more where the font needs it
    EXPECT_EQ(Senden->DesignedSize().height(), 167);
    EXPECT_EQ(Senden->SubWindow()->minimumSize(), QSize(570, 160));
    Main->actProtokoll->trigger();
    Press(QKeySequence(Qt::CTRL | Qt::Key_S));
    // The list and the log: the second Ctrl+S added no window, although the log had come to the
    // front in between.
    EXPECT_EQ(Main->ChildWindows().size(), 2);
    EXPECT_EQ(Main->ChildWindows().front(), Senden);   // brought forward, not a second one
    EXPECT_EQ(Main->FensterMnu->actions().last()->text(), "Protokoll");
    EXPECT_TRUE(Main->FensterMnu->actions().contains(Senden->WindowMenuItem));

    const int dataWidth = Grid->DataColumnWidth(TDataRadix::Hexadecimal);
    // Designed widths, wider only where the font needs it for the header.
    const auto fitting = [&](int width, const char* header) { return std::max(width, Grid->ColumnWidthFor(header)); };
    // In column order: identifier, DLC, eight data bytes, Rem, Auto, interval and the send button.
    const std::vector<int> widths = {80, fitting(27, "DLC"), dataWidth, dataWidth, dataWidth, dataWidth, dataWidth,
                                     dataWidth, dataWidth, dataWidth, fitting(30, "Rem"), fitting(30, "Auto"), 56, 56};
    ASSERT_EQ(Grid->ColCount(), 14);
    for (int col = 0; col < 14; ++col)
        EXPECT_EQ(Grid->ColWidth(col), widths[col]) << col;
    // The header counts as a row, so one send row makes two grid rows.
    EXPECT_EQ(Grid->RowCount(), 2);
    ASSERT_EQ(Senden->Rows().size(), 1u);
    EXPECT_EQ(Row(0).Id, 0u);
    EXPECT_EQ(Row(0).Flags, 0);
    EXPECT_FALSE(Senden->GeneralChecker->isChecked());
    EXPECT_EQ(Senden->GeneralChecker->text(), "General Auto Aktiv");
    EXPECT_EQ(Senden->GeneralChecker->toolTip(), "Aktiviert die Autosenden Funktion.");
    EXPECT_EQ(Grid->model()->index(0, 3).data(Qt::ToolTipRole).toString().split('\n'),
              QStringList({"ID - Idenifier", "DLC - Länge der CAN-Nachricht", "Dx - Daten der Nachricht", "Rem - Remote",
                           "Auto - Schaltet das automatische Senden der Nachricht ein bzw. aus",
                           "Intrv - Interval, indem die Nachricht wiederholt gesendet wird",
                           "Senden - Nachricht sofort senden"}));
    QStringList captions;
    for (QPushButton* button : {Senden->HinzufuegenBtn, Senden->EntfernenBtn, Senden->ListeLeerenBtn, Senden->LadenBtn,
                                Senden->SpeichernBtn}) {
        captions << button->text();
        EXPECT_FALSE(button->icon().isNull());
    }
    EXPECT_EQ(captions, QStringList({"Hinzufügen", "Entfernen", "Liste Leeren", "Laden", "Speichern"}));

    // Changing the radix must widen the data columns of a list that is already open; the first and
    // the last of the eight are checked.
    Main->actBinDaten->trigger();
    EXPECT_EQ(Grid->ColWidth(2), Grid->DataColumnWidth(TDataRadix::Binary));
    EXPECT_EQ(Grid->ColWidth(9), Grid->DataColumnWidth(TDataRadix::Binary));
    EXPECT_GT(Grid->ColWidth(9), dataWidth);
}

// Narrowed to its minimum width, the panel's buttons and the check box still show whole.
TEST_F(SendenTest, HeaderPanelFitsAtTheMinimumWidth)
{
    OpenSendList();
    // The second width equals the minimum set on the window, so the layout has no narrower case to
    // meet.
    for (int width : {600, 570}) {
        Senden->SubWindow()->resize(width, 200);
        // The layout follows the resize through events; without this the controls would still have
        // their old geometry.
        QCoreApplication::processEvents();
        for (QWidget* control : std::initializer_list<QWidget*>{Senden->HinzufuegenBtn, Senden->EntfernenBtn, Senden->ListeLeerenBtn,
                                                               Senden->LadenBtn, Senden->SpeichernBtn, Senden->GeneralChecker}) {
            // A control narrower than its size hint would cut its caption; one that ends beyond
            // its parent would be clipped at the panel's edge.
            EXPECT_GE(control->width(), control->sizeHint().width()) << width << " " << control->objectName().toStdString();
            EXPECT_LE(control->geometry().right(), control->parentWidget()->width()) << width;
        }
    }
}

// At the first start the main window has its minimum size. The send list opens there with
// all 14 columns inside its grid and inside the main window, in the system font and in a
// larger one: its designed width of 579 is too narrow for the fonts of this system.
TEST_F(SendenTest, AtTheFirstStartEveryColumnShows)
{
    const QFont systemFont = QApplication::font();
    // 0 stands for the unchanged system font; 11 is set as a point size before the window is made,
    // since widths are worked out as the list opens.
    for (const int points : {0, 11}) {
        SCOPED_TRACE(points);
        if (points)
            QApplication::setFont(QFont(systemFont.family(), points));
        OpenSendList();
        QCoreApplication::processEvents();
        EXPECT_EQ(Main->size(), QSize(740, 525));
        EXPECT_LE(Grid->horizontalHeader()->length(), Grid->viewport()->width());
        EXPECT_FALSE(Grid->horizontalScrollBar()->isVisible());
        const QRect visible = Main->MdiArea()->viewport()->rect();
        EXPECT_TRUE(visible.contains(Senden->SubWindow()->geometry())) << Senden->SubWindow()->width();
        // Destroys the window so that the next round starts afresh with the other font. Senden and
        // Grid dangle from here until OpenSendList sets them again.
        Main.reset();
    }
    // The font belongs to the whole application and would otherwise carry over into the tests that
    // follow in this process.
    QApplication::setFont(systemFont);
}

// The row follows the editor key by key instead of waiting for Return, so closing the editor in
// whatever way neither adds nor takes back anything.
TEST_F(SendenTest, TypedTextIsTakenAtEveryKeystroke)
{
    OpenSendList();
    Click(0, 1);
    QTest::keyClick(Grid, '$');
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "$");
    // "$1" gives 1 and "$1a" gives 26. "$1ax" is not a number, so the row keeps the last value
    // that was: 26.
    for (const auto& [key, id] : std::vector<std::pair<char, uint32_t>>{{'1', 0x1}, {'a', 0x1A}, {'x', 0x1A}}) {
        QTest::keyClick(Editor(), key);
        EXPECT_EQ(Row(0).Id, id) << Editor()->text().toStdString();
    }
    QTest::keyClick(Editor(), Qt::Key_Escape);   // what was typed is taken already
    EXPECT_EQ(Row(0).Id, 0x1Au);
    EXPECT_EQ(Editor(), nullptr);

    // The editor starts with the cell's text.
    DoubleClick(0, 1);
    ASSERT_NE(Editor(), nullptr);
    // Formatted anew from the value 0x1A with three hexadecimal digits for the standard mode; the
    // stray "x" has left no trace.
    EXPECT_EQ(Editor()->text(), "$01A");
    QTest::keyClick(Editor(), Qt::Key_Return);
}

// Types into each column that takes text and checks the value stored, with texts at or beyond what
// the field can hold.
TEST_F(SendenTest, EveryTextColumnParsesWithItsLimit)
{
    OpenSendList();
    Type(1, 1, "12");            // the limit 8 lets one more digit through
    EXPECT_EQ(Row(0).Dlc, 12);
    // Each column gets a byte of its own, $22 in column 2 up to $99 in column 9, so a mix-up
    // between columns would show.
    for (int col = 2; col <= 9; ++col)
        Type(col, 1, QString("$%1").arg(col * 17, 0, 16));
    for (int col = 2; col <= 9; ++col)
        EXPECT_EQ(Row(0).Data[col - 2], col * 17) << col;
    // A data byte keeps the low eight bits: 300 - 256 = 44. In the same way $1FF, which is 511,
    // leaves 255 below.
    Type(2, 1, "300");
    EXPECT_EQ(Row(0).Data[0], 44);
    Type(3, 1, "$1FF");
    EXPECT_EQ(Row(0).Data[1], 0xFF);
    // The prefix b marks binary digits, so 101 is 5.
    Type(4, 1, "b101");
    EXPECT_EQ(Row(0).Data[2], 5);
    Type(12, 1, "100");
    EXPECT_EQ(Row(0).Interval, 100u);
    // A typed interval also restarts the countdown, so the old remaining time does not carry over.
    EXPECT_EQ(Row(0).Countdown, 100u);
    Type(12, 1, "h12");          // not a number: unchanged
    EXPECT_EQ(Row(0).Interval, 100u);

    Type(0, 1, "$7ff");
    EXPECT_EQ(Row(0).Id, 2047u);
    // $1FF is 511 and still fits. One more f would make $1FFF, which is 8191, so that digit and
    // the ones after it are refused.
    Type(0, 1, "$1fffffff");     // standard: every digit that would pass 2047 is refused
    EXPECT_EQ(Row(0).Id, 0x1FFu);
    // With the 29-bit limit the same text is taken whole, since it is exactly the largest
    // identifier allowed.
    Main->actErweiterteID->trigger();
    Type(0, 1, "$1fffffff");
    EXPECT_EQ(Row(0).Id, 0x1FFFFFFFu);

    Main->actDezDaten->trigger();
    DoubleClick(9, 1);
    ASSERT_NE(Editor(), nullptr);
    // The last data byte still holds 9 * 17 = 153 from the loop above, now shown in decimal.
    EXPECT_EQ(Editor()->text(), "153");
}

// An identifier beyond the mode's limit is refused at the keystroke that would pass it, and
// the limit is named where the user types; what the editor shows is what the row holds and
// what goes out.
TEST_F(SendenTest, TypedIdentifiersBeyondTheModeAreRefusedWithTheLimitNamed)
{
    OpenSendList();
    TFakeDevice* device = Connect();
    ASSERT_NE(device, nullptr);
    ClickButton(Senden->HinzufuegenBtn);
    const QString standard = "Im Modus \"Standard ID\" ist ein Identifier höchstens 2047 ($7FF).";
    const struct {
        int GridRow;
        const char* Typed;
        const char* Shown;
    } cases[] = {{1, "2048", "204"}, {2, "9999", "999"}};
    // 204 and 999 are below 2047, while a fourth digit would give 2048 and 9999. The first case is
    // therefore one past the limit, the other far beyond it.
    for (const auto& c : cases) {
        Click(0, c.GridRow);
        // The first key goes to the grid and opens the editor; the remaining keys must go to the
        // editor itself.
        QTest::keyClick(Grid, c.Typed[0]);
        ASSERT_NE(Editor(), nullptr);
        QTest::keyClicks(Editor(), QString(c.Typed + 1));
        EXPECT_EQ(Editor()->text(), c.Shown);
        EXPECT_EQ(Editor()->toolTip(), standard);
        EXPECT_EQ(QToolTip::text(), standard);
        EXPECT_EQ(Row(std::size_t(c.GridRow - 1)).Id, QString(c.Shown).toUInt());
        QTest::keyClick(Editor(), Qt::Key_Return);
        QCoreApplication::sendPostedEvents(Grid->itemDelegate(), QEvent::MetaCall);
        EXPECT_EQ(Editor(), nullptr) << "Return closes the editor";
    }
    // Pasted whole, such a text is refused whole.
    QGuiApplication::clipboard()->setText("9999");
    DoubleClick(0, 1);
    ASSERT_NE(Editor(), nullptr);
    Editor()->selectAll();
    QTest::keyClick(Editor(), Qt::Key_V, Qt::ControlModifier);
    // 204 is $CC. The pasted text replaces the selection as a single change, so it is taken or
    // refused as one; no leading part such as 999 is kept.
    EXPECT_EQ(Editor()->text(), "$0CC");
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_EQ(Row(0).Id, 204u);

    Click(13, 1);
    Click(13, 2);
    ASSERT_EQ(device->Transmitted.size(), 2);
    EXPECT_EQ(device->Transmitted[0].Id, 204u);
    EXPECT_EQ(device->Transmitted[1].Id, 999u);
    EXPECT_EQ(Main->TxCount, 2u);

    Main->actVerbinden->trigger();   // the identifier mode changes only while disconnected
    Main->actErweiterteID->trigger();
    Click(0, 1);
    QTest::keyClick(Grid, '$');
    // $20000000 is 536870912, one more than the limit. Seven of the eight digits fit, and the last
    // zero is refused.
    QTest::keyClicks(Editor(), "20000000");
    EXPECT_EQ(Editor()->text(), "$2000000");
    EXPECT_EQ(Editor()->toolTip(), "Im Modus \"Erweiterte ID\" ist ein Identifier höchstens 536870911 ($1FFFFFFF).");
    EXPECT_EQ(Row(0).Id, 0x2000000u);
    QTest::keyClick(Editor(), Qt::Key_Escape);
}

// Identifiers beyond the mode from a file, or left from the other mode, are shown whole and
// in red, never reach the adapter (so nothing can record them either), are told once per
// row, and stay in the file as they were.
TEST_F(SendenTest, LoadedIdentifiersBeyondTheModeShowWholeAndAreNeverSent)
{
    OpenSendList();
    const QString path = Folder.filePath("gross.csv");
    // 2048 is the first identifier too large for the standard mode, 4294967295 the largest a
    // 32-bit field holds, and 5 is the ordinary row to compare them with.
    WriteFile(path, Header + "2048;1;1;0;0;0;0;0;0;0;0;;0;0\r\n4294967295;1;2;0;0;0;0;0;0;0;0;;0;0\r\n"
                             "5;1;3;0;0;0;0;0;0;0;0;;0;0\r\n");
    Load(path);
    TFakeDevice* device = Connect();
    ASSERT_NE(device, nullptr);
    TProtokollForm* log = OpenLog();
    ASSERT_NE(log, nullptr);

    // An identifier above $7FF is padded to eight digits even in the standard mode, one that fits
    // to three.
    EXPECT_EQ(ShownId(1), "$00000800");
    EXPECT_EQ(ShownId(2), "$FFFFFFFF");
    EXPECT_EQ(ShownId(3), "$005");
    // Looks for one clearly red pixel in the identifier cell. The thresholds leave room for
    // smoothed glyph edges, where the red is mixed with the background.
    const auto red = [&](int gridRow) {
        const QImage image = Grid->viewport()->grab(Grid->CellRect(0, gridRow)).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor pixel = image.pixelColor(x, y); pixel.red() > 160 && pixel.green() < 96 && pixel.blue() < 96)
                    return true;
        return false;
    };
    // Moves the current cell out of the identifier column, so that its marking does not mix with
    // the colours looked for.
    Grid->SetCurrentCell(5, 3);
    EXPECT_TRUE(red(1));
    EXPECT_TRUE(red(2));
    EXPECT_FALSE(red(3));

    for (int round = 0; round < 2; ++round)
        for (int gridRow = 1; gridRow <= 3; ++gridRow)
            Click(13, gridRow);
    // Two rounds over three rows are six clicks, of which just the two on the row with identifier
    // 5 reach the adapter.
    ASSERT_EQ(device->Transmitted.size(), 2);
    EXPECT_EQ(device->Transmitted[0].Id, 5u);
    EXPECT_EQ(Main->TxCount, 2u);
    EXPECT_EQ(Panel(2), "TxMsg: 2");
    const QString standard = "Im Modus \"Standard ID\" ist ein Identifier höchstens 2047 ($7FF).";
    // The first round gives five lines, because both refused rows add their reason. The second
    // gives three: a click is still logged, but the reason is not told again.
    EXPECT_EQ(log->Lines(), QStringList({"Senden Nr.: 0", "Senden Nr.: 0 nicht möglich: Identifier 2048 ($800) zu groß. " + standard,
                                         "Senden Nr.: 1",
                                         "Senden Nr.: 1 nicht möglich: Identifier 4294967295 ($FFFFFFFF) zu groß. " + standard,
                                         "Senden Nr.: 2", "Senden Nr.: 0", "Senden Nr.: 1", "Senden Nr.: 2"}));

    // Such a row may be typed smaller, never larger.
    DoubleClick(0, 2);
    QTest::keyClick(Editor(), Qt::Key_End);
    QTest::keyClick(Editor(), Qt::Key_Backspace);
    // $FFFFFFF is still above the standard limit, yet smaller than what the row held, so the
    // deletion is taken. Typing the f back would make it larger and is refused.
    EXPECT_EQ(Row(1).Id, 0xFFFFFFFu);
    QTest::keyClick(Editor(), 'f');
    EXPECT_EQ(Editor()->text(), "$FFFFFFF");
    QTest::keyClick(Editor(), Qt::Key_Escape);

    // In the extended mode 2048 fits and goes out.
    Main->actVerbinden->trigger();
    Main->actErweiterteID->trigger();
    ASSERT_NE(Connect(), nullptr);
    // The reconnect made a new device, so the pointer is fetched again and its list of frames
    // starts empty.
    device = Backend->LastDevice;
    const qsizetype before = log->Lines().size();
    Click(13, 1);
    Click(13, 2);
    // Each row reports the two refusals it collected in the rounds above, at the first frame that
    // goes out again.
    EXPECT_EQ(log->Lines().mid(before), QStringList({"Senden Nr.: 0", "Senden Nr.: 0 wieder möglich, 2 Nachrichten nicht gesendet",
                                                     "Senden Nr.: 1", "Senden Nr.: 1 wieder möglich, 2 Nachrichten nicht gesendet"}));
    ASSERT_EQ(device->Transmitted.size(), 2);
    EXPECT_EQ(device->Transmitted[0].Id, 2048u);
    EXPECT_EQ(device->Transmitted[1].Id, 0xFFFFFFFu);
    Grid->SetCurrentCell(5, 3);
    // The colour follows the present mode, not the file: 2048 is within the extended limit.
    EXPECT_FALSE(red(1));

    Save(path);
    // The second row carries the value typed above, $FFFFFFF = 268435455. The first is written as
    // it was loaded, although it could not be sent in the standard mode.
    EXPECT_EQ(ReadFile(path), Header + "2048;1;1;0;0;0;0;0;0;0;0;;0;0\r\n268435455;1;2;0;0;0;0;0;0;0;0;;0;0\r\n"
                                       "5;1;3;0;0;0;0;0;0;0;0;;0;0\r\n");
}

// An extended identifier shows whole in each mode and radix, as in the receive lists.
TEST_F(SendenTest, AnExtendedIdentifierShowsWholeInEveryMode)
{
    OpenSendList();
    const QString path = Folder.filePath("erweitert.csv");
    // 419361024 is $18FEF100, an identifier that needs the extended format; 256 fits both modes.
    WriteFile(path, Header + "256;1;1;0;0;0;0;0;0;0;0;;0;0\r\n419361024;1;2;0;0;0;0;0;0;0;0;;0;0\r\n");
    Load(path);
    const struct {
        QAction* Mode;
        QAction* Radix;
        QStringList Shown;
    } cases[] = {
        {Main->actStandardID, Main->actHexID, {"$100", "$18FEF100"}},
        {Main->actErweiterteID, Main->actHexID, {"$00000100", "$18FEF100"}},
        {Main->actStandardID, Main->actDezID, {"256", "419361024"}},
    };
    for (const auto& c : cases) {
        c.Mode->trigger();
        c.Radix->trigger();
        // The mode changes just the padding of the small identifier, $100 or $00000100. The large
        // one is not cut to three digits in the standard mode.
        EXPECT_EQ(QStringList({ShownId(1), ShownId(2)}), c.Shown) << c.Mode->text().toStdString();
        EXPECT_LE(Grid->ColumnWidthFor(c.Shown[1]), Grid->ColWidth(0));
    }
    // Showing a value in another mode or radix must not write it back changed.
    EXPECT_EQ(Row(1).Id, 0x18FEF100u);
}

// These three columns act on a space or a click instead, so neither a typed character nor a double
// click may open an editor over them.
TEST_F(SendenTest, RemAutoAndSendenCellsTakeNoText)
{
    OpenSendList();
    for (int col : {10, 11, 13}) {
        Grid->SetCurrentCell(col, 1);
        QTest::keyClick(Grid, '7');
        DoubleClick(col, 1);
        EXPECT_EQ(Editor(), nullptr) << col;
    }
    EXPECT_EQ(Row(0).Id, 0u);
}

// The low bits of Flags hold the remote mark, and Auto is a bit of its own. Each can be switched
// without disturbing the other.
TEST_F(SendenTest, SpaceAndClickCycleTheRemoteMarkAndSwitchAuto)
{
    OpenSendList();
    std::vector<int> marks;
    for (int i = 0; i < 4; ++i) {
        Space(10, 1);
        marks.push_back(Row(0).Flags);
    }
    // From 0 the marks go 2, 3, 0 and round again. The value 1 is not part of the cycle and comes
    // just from a file.
    EXPECT_EQ(marks, std::vector<int>({2, 3, 0, 2}));
    Click(10, 1);
    EXPECT_EQ(Row(0).Flags, 3);

    Space(11, 1);
    EXPECT_EQ(Row(0).Flags, 3 | SendFlags::Auto);
    Click(11, 1);
    EXPECT_EQ(Row(0).Flags, 3);
    // In a text column the space counts as a typed character and opens the editor; Escape closes
    // it without a change to the marks.
    Space(0, 1);                 // elsewhere a space switches nothing
    ASSERT_NE(Editor(), nullptr);
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_EQ(Row(0).Flags, 3);

    const QString path = Folder.filePath("eins.csv");
    WriteFile(path, Header + "1;;;;;;;;;;;;;1\r\n");
    Load(path);
    ASSERT_EQ(Row(0).Flags, 1);  // shown as R
    // A loaded 1 enters the cycle at 2 and cannot be reached again with the space bar.
    Space(10, 1);
    EXPECT_EQ(Row(0).Flags, 2);
}

// The cell acts like a push button: pressing only sinks it, and the frame goes out when the button
// is released over the same cell.
TEST_F(SendenTest, SendenCellPaintsPressedWhileHeldAndSendsOnReleaseOverIt)
{
    OpenSendList();
    TFakeDevice* device = Connect();
    ASSERT_NE(device, nullptr);
    ClickButton(Senden->HinzufuegenBtn);
    Type(0, 2, "$123");
    Type(1, 2, "2");
    Type(2, 2, "$11");
    Type(3, 2, "$22");
    // The current cell starts elsewhere, so the checks below show that the press itself moves it
    // to the pressed cell.
    Grid->SetCurrentCell(0, 1);

    // The corner pixel lies on the button's edge, which is light while the button is raised and
    // dark while it is pressed.
    const QPoint corner = Grid->CellRect(13, 2).topLeft();
    EXPECT_EQ(PixelAt(corner), Colour(QPalette::Light));
    QTest::mousePress(Grid->viewport(), Qt::LeftButton, {}, CellCentre(13, 2));
    EXPECT_EQ(Senden->PressedRow(), 2);
    EXPECT_EQ(Grid->CurrentCol(), 13);
    EXPECT_EQ(Grid->CurrentRow(), 2);
    EXPECT_EQ(PixelAt(corner), Colour(QPalette::Dark));
    EXPECT_TRUE(device->Transmitted.isEmpty());
    QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, {}, CellCentre(13, 2));
    // 0 means that no button is held; it cannot be mistaken for a send row, because grid row 0 is
    // the header.
    EXPECT_EQ(Senden->PressedRow(), 0);
    EXPECT_EQ(PixelAt(corner), Colour(QPalette::Light));
    ASSERT_EQ(device->Transmitted.size(), 1);
    const TCanMsg& frame = device->Transmitted[0];
    EXPECT_EQ(frame.Id, 0x123u);
    // The low four bits of the flags carry the length, here 2; neither the extended nor the remote
    // bit is set.
    EXPECT_EQ(frame.Flags, 2u);
    EXPECT_EQ(frame.Data[0], 0x11);
    EXPECT_EQ(frame.Data[1], 0x22);
    EXPECT_EQ(Panel(2), "TxMsg: 1");

    for (int col : {12, 0}) {   // released elsewhere: nothing
        QTest::mousePress(Grid->viewport(), Qt::LeftButton, {}, CellCentre(13, 2));
        QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, {}, CellCentre(col, 1));
        EXPECT_EQ(Senden->PressedRow(), 0);
    }
    QTest::mousePress(Grid->viewport(), Qt::LeftButton, {}, CellCentre(13, 1));
    // Released over the button of another row, the press sends neither row.
    QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, {}, CellCentre(13, 2));
    EXPECT_EQ(device->Transmitted.size(), 1);
    EXPECT_EQ(PixelAt(Grid->CellRect(13, 1).topLeft()), Colour(QPalette::Light));

    Click(13, 1);
    ASSERT_EQ(device->Transmitted.size(), 2);
    EXPECT_EQ(device->Transmitted[1].Id, 0u);
}

// Only the left button presses a "Senden" cell; a right press left it painted pressed until
// the next left release.
TEST_F(SendenTest, ARightPressLeavesTheSendenCellUnpressed)
{
    OpenSendList();
    TFakeDevice* device = Connect();
    ASSERT_NE(device, nullptr);
    const QPoint corner = Grid->CellRect(13, 1).topLeft();
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(Grid->viewport(), button, {}, CellCentre(13, 1));
        // The state is checked while the button is still down, because a release might clear a
        // mark that should not have been set.
        EXPECT_EQ(Senden->PressedRow(), 0);
        EXPECT_EQ(PixelAt(corner), Colour(QPalette::Light));
        QTest::mouseRelease(Grid->viewport(), button, {}, CellCentre(13, 1));
        EXPECT_EQ(PixelAt(corner), Colour(QPalette::Light));
    }
    EXPECT_TRUE(device->Transmitted.isEmpty());
    Click(13, 1);
    EXPECT_EQ(device->Transmitted.size(), 1);
    EXPECT_EQ(PixelAt(corner), Colour(QPalette::Light));
}

// Loads one row for each mark value from 0 to 3 and one with a length beyond eight, sends them in
// both identifier modes, and checks the flags and bytes of all ten frames.
TEST_F(SendenTest, FramesTakeTheRemoteMarkAndTheIdentifierModeAndAtMostEightBytes)
{
    OpenSendList();
    const QString path = Folder.filePath("marks.csv");
    WriteFile(path, Header + "1;3;1;2;3;4;5;6;7;8;0;;0;0\r\n"
                             "2;3;1;2;3;4;5;6;7;8;0;;0;1\r\n"
                             "3;3;1;2;3;4;5;6;7;8;0;;0;2\r\n"
                             "4;3;1;2;3;4;5;6;7;8;0;;0;3\r\n"
                             "5;12;1;2;3;4;5;6;7;8;0;;0;0\r\n");
    Load(path);
    QVector<TCanMsg> frames;
    for (QAction* mode : {Main->actErweiterteID, Main->actStandardID}) {
        mode->trigger();              // only while disconnected
        TFakeDevice* device = Connect();
        ASSERT_NE(device, nullptr);
        for (int gridRow = 1; gridRow <= 5; ++gridRow)
            Click(13, gridRow);
        // The frames are copied before the connection closes, as the next round has a device of
        // its own.
        frames += device->Transmitted;
        Main->actVerbinden->trigger();
    }
    // 0x80 marks the extended format, 0x40 a remote frame, and the low digit is the length. Marks
    // 0 and 1 send data and marks 2 and 3 a remote request, so mark 3 in extended mode gives 0x80
    // + 0x40 + 3 = 0xC3. A DLC of 12 is sent as 8.
    const std::vector<uint32_t> flags = {0x83, 0x83, 0xC3, 0xC3, 0x88, 3, 3, 0x43, 0x43, 8};
    ASSERT_EQ(frames.size(), 10);
    for (int i = 0; i < 10; ++i) {
        const TCanMsg& frame = frames[i];
        EXPECT_EQ(frame.Id, uint32_t(i % 5 + 1));
        EXPECT_EQ(frame.Flags, flags[i]) << i;
        const int length = frame.Flags & 0x0F;
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(frame.Data[b], b < length ? b + 1 : 0) << i << " byte " << b;
    }
}

// "TxMsg" counts what the adapter took; without one nothing is sent, and the log says so once.
TEST_F(SendenTest, WithoutAdapterNothingIsCountedAndTheLogSaysWhyOnce)
{
    OpenSendList();
    ClickButton(Senden->HinzufuegenBtn);
    TProtokollForm* log = OpenLog();
    ASSERT_NE(log, nullptr);
    Click(13, 1);
    Click(13, 2);
    Click(13, 1);
    // The reason follows the first refused frame and is not repeated, not even for another row,
    // since it concerns the connection and not the row.
    EXPECT_EQ(log->Lines(), QStringList({"Senden Nr.: 0", "Nicht verbunden: Nachrichten werden nicht gesendet", "Senden Nr.: 1",
                                         "Senden Nr.: 0"}));
    EXPECT_EQ(Main->TxCount, 0u);
    EXPECT_EQ(Panel(2), "TxMsg: 0");

    ASSERT_NE(Connect(), nullptr);
    const qsizetype before = log->Lines().size();
    Click(13, 2);
    // The three refused clicks, over both rows, are summed up once when the first frame gets
    // through.
    EXPECT_EQ(log->Lines().mid(before), QStringList({"Senden Nr.: 1", "Verbunden, 3 Nachrichten nicht gesendet"}));
    EXPECT_EQ(Main->TxCount, 1u);
    EXPECT_EQ(Panel(2), "TxMsg: 1");
}

// In listen-only mode, the default, nothing can leave the adapter: "Senden" leaves "TxMsg"
// as it was and the log says why once.
TEST_F(SendenTest, ListenOnlySendenLeavesTxMsgUnchangedAndLogsOnce)
{
    TProtokollForm* log = ConnectListeningSimulator();
    ASSERT_NE(log, nullptr);
    for (int i = 0; i < 3; ++i)
        Click(13, 1);
    // The simulator is connected, so it is the mode and not a lacking adapter that keeps the count
    // at 0.
    EXPECT_EQ(Main->TxCount, 0u);
    EXPECT_EQ(Panel(2), "TxMsg: 0");
    EXPECT_EQ(log->Lines(), QStringList({"Senden Nr.: 0", "Lauschmodus: Nachrichten werden nicht gesendet", "Senden Nr.: 0",
                                         "Senden Nr.: 0"}));
}

// A refusal in listen-only mode also tells the status bar why nothing went out and where
// to change it: at every click, and once when cyclic frames begin to be refused.
TEST_F(SendenTest, ListenOnlyRefusalsSaySoInTheStatusBar)
{
    TProtokollForm* log = ConnectListeningSimulator();
    ASSERT_NE(log, nullptr);
    QStatusBar* bar = Main->statusBar();
    const QString refused = QString::fromUtf8("Nicht gesendet: Der Lauschmodus ist eingestellt. "
                                              "Umschalten unter Datei › Einstellungen (F12), solange nicht verbunden.");
    DriveClock();
    // The row's interval is still 0, so it is due on every tick.
    Space(11, 1);
    Senden->GeneralChecker->setChecked(true);
    TickUntil(2);
    EXPECT_EQ(bar->currentMessage(), refused);
    bar->clearMessage();
    // The ticks from 3 to 5 are refused as well. The message was cleared just before, so the empty
    // bar proves that it is not set again.
    TickUntil(5);
    EXPECT_EQ(bar->currentMessage(), QString());
    Senden->GeneralChecker->setChecked(false);
    // One more tick is needed after the switch goes off: it is the tick that notices the row has
    // stopped and logs its end.
    TickUntil(6);
    for (int click = 0; click < 2; ++click) {
        Click(13, 1);
        EXPECT_EQ(bar->currentMessage(), refused);
        bar->clearMessage();
    }
    EXPECT_EQ(Main->TxCount, 0u);
    EXPECT_EQ(log->Lines(), QStringList({"Senden Nr.: 0 zyklisch alle 1 ms", "Lauschmodus: Nachrichten werden nicht gesendet",
                                         "Senden Nr.: 0 zyklisch beendet, 0 Nachrichten gesendet", "Senden Nr.: 0",
                                         "Senden Nr.: 0"}));
}

// The list is worked down from three rows to one and below, since the last row is replaced and not
// just taken away.
TEST_F(SendenTest, EntfernenRemovesTheCurrentRowAndNeverLeavesTheListEmpty)
{
    OpenSendList();
    ClickButton(Senden->HinzufuegenBtn);
    ClickButton(Senden->HinzufuegenBtn);
    for (int gridRow = 1; gridRow <= 3; ++gridRow)
        Type(0, gridRow, QString::number(gridRow));
    // The column does not matter; the row of the current cell is the one removed.
    Grid->SetCurrentCell(4, 2);
    ClickButton(Senden->EntfernenBtn);
    EXPECT_EQ(Ids(Senden->Rows()), std::vector<uint32_t>({1, 3}));
    EXPECT_EQ(Grid->RowCount(), 3);

    Grid->SetCurrentCell(0, 1);
    ClickButton(Senden->EntfernenBtn);
    Grid->SetCurrentCell(0, 1);
    ClickButton(Senden->EntfernenBtn);   // the only row: a new zero row takes its place
    EXPECT_EQ(Ids(Senden->Rows()), std::vector<uint32_t>({0}));
    EXPECT_EQ(Grid->RowCount(), 2);

    ClickButton(Senden->ListeLeerenBtn);
    ClickButton(Senden->EntfernenBtn);   // nothing to remove: still a new zero row
    // After clearing, the grid shows a blank row that stands for no send row. Removing there
    // creates a real zero row, so the list holds one row again.
    EXPECT_EQ(Ids(Senden->Rows()), std::vector<uint32_t>({0}));
}

// An emptied list still shows one grid row, which has no send row behind it. Each kind of input
// that works on a real row must pass over it without reaching into the empty list.
TEST_F(SendenTest, BlankRowOfAnEmptiedListTakesNoInputAndSendsNothing)
{
    OpenSendList();
    TFakeDevice* device = Connect();
    ASSERT_NE(device, nullptr);
    ClickButton(Senden->ListeLeerenBtn);
    EXPECT_TRUE(Senden->Rows().empty());
    EXPECT_EQ(Grid->RowCount(), 2);

    Click(13, 1);
    Click(10, 1);
    Space(11, 1);
    Grid->SetCurrentCell(0, 1);
    QTest::keyClick(Grid, '5');
    DoubleClick(0, 1);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(Senden->Rows().empty());
    EXPECT_TRUE(device->Transmitted.isEmpty());
    EXPECT_EQ(Main->TxCount, 0u);
    // No button is painted on the blank row.
    EXPECT_EQ(PixelAt(Grid->CellRect(13, 1).topLeft()), Colour(QPalette::Base));

    ClickButton(Senden->SpeichernBtn);
    EXPECT_EQ(Prompts->Errors, QStringList({"Keine Daten zum Speichern!"}));
    // The check for rows comes before the dialog, so the user is not asked for a name in vain.
    EXPECT_TRUE(Prompts->FileDialogs.isEmpty());
    ClickButton(Senden->HinzufuegenBtn);
    EXPECT_EQ(Senden->Rows().size(), 1u);
    // The new row takes the place of the blank one, so the grid does not grow.
    EXPECT_EQ(Grid->RowCount(), 2);
}

// Builds a row by typing and checks the file byte for byte, then goes through a cancelled dialog
// and a path that cannot be written.
TEST_F(SendenTest, SavesTheExampleRowExactly)
{
    OpenSendList();
    Type(0, 1, "$123");
    Type(1, 1, "2");
    Type(2, 1, "$11");
    Type(3, 1, "$22");
    Type(12, 1, "100");
    Space(10, 1);
    Space(11, 1);
    ASSERT_EQ(Row(0).Flags, 2 | SendFlags::Auto);

    const QString path = Folder.filePath("liste.csv");
    Save(path);
    // Numbers are saved in decimal whatever radix they were typed in: $123 is 291, $11 is 17 and
    // $22 is 34. The last field is 2, the remote mark alone; the Auto bit is not written.
    EXPECT_EQ(ReadFile(path), Header + "291;2;17;34;0;0;0;0;0;0;0;;100;2\r\n");
    ASSERT_EQ(Prompts->FileDialogs.size(), 1);
    const TFileDialogSetup& dialog = Prompts->FileDialogs[0];
    EXPECT_EQ(dialog.Title, "CAN-Sendeliste speichern");
    EXPECT_EQ(dialog.DefaultExt, "csv");
    EXPECT_EQ(dialog.FileName, "");
    EXPECT_EQ(dialog.Filter, Filter);
    EXPECT_EQ(Main->LastSendListFile, path);

    // No name is queued, so the dialog counts as cancelled. It still offers the file used last.
    ClickButton(Senden->SpeichernBtn);    // cancelled: the file stays
    ASSERT_EQ(Prompts->FileDialogs.size(), 2);
    EXPECT_EQ(Prompts->FileDialogs[1].FileName, path);
    EXPECT_EQ(ReadFile(path), Header + "291;2;17;34;0;0;0;0;0;0;0;;100;2\r\n");

    // A plain file stands where the path needs a folder, so writing fails whatever rights the test
    // runs with.
    WriteFile(Folder.filePath("keinOrdner"), "eine Datei, kein Ordner");
    const QString unwritable = Folder.filePath("keinOrdner/liste.csv");
    Save(unwritable);
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_EQ(Prompts->Errors, QStringList({"Datei \"" + unwritable
                                            + "\" kann nicht geschrieben werden.\nDer Ordner ist nicht vorhanden."}));
    // The chosen name is remembered even though nothing could be written to it.
    EXPECT_EQ(Main->LastSendListFile, unwritable);
}

// Saves two rows with unlike values and loads them back over the list. All fields must return
// except Auto, so a loaded list does not start sending by itself.
TEST_F(SendenTest, SavedListLoadsBackWithEveryAutoSwitchOff)
{
    OpenSendList();
    ClickButton(Senden->HinzufuegenBtn);
    Type(0, 1, "$7FF");
    Type(1, 1, "9");
    Type(9, 1, "$AB");
    Type(12, 1, "60000");
    // Two spaces bring the mark to 3, so together with Auto both parts of Flags are in use before
    // saving.
    Space(10, 1);
    Space(10, 1);
    Space(11, 1);
    Type(0, 2, "5");
    Space(11, 2);
    // A copy, not a reference: loading replaces the rows that it is compared with.
    const std::vector<TSendRow> before = Senden->Rows();
    const QString path = Folder.filePath("runde.csv");
    Save(path);
    Load(path);
    ASSERT_EQ(Senden->Rows().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Row(i).Id, before[i].Id);
        EXPECT_EQ(Row(i).Dlc, before[i].Dlc);
        EXPECT_TRUE(std::equal(Row(i).Data, Row(i).Data + 8, before[i].Data));
        EXPECT_EQ(Row(i).Interval, before[i].Interval);
        // The countdown is not a field of the file; a loaded row starts with its full interval.
        EXPECT_EQ(Row(i).Countdown, before[i].Interval);
        EXPECT_EQ(Row(i).Flags, before[i].Flags & ~SendFlags::Auto);
    }
    const TFileDialogSetup& dialog = Prompts->FileDialogs.back();
    EXPECT_EQ(dialog.Title, "CAN-Sendeliste laden");
    EXPECT_EQ(dialog.DefaultExt, "csv");
    EXPECT_EQ(dialog.FileName, path);
    EXPECT_EQ(dialog.Filter, Filter);
}

// Covers short lines, empty fields, a field that is no number, a cancelled dialog and a path
// without a file, and what each leaves in the list.
TEST_F(SendenTest, LoadingFillsRowsByFieldAndStopsAtTheFirstBadField)
{
    OpenSendList();
    const QString good = Folder.filePath("gut.csv");
    WriteFile(good, Header + "5\r\n1;2;;4\r\n");
    Load(good);
    ASSERT_EQ(Senden->Rows().size(), 2u);
    EXPECT_EQ(Row(0).Id, 5u);
    EXPECT_EQ(Row(1).Id, 1u);
    EXPECT_EQ(Row(1).Dlc, 2);
    // The third field is empty and reads as 0, while the 4 behind it still lands in the second
    // data byte: empty fields keep their place.
    EXPECT_EQ(Row(1).Data[0], 0);
    EXPECT_EQ(Row(1).Data[1], 4);
    EXPECT_EQ(Grid->RowCount(), 3);

    const QString bad = Folder.filePath("schlecht.csv");
    WriteFile(bad, Header + "7\r\n8\r\n9;A;1\r\n10\r\n");
    Load(bad);
    EXPECT_EQ(Prompts->Errors, QStringList({"'A' is not a valid integer value"}));
    // The rows before the bad line stay. The line "9;A;1" is dropped whole, although its
    // identifier could be read, and the 10 after it is not reached.
    EXPECT_EQ(Ids(Senden->Rows()), std::vector<uint32_t>({7, 8}));
    EXPECT_EQ(Grid->RowCount(), 3);

    Prompts->FileNames.clear();
    ClickButton(Senden->LadenBtn);          // cancelled: the list stays
    EXPECT_EQ(Ids(Senden->Rows()), std::vector<uint32_t>({7, 8}));

    const QString missing = Folder.filePath("fehlt.csv");
    Load(missing);                          // emptied first, then nothing to read
    EXPECT_TRUE(Senden->Rows().empty());
    EXPECT_EQ(Grid->RowCount(), 2);
    // Still the one message from the bad file: a path without a file empties the list but reports
    // nothing.
    EXPECT_EQ(Prompts->Errors.size(), 1);
    EXPECT_EQ(Main->LastSendListFile, missing);
}

// ---- Cyclic transmission ---------------------------------------------------
// Ticks are handed to AutoSendenTick directly for exact counts; the tick thread's own
// ticks wait in the queue meanwhile and find the master switch off when they come.

// ---- Cyclic transmission ---------------------------------------------------
// The send list goes by the test's clock; the ticks that matter are handed over directly.

TEST_F(SendenTest, MasterSwitchGatesTheTicksAndRowsKeepTheirTimeWhileItIsOff)
{
    OpenSendList();
    ASSERT_NE(Connect(), nullptr);
    DriveClock();
    Type(12, 1, "3");
    Space(11, 1);
    EXPECT_TRUE(TickUntil(10).empty());
    // The row is switched on but the master switch is not, so ten ticks take nothing from its
    // three milliseconds.
    EXPECT_EQ(Row(0).Countdown, 3u);

    QTest::mouseClick(Senden->GeneralChecker, Qt::LeftButton);
    ASSERT_TRUE(Senden->GeneralChecker->isChecked());
    EXPECT_TRUE(TickUntil(12).empty());       // due at 14
    Senden->GeneralChecker->setChecked(false);
    EXPECT_TRUE(TickUntil(40).empty());
    // The tick at 11 started the row, due at 11 + 3 = 14. The tick at 13 found the switch off and
    // kept the remaining 14 - 13 = 1.
    EXPECT_EQ(Row(0).Countdown, 1u);          // switched off at 13
    Senden->GeneralChecker->setChecked(true);
    // The tick at 41 resumes with 1 ms left, so the row goes out at 42 and every 3 ms from there.
    EXPECT_EQ(TickUntil(48), std::vector<int64_t>({42, 45, 48}));
    Senden->GeneralChecker->setChecked(false);
}

// Contrasts a row never given an interval, which is due on the first tick, with one whose interval
// has just been typed and which waits its full time first.
TEST_F(SendenTest, ANewRowGoesOutAtOnceAndATypedIntervalDelaysTheNextByOneInterval)
{
    OpenSendList();
    ASSERT_NE(Connect(), nullptr);
    DriveClock();
    Space(11, 1);
    Senden->GeneralChecker->setChecked(true);
    // Ticked at time 0 before the clock moves, which shows that the row does not wait for a first
    // millisecond to pass.
    Senden->AutoSendenTick();
    EXPECT_EQ(Main->TxCount, 1u);
    EXPECT_EQ(TickUntil(3), std::vector<int64_t>({1, 2, 3}));   // interval 0: every millisecond
    Type(12, 1, "500");
    // Typed at 3, the interval counts from the next tick: 4 + 500 = 504, then 504 + 500 = 1004.
    EXPECT_EQ(TickUntil(1004), std::vector<int64_t>({504, 1004}));
    Senden->GeneralChecker->setChecked(false);
}

// Rows due on the same tick go out in list order; each says once that it runs.
TEST_F(SendenTest, RowsDueTogetherGoOutInListOrder)
{
    OpenSendList();
    TFakeDevice* device = Connect();
    ASSERT_NE(device, nullptr);
    DriveClock();
    for (int gridRow = 1; gridRow <= 4; ++gridRow) {
        if (gridRow > 1)
            ClickButton(Senden->HinzufuegenBtn);
        Type(0, gridRow, QString::number(gridRow));
    }
    // Grid row 3 stays off, so the result also shows that a row in between is passed over without
    // upsetting the order.
    for (int gridRow : {1, 2, 4})
        Space(11, gridRow);
    TProtokollForm* log = OpenLog();
    ASSERT_NE(log, nullptr);
    Senden->GeneralChecker->setChecked(true);
    // One tick at time 0 is enough: the rows have interval 0 and are due together at once.
    Senden->AutoSendenTick();
    Senden->GeneralChecker->setChecked(false);
    std::vector<uint32_t> sent;
    for (const TCanMsg& frame : device->Transmitted)
        sent.push_back(frame.Id);
    EXPECT_EQ(sent, std::vector<uint32_t>({1, 2, 4}));
    // The log counts rows from 0, so grid row 4 appears as number 3. An interval of 0 is told as 1
    // ms, the pace at which such a row is sent.
    EXPECT_EQ(log->Lines(), QStringList({"Senden Nr.: 0 zyklisch alle 1 ms", "Senden Nr.: 1 zyklisch alle 1 ms",
                                         "Senden Nr.: 3 zyklisch alle 1 ms"}));
}

// Cyclic frames would push everything else out of the log's 256 lines: a cyclic row says
// when it starts (and at which interval, again when that is typed anew) and when it stops,
// with how many frames it sent, but nothing per frame. A click still logs its frame.
TEST_F(SendenTest, CyclicRowsLogWhenTheyStartAndStopNotEachFrame)
{
    OpenSendList();
    TFakeDevice* device = Connect();
    ASSERT_NE(device, nullptr);
    DriveClock();
    ClickButton(Senden->HinzufuegenBtn);
    Type(12, 1, "10");
    Space(11, 1);
    Space(11, 2);
    TProtokollForm* log = OpenLog();
    ASSERT_NE(log, nullptr);
    Senden->GeneralChecker->setChecked(true);
    TickUntil(100);      // row 0 at 11, 21, ... 91; row 1 every millisecond
    // Row 0 sends 9 frames from 11 to 91 and row 1 sends 100 from 1 to 100, 109 together.
    ASSERT_EQ(device->Transmitted.size(), 109);
    Click(13, 2);
    Space(11, 1);        // row 0 stops at the next tick
    TickUntil(101);
    Senden->GeneralChecker->setChecked(false);
    TickUntil(102);
    // Row 1 has sent one frame on each tick from 1 to 101. The frame sent by the click has a line
    // of its own and is not in the 101.
    EXPECT_EQ(log->Lines(), QStringList({"Senden Nr.: 0 zyklisch alle 10 ms", "Senden Nr.: 1 zyklisch alle 1 ms",
                                         "Senden Nr.: 1", "Senden Nr.: 0 zyklisch beendet, 9 Nachrichten gesendet",
                                         "Senden Nr.: 1 zyklisch beendet, 101 Nachrichten gesendet"}));

    // A new interval is told as the row goes on with it; rows that go away stop.
    const qsizetype before = device->Transmitted.size();
    Senden->GeneralChecker->setChecked(true);
    TickUntil(110);
    Type(12, 2, "5");
    TickUntil(130);
    // Clearing the list logs the end of the running row at once; no further tick is needed.
    ClickButton(Senden->ListeLeerenBtn);
    // Row 1 alone is switched on in this part, so the frames the device took since `before` are
    // exactly the ones its closing line must count.
    EXPECT_EQ(log->Lines().mid(5), QStringList({"Senden Nr.: 1 zyklisch alle 1 ms", "Senden Nr.: 1 zyklisch alle 5 ms",
                                                QStringLiteral("Senden Nr.: 1 zyklisch beendet, %1 Nachrichten gesendet")
                                                    .arg(device->Transmitted.size() - before)}));
    Senden->GeneralChecker->setChecked(false);
}

// Uses the real tick thread, so that closing happens while ticks are under way. Nothing may go out
// once the window is gone.
TEST_F(SendenTest, ClosingTheWindowStopsCyclicTransmission)
{
    OpenSendList();
    TFakeDevice* device = Connect();
    ASSERT_NE(device, nullptr);
    Space(11, 1);
    Senden->GeneralChecker->setChecked(true);
    // Real ticks from the thread this time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return device->Transmitted.size() >= 20; }, 10000));

    // Turns null when the window is deleted, which makes the deletion testable. Senden and Grid
    // are plain pointers and must not be used after it.
    QPointer<TSendenForm> window = Senden;
    window->SubWindow()->close();
    QCoreApplication::processEvents();
    // Closing merely schedules the deletion, so the deferred deletes are delivered here
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window.isNull());   // its tick thread has ended with it
    const uint64_t sent = Main->TxCount;
    EXPECT_EQ(uint64_t(device->Transmitted.size()), sent);
    // Gives a tick that was still queued the chance to arrive before the count is compared again.
    QCoreApplication::processEvents();
    EXPECT_EQ(Main->TxCount, sent);
    for (const QAction* item : Main->FensterMnu->actions())
        EXPECT_NE(item->text(), "Senden");
}

namespace {

// Handles ticks as a send window does, or leaves them untaken.
class TTickCounter : public QObject {
public:
    // Null while there is no thread to answer; a tick that arrives then is counted but not taken.
    TTimerThread* Thread = nullptr;
    bool Taking = true;
    int Ticks = 0;

protected:
    // Runs in the test's own thread while events are handled. Plain members are therefore enough,
    // although the ticks are posted from another thread.
    void customEvent(QEvent* event) override
    {
        if (event->type() != WM_TIMERTICK)
            return;
        // Counted before the question whether it is taken, so the tests see untaken ticks too.
        ++Ticks;
        if (Thread && Taking)
            Thread->TakeTick();
    }
};

// Reads the names the Linux kernel holds for this process's threads. They are cut at 15
// characters, which "TimerThread" stays below, and end in a newline, which is trimmed.
QStringList ThreadNames()
{
    QStringList names;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        names << QString::fromLatin1(ReadFile("/proc/self/task/" + task + "/comm")).trimmed();
    return names;
}

} // namespace

// Follows the thread from its start in the constructor to its end in the destructor. The inner
// block sets the moment of destruction, while the counter outlives it to receive what was still
// queued.
TEST(TimerThreadTest, PostsTicksUnderItsNameUntilDestroyed)
{
    TTickCounter counter;
    {
        TTimerThread thread(&counter);
        counter.Thread = &thread;
        EXPECT_TRUE(thread.isRunning());
        ASSERT_TRUE(QTest::qWaitFor([&] { return counter.Ticks >= 20; }, 10000));
        EXPECT_EQ(thread.objectName(), "TimerThread");
        EXPECT_TRUE(ThreadNames().contains("TimerThread"));
        // Cleared before the block ends, as a tick still queued would otherwise call TakeTick on a
        // thread that has been destroyed.
        counter.Thread = nullptr;
    }
    // Delivers what was posted before the thread ended, so the number noted next is final and a
    // later rise would mean a tick from a dead thread.
    QCoreApplication::sendPostedEvents(&counter, WM_TIMERTICK);
    const int ticks = counter.Ticks;
    // The system lets the thread go a moment after it has told it ends.
    EXPECT_TRUE(QTest::qWaitFor([] { return !ThreadNames().contains("TimerThread"); }, 10000));
    EXPECT_EQ(counter.Ticks, ticks);
}

// A window that has not handled its tick gets no further one, however long the thread runs:
// a busy window finds one late tick, not a pile of them.
TEST(TimerThreadTest, NoTickFollowsUntilTheLastOneIsTaken)
{
    TTickCounter window;
    window.Taking = false;
    TTimerThread thread(&window);
    window.Thread = &thread;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Ticks == 1; }, 10000));
    const uint64_t passes = thread.Passes();
    // Twenty more passes show that the thread kept running and chose not to post; a stalled thread
    // would leave the count at 1 as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread.Passes() >= passes + 20; }, 10000));
    // Empties the queue first, so that a second tick lying there unhandled would be counted.
    QCoreApplication::sendPostedEvents(&window, WM_TIMERTICK);
    EXPECT_EQ(window.Ticks, 1);
    // Taking the tick by hand allows exactly one more: the window still takes none itself, so the
    // count stops at 2.
    thread.TakeTick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Ticks == 2; }, 10000));
    window.Thread = nullptr;
}

// Calls the send method directly, by row index from 0, and fills the buffer for five calls in the
// middle of a run.
TEST_F(SendenTest, AFullTransmitBufferIsLoggedOnceAndOnlyTakenFramesAreCounted)
{
    OpenSendList();
    TFakeDevice* device = Connect();
    ASSERT_NE(device, nullptr);
    TProtokollForm* log = OpenLog();
    ASSERT_NE(log, nullptr);
    Senden->NachrichtSenden(0);
    device->BufferFull = true;
    for (int i = 0; i < 5; ++i)
        Senden->NachrichtSenden(0);
    // Counts the refusals since the last frame that went out; the first frame taken sets it back
    // to 0.
    EXPECT_EQ(Senden->Refused(), 5u);
    device->BufferFull = false;
    Senden->NachrichtSenden(0);
    EXPECT_EQ(Senden->Refused(), 0u);
    EXPECT_EQ(device->Transmitted.size(), 2);
    EXPECT_EQ(Main->TxCount, 2u);
    // All seven attempts are logged, while the full buffer is told at the first refusal and its
    // end once, with the five frames lost in between.
    EXPECT_EQ(log->Lines(), QStringList({"Senden Nr.: 0", "Senden Nr.: 0", "Sendepuffer voll: Nachrichten werden verworfen",
                                         "Senden Nr.: 0", "Senden Nr.: 0", "Senden Nr.: 0", "Senden Nr.: 0",
                                         "Senden Nr.: 0", "Sendepuffer wieder frei, 5 Nachrichten verworfen"}));
}

// A field of 1048576 letters must not end up whole in the error dialog. The row before it stays,
// as with other bad fields.
TEST_F(SendenTest, AMegabyteBadFieldGivesAShortMessage)
{
    OpenSendList();
    const QString path = Folder.filePath("gross.csv");
    WriteFile(path, Header + "1;2\r\n3;" + QByteArray(1 << 20, 'q') + "\r\n");
    Load(path);
    EXPECT_EQ(Senden->Rows().size(), 1u);
    ASSERT_EQ(Prompts->Errors.size(), 1);
    // The quoted field is cut to its first 40 characters, and the ellipsis shows that there was
    // more.
    EXPECT_EQ(Prompts->Errors[0], "'" + QString(40, QLatin1Char('q')) + "…' is not a valid integer value");
}
