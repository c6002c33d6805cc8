/*
 * Drives a complete main window, built on the fixture's fake adapter, by triggering actions,
 * sending keys and setting counters, and compares the menus, status panels, child windows and
 * formatted values that result. A fixture test calls CreateMainForm first, because Main is null
 * until then, and TearDown destroys the window again. The final test needs no main window: it
 * compares two status panels that share a hand-moved clock.
 */
#include "dialogs/Protokoll.h"
#include "tests/MainFormFixture.h"
#include "tests/RecordingForm.h"
#include "ui/ChildForm.h"
#include "ui/EmpfangPrototyp.h"
#include "ui/StatusPanel.h"

#include <QLineEdit>
#include <QAbstractItemView>
#include <QMdiArea>
#include <QSignalSpy>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {


// Separators become a dash, so one list comparison covers order and grouping alike.
QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

} // namespace

class MainFormTest : public MainFormFixture {};

TEST_F(MainFormTest, StartsWithTitleSizeStatusTextsAndDefaultChecks)
{
    CreateMainForm();
    EXPECT_EQ(Main->windowTitle(), "Telvarin");
    EXPECT_EQ(Main->minimumSize(), QSize(740, 525));
    EXPECT_EQ(Panel(1), "RxMsg: 0");
    EXPECT_EQ(Panel(2), "TxMsg: 0");
    EXPECT_EQ(Panel(3), "CAN: Ok");
    EXPECT_EQ(Panel(4), "Treiber DLL nicht geladen");
    EXPECT_TRUE(Main->actHexID->isChecked());
    EXPECT_TRUE(Main->actHexDaten->isChecked());
    EXPECT_TRUE(Main->actStandardID->isChecked());
    // One check for all three: a single one of these actions being on makes the whole expression
    // true and fails the test.
    EXPECT_FALSE(Main->actDezID->isChecked() || Main->actBinDaten->isChecked() || Main->actErweiterteID->isChecked());
    // Three hex digits are enough for a standard 11-bit identifier, whose largest value is 7FF.
    EXPECT_EQ(Main->Display().IdDigits, 3);
}

