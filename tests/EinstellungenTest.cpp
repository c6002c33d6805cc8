/*
 * Works the settings dialog as a user would and checks what reaches the settings, the backend, the
 * open lists and the status bar. RunDialog sets a hook for modal dialogs and then presses F12; the
 * hook gets the dialog, runs the test's own steps on it and clicks a button, and after that the
 * test compares the results. Settings a test wants to see in the dialog, and lists that should
 * follow it, must therefore be in place before RunDialog.
 */
#include "dialogs/Einstellungen.h"
#include "lists/Empfang.h"
#include "tests/MainFormFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

class EinstellungenTest : public MainFormFixture {
protected:
    // Each test gets a main window of its own and counts from its starting values: bit rate index
    // 3, listen-only on, ASCII column and virtual buses off, refresh 0.
    void SetUp() override { CreateMainForm(); }

    // Shows the dialog, lets `user` work it like a person would and ends it by clicking
    // `button` (OK or Abbrechen).
    void RunDialog(std::function<void(TEinstellungenForm&)> user, bool ok)
    {
        // Captured by value because the hook stays in Prompts after RunDialog has returned. The
        // cast to a reference throws if some other dialog turns up.
        Prompts->OnModal = [user, ok](QDialog& dialog) {
            auto& form = dynamic_cast<TEinstellungenForm&>(dialog);
            form.show();
            // Lets the dialog be shown and laid out, as the clicks are aimed at positions inside
            // its widgets.
            QCoreApplication::processEvents();
            user(form);
            QTest::mouseClick(ok ? form.OKBtn : form.AbbrechenBtn, Qt::LeftButton);
            // The click has already closed the dialog, so its result is handed on as the answer of
            // the modal call.
            return form.result();
        };
        // Qt delivers a shortcut to the active window only, so F12 would otherwise go nowhere.
        QApplication::setActiveWindow(Main.get());
        const int before = Prompts->ModalCount;
        Press(QKeySequence(Qt::Key_F12));
        // The test's checks run inside the hook. If the dialog never opened they would be skipped
        // in silence, and this count is what shows it.
        EXPECT_EQ(Prompts->ModalCount, before + 1);
    }

    static void ShowPage(TEinstellungenForm& form, int page)
    {
        QTabBar* tabs = form.PageControl->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    }

