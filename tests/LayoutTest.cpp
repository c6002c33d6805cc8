/*
 * Opens child windows in a real main form, closes it, starts it again and compares what the
 * settings file brought back. Closing the main form writes the file and CreateMainForm reads it,
 * so tests that check saving must close before Restart(). Other tests prepare the file by hand
 * through WriteSettings(), to cover damaged, oversized or hand-edited input. Windows() reduces the
 * open windows to class and bounds, front to back, so whole layouts compare at once.
 */
#include "app/SettingsStore.h"
#include "core/SettingsFile.h"
#include "dialogs/Protokoll.h"
#include "instruments/AnalogInstrument.h"
#include "instruments/Oszillogramm.h"
#include "lists/Empfang.h"
#include "lists/SendListFile.h"
#include "lists/Senden.h"
#include "tests/MainFormFixture.h"
#include "ui/ChildForm.h"

#include <QCheckBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <numeric>

namespace {

struct TWindowLook {
    QString Class;
    QRect Bounds;
    bool operator==(const TWindowLook&) const = default;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of TWindowLook;
// failed comparisons then show class and bounds.
void PrintTo(const TWindowLook& look, std::ostream* out)
{
    *out << look.Class.toStdString() << " " << look.Bounds.x() << "," << look.Bounds.y() << " " << look.Bounds.width()
         << "x" << look.Bounds.height();
}

class LayoutTest : public MainFormFixture {
protected:
    void WriteSettings(const QByteArray& text)
    {
        QFile file(SettingsPath());
        // WriteOnly replaces the old content. The ASSERT leaves just this method, not the calling
        // test, and requires it to return void.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    bool Registered(const char* className) const { return Main->Registry().Find(className) != nullptr; }

    // Child windows front to back.
    QList<TWindowLook> Windows() const
    {
        QList<TWindowLook> looks;
        // Takes the geometry of the surrounding sub-window, frame included, since that is what the
        // tests place and what the layout restores.
        for (TChildForm* window : Main->ChildWindows())
            looks.append({window->metaObject()->className(), window->SubWindow()->geometry()});
        return looks;
    }

    // value(0) gives a null pointer when no window is open, where indexing would be out of range.
    TChildForm* Front() const { return Main->ChildWindows().value(0); }

    void Restart()
    {
        // The old form is destroyed and its pending events are handled before the new one exists,
        // so the two do not overlap. Nothing is saved here on the caller's behalf.
        Main.reset();
        QCoreApplication::processEvents();
        CreateMainForm();
    }
};

TEST_F(LayoutTest, WindowsSettingsAndBoundsSurviveARestart)
{
    CreateMainForm();
    if (!Registered("TSendenForm") || !Registered("TEmpfangForm"))
        GTEST_SKIP() << "send and receive lists are not registered yet";

    // A newly opened window comes to the front, which is why Front() right after each trigger
    // returns the window just created.
    Main->actSendeFenster->trigger();
    TChildForm* sendList = Front();
    Main->actProtokoll->trigger();
    TChildForm* log = Front();
    Main->actEmpfangsFenster->trigger();
    TChildForm* firstReceiveList = Front();
    Main->actEmpfangsFenster->trigger();
    TChildForm* secondReceiveList = Front();
    sendList->SubWindow()->setGeometry(0, 0, 600, 170);
    log->SubWindow()->setGeometry(20, 30, 433, 300);
    firstReceiveList->SubWindow()->setGeometry(40, 60, 651, 193);
    secondReceiveList->SubWindow()->setGeometry(60, 90, 500, 200);
    // FormShow brings a window to the front. The stack becomes log, first receive list, second
    // receive list, send list, which differs from the order of opening and so proves that stacking
    // is saved.
    firstReceiveList->FormShow();
    log->FormShow();
    Main->move(30, 40);
    Main->resize(760, 600);
    Main->Settings().DongleSerienNr = "SNR7";
    // The values differ from what a start without them gives, such as 3 for BaudIdx, 0 for
    // RxRefresh and true for ListenOnly; a setting that was lost would otherwise go unnoticed.
    Main->Settings().BaudIdx = 6;
    Main->Settings().ListenOnly = false;
    Main->Settings().RxRefresh = 100;
    Main->Settings().RxASCIIAnzeige = true;
    Main->Settings().VirtuelleBusse = true;
    const QList<TWindowLook> before = Windows();
    ASSERT_EQ(before.size(), 4);
    EXPECT_EQ(before[0].Class, "TProtokollForm");
    EXPECT_EQ(before[1].Bounds, QRect(40, 60, 651, 193));

    ASSERT_TRUE(Main->close());
    EXPECT_TRUE(Prompts->Errors.isEmpty());
    const QStringList sections = TSettingsFile(SettingsPath()).ReadSections();
    // One section for each window, numbered from 0 without gaps.
    EXPECT_EQ(sections.filter("MDIFormular"), QStringList({"MDIFormular0", "MDIFormular1", "MDIFormular2", "MDIFormular3"}));

    Restart();
    EXPECT_EQ(Windows(), before);
    // The pointer to the log window must be set again for the restored window, not just the window
    // opened.
    EXPECT_EQ(Main->LogWindow, Front());
    EXPECT_EQ(Main->pos(), QPoint(30, 40));
    EXPECT_EQ(Main->size(), QSize(760, 600));
    EXPECT_FALSE(Main->Settings().Lizenz);
    EXPECT_EQ(Main->Settings().DongleSerienNr, "SNR7");
    EXPECT_EQ(Main->Settings().BaudIdx, 6);
    EXPECT_FALSE(Main->Settings().ListenOnly);
    EXPECT_EQ(Main->Settings().RxRefresh, 100);
    EXPECT_TRUE(Main->Settings().RxASCIIAnzeige);
    EXPECT_TRUE(Main->Settings().VirtuelleBusse);
    // The restored setting must also have reached the backend, not just the settings object.
    EXPECT_TRUE(Backend->VirtualBuses);
}

// "Datei › Beenden" and a start bring the layout back whole: each receive list's view, each
// instrument's "Aktiv", the send list's rows with their "Auto" switches and the windows'
// stacking, with the send list in front; "General Auto Aktiv" comes back off, so nothing
// goes out by itself.
TEST_F(LayoutTest, ViewsAktivSendRowsAndStackingSurviveARestart)
{
    CreateMainForm();
    // Large enough for every position below; windows that reach beyond the MDI area would be moved
    // or shrunk, and the comparison of places would fail.
    Main->resize(1000, 800);
    // Instruments keep the size of what they show.
    const auto open = [this](const char* className, QPoint at, QSize size = {}) {
        TChildForm* window = Main->OpenChildWindow(className);
        window->SubWindow()->move(at);
        // A default QSize is invalid, so windows opened without a size keep their own.
        if (size.isValid())
            window->SubWindow()->resize(size);
        return window;
    };
    auto* trace = qobject_cast<TEmpfangForm*>(open("TEmpfangForm", {0, 0}, {651, 250}));
    open("TEmpfangForm", {30, 30}, {651, 250});
    auto* plot = qobject_cast<TOszillogrammForm*>(open("TOszillogrammForm", {60, 60}));
    auto* gauge = qobject_cast<TAnalogInstrumentForm*>(open("TAnalogInstrumentForm", {90, 90}));
    open("TAnalogInstrumentForm", {120, 120});
    auto* send = qobject_cast<TSendenForm*>(open("TSendenForm", {40, 200}, {620, 220}));
    // qobject_cast gives null for a window of another class, so this guards every access below.
    ASSERT_TRUE(trace && plot && gauge && send);
    // Just the first of the two receive lists is switched, so a view shared between them or lost
    // would show up after the restart.
    trace->ProtokollRadio->click();
    plot->AktivChecker->setChecked(true);
    // Triggering switches this gauge off, while the second one stays active; the two must come
    // back different.
    gauge->AktivBtn->trigger();
    // Rows are added before references into Rows() are taken, since growing a container can move
    // its elements. After this one click there are two rows.
    send->HinzufuegenBtnClick();
    TSendRow& row = send->Rows()[0];
    // Saved in decimal: 0x555 becomes 1365, 0x11 becomes 17 and 0x22 becomes 34. Interval 100 and
    // the Auto flag, 4, end the line "1365;2;17;34;0;0;0;0;0;0;0;;100;4".
    row.Id = 0x555;
    row.Dlc = 2;
    row.Data[0] = 0x11;
    row.Data[1] = 0x22;
    row.Flags = SendFlags::Auto;
    row.Interval = row.Countdown = 100;
    TSendRow& second = send->Rows()[1];   // remote mark A, no Auto
    second.Id = 0x7FF;
    second.Dlc = 8;
    std::iota(std::begin(second.Data), std::end(second.Data), uint8_t(1));
    second.Flags = 3;
    second.Interval = second.Countdown = 60000;
    // Switched on before closing, so that finding it off after the restart means it was reset and
    // not merely left alone.
    send->GeneralChecker->setChecked(true);
    // Opening left the send list in front, then the gauges at 120,120 and 90,90. Raising the gauge
    // at 90,90 and then the send list swaps the two gauges, so the stack no longer follows the
    // order of opening.
    gauge->FormShow();
    send->FormShow();
    // Front to back, by class and place.
    const auto stacking = [this] {
        QStringList windows;
        for (const TWindowLook& look : Windows())
            windows << QStringLiteral("%1 %2,%3").arg(look.Class).arg(look.Bounds.x()).arg(look.Bounds.y());
        return windows;
    };
    const QStringList before = stacking();
    ASSERT_EQ(before, QStringList({"TSendenForm 40,200", "TAnalogInstrumentForm 90,90", "TAnalogInstrumentForm 120,120",
                                   "TOszillogrammForm 60,60", "TEmpfangForm 30,30", "TEmpfangForm 0,0"}));

    ASSERT_TRUE(Main->close());
    const TSettingsFile file(SettingsPath());
    // The send list is in front and therefore has section 0; mid(5) skips the five entries that
    // stand before its rows.
    EXPECT_EQ(file.ReadSectionValues("MDIFormular0").mid(5),
              QStringList({"Zeile1=1365;2;17;34;0;0;0;0;0;0;0;;100;4", "Zeile2=2047;8;1;2;3;4;5;6;7;8;0;;60000;3"}));
    // Section 1 is the second window in the stack, the gauge that was switched off.
    EXPECT_EQ(file.ReadSectionValues("MDIFormular1").filter("Aktiv="), QStringList({"Aktiv=0"}));
    Restart();

    EXPECT_EQ(stacking(), before);
    const QList<TChildForm*> windows = Main->ChildWindows();
    auto* restoredSend = qobject_cast<TSendenForm*>(windows.value(0));
    ASSERT_NE(restoredSend, nullptr);
    EXPECT_FALSE(restoredSend->GeneralChecker->isChecked());
    ASSERT_EQ(restoredSend->Rows().size(), 2u);
    const TSendRow& first = restoredSend->Rows()[0];
    EXPECT_EQ(SendRowLine(first, true), "1365;2;17;34;0;0;0;0;0;0;0;;100;4");
    EXPECT_EQ(first.Countdown, 100u);
    EXPECT_EQ(SendRowLine(restoredSend->Rows()[1], true), "2047;8;1;2;3;4;5;6;7;8;0;;60000;3");
    TManualClock clock;
    restoredSend->SetClock(clock);
    // Prepares an open device that may send. Without one, the empty Transmitted list below would
    // prove nothing.
    Main->Settings().ListenOnly = false;
    Press(QKeySequence(Qt::Key_F2));
    ASSERT_NE(Backend->LastDevice, nullptr);
    // Sets the time first and then calls the handler directly, so the result does not depend on a
    // real timer.
    const auto tick = [&](int ms) {
        clock.SetMs(ms);
        restoredSend->AutoSendenTick();
    };
    // Covers ten intervals of the first row; nothing may go out while the general switch is off.
    for (int ms : {0, 100, 200, 1000})
        tick(ms);
    EXPECT_TRUE(Backend->LastDevice->Transmitted.isEmpty());
    restoredSend->GeneralChecker->setChecked(true);   // the row's own switch is on
    // The tick at 1000 sends nothing for the time gone by, and the one at 1100 ends one interval
    // of 100 ms. That makes exactly one message, as the second row has no Auto flag.
    tick(1000);
    tick(1100);
    EXPECT_EQ(Backend->LastDevice->Transmitted.size(), 1);

    const auto* restoredGauge = qobject_cast<TAnalogInstrumentForm*>(windows.value(1));
    ASSERT_NE(restoredGauge, nullptr);
    // The state and the button are checked apart, because restoring one does not prove that the
    // other follows.
    EXPECT_FALSE(restoredGauge->Core.Active);
    EXPECT_FALSE(restoredGauge->AktivBtn->isChecked());
    EXPECT_TRUE(qobject_cast<TAnalogInstrumentForm*>(windows.value(2))->Core.Active);
    auto* restoredPlot = qobject_cast<TOszillogrammForm*>(windows.value(3));
    ASSERT_NE(restoredPlot, nullptr);
    EXPECT_TRUE(restoredPlot->Core.Active);
    EXPECT_TRUE(restoredPlot->AktivChecker->isChecked());
    EXPECT_EQ(qobject_cast<TEmpfangForm*>(windows.value(4))->Ansicht(), TAnsicht::IdListe);
    EXPECT_EQ(qobject_cast<TEmpfangForm*>(windows.value(5))->Ansicht(), TAnsicht::Protokoll);
}

TEST_F(LayoutTest, MinimisedAndMaximisedWindowsKeepTheirNormalBoundsOverARestart)
{
    CreateMainForm();
    if (!Registered("TSendenForm") || !Registered("TEmpfangForm"))
        GTEST_SKIP() << "send and receive lists are not registered yet";
    Main->resize(1000, 800);
    Main->actSendeFenster->trigger();
    TChildForm* sendList = Front();
    Main->actEmpfangsFenster->trigger();
    TChildForm* receiveList = Front();
    sendList->SubWindow()->setGeometry(10, 20, 640, 210);
    receiveList->SubWindow()->setGeometry(30, 240, 660, 250);
    sendList->SubWindow()->showMinimized();
    receiveList->SubWindow()->showMaximized();
    QCoreApplication::processEvents();
    // Makes sure that minimising really changed the geometry; otherwise the check of
    // NormalBounds() would hold even if it returned the current bounds.
    ASSERT_NE(sendList->SubWindow()->geometry(), QRect(10, 20, 640, 210));
    EXPECT_EQ(sendList->NormalBounds(), QRect(10, 20, 640, 210));
    EXPECT_EQ(receiveList->NormalBounds(), QRect(30, 240, 660, 250));

    ASSERT_TRUE(Main->close());
    Restart();
    // Restored in their normal state, at their normal bounds.
    const QList<TWindowLook> after = Windows();
    // Looks for the windows anywhere in the list, so the test does not depend on how minimising
    // and maximising change the stacking.
    EXPECT_TRUE(after.contains(TWindowLook{"TSendenForm", QRect(10, 20, 640, 210)}));
    EXPECT_TRUE(after.contains(TWindowLook{"TEmpfangForm", QRect(30, 240, 660, 250)}));
    for (TChildForm* window : Main->ChildWindows())
        EXPECT_FALSE(window->SubWindow()->isMinimized() || window->SubWindow()->isMaximized());
}

// Every window opens, and comes back, wholly inside the MDI area: at the first start in the
// smallest main window, and from a layout of a larger window (or of a smaller scale), where
// windows too large for the area are made smaller, down to their minimum size.
TEST_F(LayoutTest, WindowsOpenAndAreRestoredWhollyInsideTheMdiArea)
{
    const auto inside = [this](const char* where) {
        // Pending layout and resize events must be handled first, or the geometry could be
        // measured too early.
        QCoreApplication::processEvents();
        // Sub-windows are placed in the coordinates of the viewport, so that is the area they must
        // fit into, starting at 0,0.
        const QRect area(QPoint(0, 0), Main->MdiArea()->viewport()->size());
        for (TChildForm* window : Main->ChildWindows()) {
            const QMdiSubWindow* frame = window->SubWindow();
            EXPECT_TRUE(area.contains(frame->geometry())) << where << ": " << window->metaObject()->className() << " "
                                                          << frame->x() << "," << frame->y() << " " << frame->width()
                                                          << "x" << frame->height() << " in " << area.width() << "x"
                                                          << area.height();
            // Fitting a window in must not push it below its minimum size.
            EXPECT_GE(frame->width(), frame->minimumWidth());
            EXPECT_GE(frame->height(), frame->minimumHeight());
        }
    };
    CreateMainForm();
    // Ensures that the windows open in the tightest area the main form allows.
    ASSERT_EQ(Main->size(), Main->minimumSize());
    for (QAction* open : {Main->actEmpfangsFenster, Main->actOszillogrammFenster, Main->actSendeFenster, Main->actProtokoll,
                          Main->actEmpfangsFenster, Main->actAnalogInstrumentFenster, Main->actBitIndikatorFenster,
                          Main->actWertAnzeigeFenster}) {
        open->trigger();
        // The temporary byte array lives until the call has returned, so the pointer stays valid
        // for the messages.
        inside(open->text().toUtf8().constData());
    }

    // Each window breaks the area in its own way: the first lies far to the right and low, the
    // second starts at x=-50 and is very large, the third starts at y=-20.
    WriteSettings("[Allgemein]\nLizenz=0\n[AppliFenster]\nBreite=1600\nHoehe=1200\n"
                  "[MDIFormular0]\nTyp=TSendenForm\nXPos=900\nYPos=700\nBreite=640\nHoehe=200\n"
                  "[MDIFormular1]\nTyp=TEmpfangForm\nXPos=-50\nYPos=300\nBreite=1500\nHoehe=1000\n"
                  "[MDIFormular2]\nTyp=TProtokollForm\nXPos=700\nYPos=-20\nBreite=433\nHoehe=300\n");
    // Destroyed without close(), which would write the open windows over the file just prepared.
    Main.reset();
    QCoreApplication::processEvents();
    CreateMainForm();
    ASSERT_EQ(Main->ChildWindows().size(), 3);
    inside("restored");
    // Those that fit keep their size.
    EXPECT_EQ(Main->ChildWindows()[0]->SubWindow()->size(), QSize(640, 200));
    EXPECT_EQ(Main->ChildWindows()[2]->SubWindow()->size(), QSize(433, 300));
}

// The hand-edited file: sections in any letter case, unknown and empty classes, two
// send lists, a section without bounds; saving leaves MDIFormular0 to n-1 only.
TEST_F(LayoutTest, HandEditedSectionsAreRestoredAsTheTopmostSaysAndRenumberedOnSaving)
{
    // Of six window sections three remain: the unknown and the empty class are skipped, and of the
    // two send lists the first in the file wins. "0x5" is read as 5, and the log window without
    // bounds opens at 0,0 in its designed size.
    WriteSettings("[Allgemein]\nLizenz=0\n[CAN]\nBaudIdx=0x5\n"
                  "[MDIFormular0]\nTyp=TSendenForm\nXPos=10\nYPos=20\nBreite=600\nHoehe=200\n"
                  "[MDIFormular1]\nTyp=TUnbekanntForm\nXPos=1\n"
                  "[MDIFormular2]\nTyp=\n"
                  "[mdiformular7]\nTyp=tempfangform\nXPos=5\nYPos=6\nBreite=500\nHoehe=170\n"
                  "[MDIFormular9]\nTyp=TSendenForm\nXPos=99\nYPos=99\nBreite=580\nHoehe=300\n"
                  "[MDIFORMULAR10]\nTyp=TProtokollForm\n");
    CreateMainForm();
    if (!Registered("TSendenForm") || !Registered("TEmpfangForm"))
        GTEST_SKIP() << "send and receive lists are not registered yet";

    EXPECT_EQ(Main->Settings().BaudIdx, 5);
    EXPECT_TRUE(Main->Settings().ListenOnly);
    ASSERT_EQ(Main->LogWindow, Main->ChildWindows().value(2));
    const QList<TWindowLook> expected = {{"TSendenForm", QRect(10, 20, 600, 200)},
                                         {"TEmpfangForm", QRect(5, 6, 500, 170)},
                                         {"TProtokollForm", QRect(QPoint(0, 0), Main->LogWindow->DesignedSize())}};
    EXPECT_EQ(Windows(), expected);
    // Skipped sections raise no error prompt.
    EXPECT_TRUE(Prompts->Errors.isEmpty());

    ASSERT_TRUE(Main->close());
    const TSettingsFile file(SettingsPath());
    // The sections 0, 7 and 10 are renumbered to 0, 1 and 2, and the old numbers must be gone, or
    // they would open again at the next start.
    EXPECT_EQ(file.ReadSections(), QStringList({"Allgemein", "CAN", "AppliFenster", "MDIFormular0", "MDIFormular1", "MDIFormular2"}));
    // The class is saved in its proper spelling, not as "tempfangform" from the file.
    EXPECT_EQ(file.ReadString("MDIFormular1", "Typ", QString()), "TEmpfangForm");
    EXPECT_EQ(file.ReadString("MDIFormular2", "Typ", QString()), "TProtokollForm");
}

// Thousands of sections kept the program from starting for minutes: the first ones in the
// file open, the log window counts the rest.
TEST_F(LayoutTest, AtMostMaxChildWindowsOpenTheFirstInTheFile)
{
    QByteArray text = "[Allgemein]\nLizenz=0\n[MDIFormular0]\nTyp=TProtokollForm\nXPos=7\nYPos=8\n";
    // Counts the log window's section 0 too, so exactly 30 sections exceed the limit, the number
    // expected in the log.
    const int sections = int(MaxChildWindows) + 30;
    for (int n = 1; n < sections; ++n)
        text += "[MDIFormular" + QByteArray::number(n) + "]\nTyp=TWertAnzeigeForm\nName=W" + QByteArray::number(n)
                + "\nXPos=" + QByteArray::number(n) + "\nYPos=" + QByteArray::number(n) + "\n";
    // Placed behind all window sections to show that the settings after the skipped ones are still
    // read.
    text += "[CAN]\nBaudIdx=5\n";
    WriteSettings(text);
    CreateMainForm();
    if (!Registered("TWertAnzeigeForm"))
        GTEST_SKIP() << "the value display is not registered yet";

    const QList<TChildForm*> windows = Main->ChildWindows();
    ASSERT_EQ(windows.size(), MaxChildWindows);
    EXPECT_EQ(Main->LogWindow, windows[0]);
    EXPECT_EQ(windows[0]->SubWindow()->pos(), QPoint(7, 8));
    EXPECT_EQ(windows[1]->windowTitle(), "W1");
    EXPECT_EQ(windows[1]->SubWindow()->pos(), QPoint(1, 1));
    // The log window takes one of the places, so the last title is W255 for a limit of 256.
    EXPECT_EQ(windows.last()->windowTitle(), QStringLiteral("W%1").arg(MaxChildWindows - 1));
    EXPECT_EQ(Main->Settings().BaudIdx, 5);
    EXPECT_EQ(qobject_cast<TProtokollForm*>(Main->LogWindow.data())->Lines(),
              QStringList({"Die Einstellungsdatei nennt mehr als 256 Fenster; 30 weitere Abschnitte \"MDIFormular\" wurden übersprungen."}));
}

// A settings file cut inside its last character is still the UTF-8 file it was: read as
// Windows-1252 and saved, every umlaut and the adapter's serial number would change for good.
TEST_F(LayoutTest, ASettingsFileCutInItsLastCharacterKeepsItsUmlauts)
{
    // The literal is split before "d" because a hex escape would take that letter as a further
    // digit. The file ends with \xE2\x82, the first two bytes of a character of three.
    WriteSettings("[Allgemein]\nLizenz=0\nDongleSerienNr=S\xC3\xBC" "d\n[MDIFormular0]\nTyp=TProtokollForm\n"
                  "[MDIFormular1]\nTyp=TWertAnzeigeForm\nName=\xC3\x96ldruck \xE2\x82");
    CreateMainForm();
    EXPECT_EQ(Main->Settings().DongleSerienNr, QStringLiteral("Süd"));
    ASSERT_NE(Main->LogWindow, nullptr);
    EXPECT_EQ(qobject_cast<TProtokollForm*>(Main->LogWindow.data())->Lines(),
              QStringList({"Die Datei \"" + SettingsPath() + "\" endet mitten in einem Zeichen; das unvollständige Zeichen wurde weggelassen."}));
    if (Registered("TWertAnzeigeForm")) {
        EXPECT_EQ(Main->ChildWindows().value(1)->windowTitle(), QStringLiteral("Öldruck"));
    }

    ASSERT_TRUE(Main->close());
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_TRUE(saved.contains("DongleSerienNr=S\xC3\xBC" "d\n"));
    // Read as Windows-1252, the ü in bytes C3 BC would become two characters, and saving the first
    // as UTF-8 would give C3 83.
    EXPECT_FALSE(saved.contains("\xC3\x83"));   // no "Ã": nothing was read as Windows-1252
}

TEST_F(LayoutTest, ABrokenSettingsFileStillStartsWithTheDefaults)
{
    // The zero byte is added by itself, since a string literal converted to QByteArray ends at its
    // first zero byte.
    const QByteArray bytes = QByteArray(1, '\0') + "\xff\xfe[Allgemein\nLizenz=0\n"
        "[Allgemein]\nLizenz=0\nRxRefresh=abc\n[CAN]\nBaudIdx=99999999999\n[AppliFenster]\nBreite=$\nHoehe=-3\n"
             "[MDIFormular0]\nTyp=TProtokollForm\nXPos=abc\nBreite=0x\n[MDIFormular1\nTyp=TSendenForm\n";
    WriteSettings(bytes);
    CreateMainForm();
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(Prompts->Errors, QStringList());
    EXPECT_EQ(Main->Settings().RxRefresh, 0);
    // 99999999999 does not fit into 32 bits, so the value falls back to 3, just as "abc" gives 0
    // for RxRefresh.
    EXPECT_EQ(Main->Settings().BaudIdx, 3);
    EXPECT_EQ(Main->size(), QSize(740, 525));
    // The broken section line is no section: its key repeats "Typ" of the one before.
    ASSERT_NE(Main->LogWindow, nullptr);
    const QList<TWindowLook> expected = {{"TProtokollForm", QRect(QPoint(0, 0), Main->LogWindow->DesignedSize())}};
    EXPECT_EQ(Windows(), expected);
}

TEST_F(LayoutTest, AFailedWriteIsReportedAndKeepsTheMainWindowOpen)
{
    CreateMainForm();
    // The file must go first, as no folder can be made under a name in use. The assertion also
    // shows that the file already existed after the start.
    ASSERT_TRUE(QFile::remove(SettingsPath()));
    ASSERT_TRUE(QDir().mkdir(SettingsPath()));   // nothing can be written where the file belongs

    // close() returns false when the form refuses to close, so the user can remove the cause and
    // try again, as the lines below do.
    EXPECT_FALSE(Main->close());
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(Prompts->Errors, QStringList({"Datei \"" + SettingsPath() + "\" kann nicht geschrieben werden.\nDer Name gehört zu einem Ordner."}));

    // rmdir removes just an empty folder, so this also shows that the failed attempt left nothing
    // inside.
    ASSERT_TRUE(QDir().rmdir(SettingsPath()));
    EXPECT_TRUE(Main->close());
    // The default passed is true, so false can come only from a key that was really written.
    EXPECT_FALSE(TSettingsFile(SettingsPath()).ReadBool("Allgemein", "Lizenz", true));
}

} // namespace