TEST_F(MainFormTest, MenusHoldTheActionsInOrder)
{
    CreateMainForm();
    QStringList titles;
    for (QAction* menu : Main->menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, QStringList({"Datei", "Ansicht", "CAN-Controller", "Fenster", "Hilfe"}));
    EXPECT_EQ(MenuTexts(Main->menuBar()->actions()[0]->menu()),
              QStringList({"&Verbinden", "Aufzeichnung öffnen...", "Aufzeichnung abspielen...", "Aufzeichnen...", "—", "Öffnen...", "—",
                           "Datenbank laden...", "Datenbanken entfernen", "Signale exportieren...", "—", "&Einstellungen", "—",
                           "&Beenden"}));
    EXPECT_EQ(MenuTexts(Main->menuBar()->actions()[2]->menu()),
              QStringList({"Standard ID", "Erweiterte ID", "—", "CAN-Controller Reset", "Zähler zurücksetzen", "Fehlerrahmen simulieren"}));
    // Without child windows the menu ends in its separator. Window entries follow from index 3 on,
    // which the window menu test further down relies on.
    EXPECT_EQ(MenuTexts(Main->FensterMnu), QStringList({"Nächstest Fenster", "Verheriges Fenster", "—"}));

    EXPECT_EQ(Main->actVerbinden->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(Main->actSendeFenster->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(Main->actPrevMDI->shortcut(), QKeySequence("Shift+Ctrl+Tab"));
    EXPECT_EQ(Main->actAufzeichnungOeffnen->shortcut(), QKeySequence("Shift+Ctrl+O"));
    EXPECT_EQ(Main->actZaehlerReset->toolTip(), "Zähler für Empfangene und Gesendete Nachrichten zurücksetzen");
}

TEST_F(MainFormTest, ToolBarShowsItsPicturesWithCaptions)
{
    CreateMainForm();
    QToolBar* bar = Main->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    QStringList captions;
    // A Qt tool bar also owns a button of its own for actions that do not fit. It has no default
    // action and is skipped.
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        if (!button->defaultAction())
            continue;
        captions << button->text();
        EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
        // The record button alone shows just its icon, yet its text still counts in the caption
        // list below.
        const bool pictureOnly = button->defaultAction() == Main->actAufzeichnen;
        EXPECT_EQ(button->toolButtonStyle(), pictureOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    }
    EXPECT_EQ(captions, QStringList({"Verbinden", "Aufzeichnen", "Einstellungen", "Öffnen", "Sendeliste", "Empfangsliste",
                                     "Analog Inst.", "Oszillogramm", "Bit Indikator", "Wert Anzeige"}));
    EXPECT_EQ(Main->VerindenToolBtn->menu(), Main->DongleListPopup);
}

// At the first-start size every caption shows whole: no button squeezed, none pushed off the bar.
TEST_F(MainFormTest, ToolBarCaptionsShowWholeAtTheMinimumSize)
{
    CreateMainForm();
    Main->resize(Main->minimumSize());
    QCoreApplication::processEvents();
    // The window must really have taken the narrow width, or the measurements below would prove
    // nothing.
    ASSERT_EQ(Main->width(), 740);
    QToolBar* bar = Main->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        if (!button->defaultAction())
            continue;
        const std::string caption = button->text().toStdString();
        EXPECT_TRUE(button->isVisible()) << caption;
        EXPECT_GE(button->width(), button->sizeHint().width()) << caption;
        if (button->toolButtonStyle() != Qt::ToolButtonIconOnly) {
            // The caption has to fit with 4 pixels to spare, measured in the button's own font.
            EXPECT_GE(button->width() - 4, button->fontMetrics().horizontalAdvance(button->text())) << caption;
        }
        EXPECT_GE(button->height(), 52) << caption;
        // A button's geometry is relative to its parent, so its right edge can be compared with
        // the bar's width directly.
        EXPECT_LE(button->geometry().right(), bar->width()) << caption;
    }
}

TEST_F(MainFormTest, RadixAndModeActionsFormCheckGroups)
{
    CreateMainForm();
    Main->actBinDaten->trigger();
    EXPECT_TRUE(Main->actBinDaten->isChecked());
    EXPECT_FALSE(Main->actHexDaten->isChecked());
    // A5 is 1010 0101 in binary, so all eight digits are expected without a prefix.
    EXPECT_EQ(Main->FormatDataByte(0xA5), "10100101");

    Main->actDezID->trigger();
    EXPECT_FALSE(Main->actHexID->isChecked());
    // 0x50B is 5 * 256 + 11 = 1291.
    EXPECT_EQ(Main->FormatId(0x50B), "1291");

    // Hex comes back first, because the identifier radix is independent of the standard or
    // extended choice and would otherwise still be decimal in the last check.
    Main->actHexID->trigger();
    Main->actErweiterteID->trigger();
    EXPECT_FALSE(Main->actStandardID->isChecked());
    // Extended identifiers have 29 bits, so the largest is 29 ones. The hex form below is padded
    // to eight digits to match.
    EXPECT_EQ(Main->Display().IdMax, 0x1FFFFFFFu);
    EXPECT_EQ(Main->FormatId(0x50B), "$0000050B");
}

TEST_F(MainFormTest, IdentifierEditBoxesKeepTheirValueInTheTag)
{
    CreateMainForm();
    QLineEdit edit;
    edit.setText("$7ff");
    TMainForm::ParseControlTag(&edit, Main->Display().IdMax);
    // The dollar sign marks hex and lower case is accepted: 7FF is 7 * 256 + 255 = 2047.
    EXPECT_EQ(TMainForm::ControlTag(&edit), 2047u);
    edit.setText("abc");   // not a number: the tag keeps its value
    TMainForm::ParseControlTag(&edit, Main->Display().IdMax);
    EXPECT_EQ(TMainForm::ControlTag(&edit), 2047u);
    // The text is rebuilt from the tag, so the unusable "abc" gives way to the last valid number.
    Main->ShowIdInControl(&edit);
    EXPECT_EQ(edit.text(), "$7FF");
    Main->actDezID->trigger();
    // The same tag is written again in the radix now chosen; the number itself does not change.
    Main->ShowIdInControl(&edit);
    EXPECT_EQ(edit.text(), "2047");
}

TEST_F(MainFormTest, RegistryFindsClassesIgnoringCaseAndKnowsWhichAreAlwaysNew)
{
    CreateMainForm();
    // The odd capitals are deliberate: the lookup has to succeed in spite of them.
    const TWindowRegistry::TEntry* log = Main->Registry().Find("tprotokollFORM");
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(log->AlwaysNew);
    EXPECT_TRUE(Main->Registry().Find("TEmpfangForm")->AlwaysNew);
    EXPECT_FALSE(Main->Registry().Find("TSendenForm")->AlwaysNew);
    EXPECT_EQ(Main->Registry().Find("TUnbekanntForm"), nullptr);
    EXPECT_EQ(Main->Registry().Find(""), nullptr);
    // An unknown class name yields null here as well, and no window.
    EXPECT_EQ(Main->OpenChildWindow("TUnbekanntForm"), nullptr);
}

TEST_F(MainFormTest, LogWindowIsReusedAndBroughtForward)
{
    CreateMainForm();
    Press(QKeySequence("Ctrl+P"));
    ASSERT_NE(Main->LogWindow, nullptr);
    TChildForm* first = Main->LogWindow;
    // Minimized first, so that the second key press has to restore the window and not merely find
    // it.
    first->SubWindow()->showMinimized();
    Press(QKeySequence("Ctrl+P"));
    EXPECT_EQ(Main->LogWindow, first);
    EXPECT_EQ(Main->ChildWindows().size(), 1);
    EXPECT_FALSE(first->SubWindow()->isMinimized());
}

TEST_F(MainFormTest, EveryChildWindowHasOneWindowMenuEntryUntilClosed)
{
    CreateMainForm();
    QStringList journal;
    auto* a = new TRecordingForm(*Main, "A", journal);
    Main->MdiArea()->addSubWindow(a)->show();
    Press(QKeySequence("Ctrl+P"));
    // The first three entries are the two fixed commands and the separator; window titles follow
    // in the order the windows were opened.
    EXPECT_EQ(MenuTexts(Main->FensterMnu).mid(3), QStringList({"A", "Protokoll"}));

    Main->LogWindow->SubWindow()->close();
    // Pending events run first, so that the closing has taken effect before the pointer and the
    // menu are examined.
    QCoreApplication::processEvents();
    EXPECT_EQ(Main->LogWindow, nullptr);
    EXPECT_EQ(MenuTexts(Main->FensterMnu).mid(3), QStringList({"A"}));

    a->SubWindow()->showMinimized();
    // With the log gone, index 3 is the entry of A, and choosing it must bring the minimized
    // window back.
    Main->FensterMnu->actions()[3]->trigger();
    EXPECT_FALSE(a->SubWindow()->isMinimized());
}

TEST_F(MainFormTest, CtrlTabCyclesThroughChildWindows)
{
    CreateMainForm();
    QStringList journal;
    // Three windows tell the directions apart: with only two, going forward twice would also end
    // at the starting window.
    for (const char* name : {"A", "B", "C"})
        Main->MdiArea()->addSubWindow(new TRecordingForm(*Main, name, journal))->show();
    QMdiSubWindow* before = Main->MdiArea()->activeSubWindow();
    ASSERT_NE(before, nullptr);
    Main->actNextMDI->trigger();
    EXPECT_NE(Main->MdiArea()->activeSubWindow(), before);
    Main->actPrevMDI->trigger();
    EXPECT_EQ(Main->MdiArea()->activeSubWindow(), before);
}

TEST_F(MainFormTest, LogKeepsTheLast256Lines)
{
    CreateMainForm();
    Main->ProtokollAddLine("verloren");   // no log window: dropped
    Main->actProtokoll->trigger();
    auto* log = qobject_cast<TProtokollForm*>(Main->LogWindow.data());
    ASSERT_NE(log, nullptr);
    // Still empty, so the line sent before the window existed was not kept for later.
    EXPECT_TRUE(log->Lines().isEmpty());
    for (int i = 1; i <= 300; ++i)
        Main->ProtokollAddLine(QString::number(i));
    const QStringList lines = log->Lines();
    ASSERT_EQ(lines.size(), 256);
    // 300 lines less the 256 kept leaves 44 dropped from the front, so the oldest one remaining is
    // 45.
    EXPECT_EQ(lines.first(), "45");
    EXPECT_EQ(lines.last(), "300");
}

// Qt's child windows bind Ctrl+W to closing them; the program's commands win wherever
// the focus is, and a child window is never closed by a key without a word.
TEST_F(MainFormTest, ApplicationShortcutsWorkWhicheverChildWindowHasTheFocus)
{
    CreateMainForm();
    // A QPointer turns null when its object is destroyed, which is how the checks below notice a
    // send list that was closed.
    QPointer<TChildForm> sendList = Main->OpenChildWindow("TSendenForm");
    ASSERT_NE(sendList, nullptr);
    QWidget* grid = sendList->findChild<QAbstractItemView*>();
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    QCoreApplication::processEvents();
    // A shortcut left in the window's system menu would compete with the main window's command for
    // the same keys.
    for (const QAction* action : sendList->SubWindow()->systemMenu()->actions())
        EXPECT_TRUE(action->shortcuts().isEmpty()) << action->text().toStdString();

    const auto pressInGrid = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(grid, key, modifiers);
        QCoreApplication::processEvents();
    };
    // Ctrl+W is the value display's command and nothing else's.
    QSignalSpy valueDisplays(Main->actWertAnzeigeFenster, &QAction::triggered);
    pressInGrid(Qt::Key_W, Qt::ControlModifier);
    EXPECT_NE(sendList, nullptr) << "Ctrl+W closed the send list";
    // Exactly one trigger also rules out a clash, since Qt does not trigger an action whose
    // shortcut is ambiguous.
    EXPECT_EQ(valueDisplays.count(), 1);

    // The command before may have moved the focus to a new window, so the grid gets it back before
    // the next key.
    grid->setFocus();
    pressInGrid(Qt::Key_E, Qt::ControlModifier);
    // Send list, value display and the receive window just opened make three, and the newest
    // stands at index 0.
    ASSERT_EQ(Main->ChildWindows().size(), 3);
    EXPECT_EQ(Main->ChildWindows()[0]->metaObject()->className(), QByteArray("TEmpfangForm"));
    grid->setFocus();
    QSignalSpy next(Main->actNextMDI, &QAction::triggered);
    pressInGrid(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(next.count(), 1);
    EXPECT_NE(sendList, nullptr);
}

// Counts of eight and more digits were cut off, and a signed 32-bit count ran over after
// 2147483647 frames.
TEST_F(MainFormTest, CountersNeverRunOverAndTheirPanelsShowAnyCountWhole)
{
    CreateMainForm();
    // Set one below the critical value, so a single counted frame crosses the signed 32-bit limit,
    // and further down the unsigned one.
    Main->TxCount = uint64_t(INT32_MAX);
    Main->CountTransmitted();
    EXPECT_EQ(Panel(2), "TxMsg: 2147483648");
    Main->TxCount = UINT32_MAX;
    Main->CountTransmitted();
    EXPECT_EQ(Panel(2), "TxMsg: 4294967296");
    // From 8 digits up to the 20 of the largest 64-bit value, so the panels have to grow along the
    // way.
    for (const uint64_t count : {uint64_t(23241204), uint64_t(INT32_MAX) + 1, uint64_t(UINT32_MAX) + 1, UINT64_MAX}) {
        Main->RxCount = count;
        Main->TxCount = count;
        Main->UpdateStatusTexts();
        for (int panel : {1, 2}) {
            const TStatusPanel* shown = Main->StatusPanels[panel];
            // The text may use the contents area less 3 pixels on the left and 2 on the right.
            const int room = shown->contentsRect().adjusted(3, 0, -2, 0).width();
            EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), room) << shown->text().toStdString();
        }
    }
}