    // Aims at the box at the left edge: a check box reacts on its box and label, and the middle of
    // a wide one can lie beyond both.
    static void ClickCheck(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

    static void TypeRefresh(TEinstellungenForm& form, const QString& text)
    {
        // The spin box keeps its editor to itself, hence the search among its children. The old
        // number is deleted first so that no digit of it stays, and an empty text leaves the field
        // empty.
        QLineEdit* edit = form.RxRefreshRateSpin->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Every change the user can make: bit rate one down, listen-only flipped, virtual buses
    // offered, ASCII column on, refresh 250 ms.
    static void ChangeEverything(TEinstellungenForm& form)
    {
        // Down goes to the next entry of the list: from index 3 to 4, 100 to 125 kBit/s.
        QTest::keyClick(form.CANBaudCombo, Qt::Key_Down);
        ClickCheck(form.ListenOnlyCheck);
        ClickCheck(form.VirtuelleBusseCheck);
        // The two controls below are on the second page, which must be in front to take clicks and
        // keys.
        ShowPage(form, 1);
        ClickCheck(form.ASCIISpalteCheck);
        TypeRefresh(form, "250");
    }

    std::vector<TEmpfangForm*> OpenLists(int count)
    {
        std::vector<TEmpfangForm*> lists;
        for (int i = 0; i < count; ++i)
            lists.push_back(qobject_cast<TEmpfangForm*>(Main->OpenChildWindow("TEmpfangForm")));
        return lists;
    }
};

TEST_F(EinstellungenTest, ShowsTheStoredSettingsOnTwoPages)
{
    Main->Settings().BaudIdx = 5;
    Main->Settings().ListenOnly = false;
    Main->Settings().RxASCIIAnzeige = true;
    Main->Settings().RxRefresh = 9000;
    RunDialog([](TEinstellungenForm& form) {
        EXPECT_EQ(form.windowTitle(), "Einstellungen");
        EXPECT_EQ(form.size(), QSize(247, 202));
        // Equal smallest and largest sizes mean that the user cannot resize the dialog.
        EXPECT_EQ(form.minimumSize(), form.maximumSize());
        EXPECT_EQ(form.PageControl->currentIndex(), 0);
        EXPECT_EQ(form.PageControl->tabText(0), "CAN-Bus");
        EXPECT_EQ(form.PageControl->tabText(1), "Anzeige");
        QStringList rates;
        for (int i = 0; i < form.CANBaudCombo->count(); ++i)
            rates << form.CANBaudCombo->itemText(i);
        // The order is what BaudIdx counts, so moving an entry would change the meaning of stored
        // settings. The leading spaces pad the numbers to three places and belong to the text.
        EXPECT_EQ(rates, QStringList({" 10 kBit/s", " 20 kBit/s", " 50 kBit/s", "100 kBit/s", "125 kBit/s",
                                      "250 kBit/s", "500 kBit/s", "800 kBit/s", "  1 MBit/s"}));
        EXPECT_EQ(form.CANBaudCombo->currentIndex(), 5);
        EXPECT_TRUE(form.CANBaudCombo->isEnabled());
        EXPECT_FALSE(form.ListenOnlyCheck->isChecked());
        EXPECT_EQ(form.ListenOnlyCheck->text(), "Lauschmodus (listen only)");
        EXPECT_EQ(form.ListenOnlyCheck->toolTip(), "Lauschmodus / Listen only");
        EXPECT_FALSE(form.VirtuelleBusseCheck->isChecked());
        EXPECT_EQ(form.VirtuelleBusseCheck->text(), "Virtuelle Busse anbieten");
        EXPECT_TRUE(form.VirtuelleBusseCheck->isVisible());
        EXPECT_TRUE(form.ASCIISpalteCheck->isChecked());
        EXPECT_EQ(form.ASCIISpalteCheck->text(), "Empfang ASCII anzeigen");
        EXPECT_EQ(form.RxRefreshRateSpin->minimum(), 0);
        EXPECT_EQ(form.RxRefreshRateSpin->maximum(), 5000);
        EXPECT_EQ(form.RxRefreshRateSpin->value(), 5000);   // a stored 9000 is shown as the largest allowed
        EXPECT_TRUE(form.OKBtn->isDefault());
        EXPECT_EQ(form.OKBtn->text(), "OK");
        EXPECT_EQ(form.AbbrechenBtn->text(), "Abbrechen");
        EXPECT_FALSE(form.OKBtn->icon().isNull());
        EXPECT_FALSE(form.AbbrechenBtn->icon().isNull());
    }, true);
    // OK writes back what the dialog shows, so the 9000 becomes 5000 without the user touching the
    // field.
    EXPECT_EQ(Main->Settings().RxRefresh, 5000);
    EXPECT_EQ(Main->Settings().BaudIdx, 5);
}

TEST_F(EinstellungenTest, OkTakesEverySettingAndAppliesItToEveryOpenList)
{
    const std::vector<TEmpfangForm*> lists = OpenLists(2);
    RunDialog(ChangeEverything, true);
    const TSettings& settings = Main->Settings();
    EXPECT_EQ(settings.BaudIdx, 4);
    EXPECT_FALSE(settings.ListenOnly);
    EXPECT_TRUE(settings.RxASCIIAnzeige);
    EXPECT_EQ(settings.RxRefresh, 250);
    EXPECT_TRUE(settings.VirtuelleBusse);
    EXPECT_TRUE(Backend->VirtualBuses);   // the adapter list follows at once
    for (TEmpfangForm* list : lists) {
        // 13 columns with the ASCII column, 12 without. The lists were opened before the dialog,
        // so OK has to reach windows that already exist.
        EXPECT_EQ(list->NachrichtenGrid->ColCount(), 13);
        EXPECT_EQ(list->NachrichtenGrid->ColWidth(TEmpfangForm::AsciiCol), 80);
        EXPECT_TRUE(list->RefreshTimer->isActive());
        EXPECT_EQ(list->RefreshTimer->interval(), 250);
    }

    // Refresh 0 stops every timer; the ASCII column goes again.
    RunDialog([](TEinstellungenForm& form) {
        // The dialog now opens with the box ticked, so the same click clears it.
        ShowPage(form, 1);
        ClickCheck(form.ASCIISpalteCheck);
        TypeRefresh(form, "0");
    }, true);
    for (TEmpfangForm* list : lists) {
        EXPECT_EQ(list->NachrichtenGrid->ColCount(), 12);
        EXPECT_FALSE(list->RefreshTimer->isActive());
    }
}

TEST_F(EinstellungenTest, WhileConnectedBitRateAndListenOnlyAreGreyedAndKept)
{
    Press(QKeySequence(Qt::Key_F2));
    ASSERT_TRUE(Main->Connection().Connected());
    RunDialog([](TEinstellungenForm& form) {
        EXPECT_FALSE(form.CANBaudCombo->isEnabled());
        EXPECT_FALSE(form.ListenOnlyCheck->isEnabled());
        EXPECT_EQ(form.CANBaudCombo->currentIndex(), 3);
        EXPECT_TRUE(form.ListenOnlyCheck->isChecked());
        // Tries the greyed controls too. Disabled widgets ignore clicks and keys, so the same
        // steps change the display settings and leave bit rate and listen-only alone.
        ChangeEverything(form);
    }, true);
    const TSettings& settings = Main->Settings();
    EXPECT_EQ(settings.BaudIdx, 3);
    EXPECT_TRUE(settings.ListenOnly);
    EXPECT_TRUE(settings.RxASCIIAnzeige);
    EXPECT_EQ(settings.RxRefresh, 250);
    // Taking over settings must not drop the connection.
    EXPECT_TRUE(Main->Connection().Connected());
}

TEST_F(EinstellungenTest, AbbrechenChangesNothing)
{
    const std::vector<TEmpfangForm*> lists = OpenLists(1);
    RunDialog(ChangeEverything, false);
    const TSettings& settings = Main->Settings();
    EXPECT_EQ(settings.BaudIdx, 3);
    EXPECT_TRUE(settings.ListenOnly);
    EXPECT_FALSE(settings.RxASCIIAnzeige);
    EXPECT_EQ(settings.RxRefresh, 0);
    EXPECT_FALSE(settings.VirtuelleBusse);
    EXPECT_FALSE(Backend->VirtualBuses);
    EXPECT_EQ(lists[0]->NachrichtenGrid->ColCount(), 12);
    // A list shows 1000 while no refresh time has been applied to it; 250 would mean that the
    // cancelled entry got through.
    EXPECT_EQ(lists[0]->RefreshTimer->interval(), 1000);
}

TEST_F(EinstellungenTest, AnUnknownBitRateStaysAndAnEmptyRefreshCountsAsZero)
{
    // The list has nine entries, 0 to 8, so 12 selects none. OK must then keep the 12 and not
    // store the combo box's -1.
    Main->Settings().BaudIdx = 12;
    // Set to something other than 0, so that the 0 checked at the end comes from the emptied
    // field.
    Main->Settings().RxRefresh = 300;
    RunDialog([](TEinstellungenForm& form) {
        EXPECT_EQ(form.CANBaudCombo->currentIndex(), -1);
        ShowPage(form, 1);
        TypeRefresh(form, "");
    }, true);
    EXPECT_EQ(Main->Settings().BaudIdx, 12);
    EXPECT_EQ(Main->Settings().RxRefresh, 0);
}

// "Lauschmodus" shows beside the bit rate exactly while the setting is on, and its tool tip
// says where to change it; in normal mode the status bar is as it was.
TEST_F(EinstellungenTest, TheStatusBarShowsListenOnlyBesideTheBitRateWhileItIsSet)
{
    TStatusPanel* panel = Main->ListenOnlyPanel;
    const QStatusBar* bar = Main->statusBar();
    ASSERT_TRUE(Main->Settings().ListenOnly);
    // isVisibleTo asks whether the panel would show if the bar did, so the answer does not depend
    // on the main window being on screen.
    EXPECT_TRUE(panel->isVisibleTo(bar));
    EXPECT_EQ(panel->text(), "Lauschmodus");
    EXPECT_EQ(panel->toolTip(), QString::fromUtf8("Lauschmodus: Telvarin sendet nichts auf den Bus.\n"
                                                  "Umschalten unter Datei › Einstellungen (F12), solange nicht verbunden."));
    EXPECT_GE(panel->width(), panel->WidthFor("Lauschmodus"));
    // Compares real positions: the panel has to lie between the connection and the receive
    // counter.
    EXPECT_GT(panel->x(), Main->StatusPanels[PanelConnection]->x());
    EXPECT_LT(panel->x(), Main->StatusPanels[PanelRxCount]->x());

    // The setting starts as on, so the first click turns it off and the second on again; the panel
    // has to follow both ways.
    for (const bool listenOnly : {false, true}) {
        RunDialog([](TEinstellungenForm& form) { ClickCheck(form.ListenOnlyCheck); }, true);
        EXPECT_EQ(Main->Settings().ListenOnly, listenOnly);
        EXPECT_EQ(panel->isVisibleTo(bar), listenOnly);
    }
}