// A count is formatted only when its panel is painted or read; what it shows, how it
// widens and what it paints are those of the same text set as a whole.
TEST(StatusPanelCount, ShowsWidensAndPaintsAsTheWholeText)
{
    TManualClock time;
    TRefreshClock clock(time);
    TStatusPanel counted(clock);
    TStatusPanel written(clock);
    // Both start at the same small size, so any difference in width later comes from how the text
    // was set.
    for (TStatusPanel* panel : {&counted, &written}) {
        panel->setFixedWidth(60);
        panel->setFixedHeight(20);
    }
    const QLatin1StringView prefix("RxMsg: ");
    // The short 7 comes again after a long count, which compares the panels' widths after a
    // shrinking text too.
    for (const uint64_t count : {uint64_t(0), uint64_t(7), uint64_t(123456789), uint64_t(7), UINT64_MAX}) {
        SCOPED_TRACE(count);
        counted.SetCount(prefix, count);
        written.setText(prefix + QString::number(count));
        EXPECT_EQ(counted.text(), written.text());
        EXPECT_EQ(counted.width(), written.width());
        // Grabbing makes each panel paint itself into a picture, although neither is ever shown.
        EXPECT_EQ(counted.grab().toImage(), written.grab().toImage());
    }
    counted.setText(QStringLiteral("Fehler: 3"));
    EXPECT_EQ(counted.text(), "Fehler: 3");
    // This repeats the last count of the loop, so a panel that skipped unchanged counts without
    // noticing the text in between would still show the error. The other panel still holds the
    // expected text.
    counted.SetCount(prefix, UINT64_MAX);
    EXPECT_EQ(counted.text(), written.text()) << "the count again after another text";
}
