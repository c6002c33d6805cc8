/*
 * Tests the main window's connection to a CAN adapter from end to end, with a fake backend in
 * place of hardware. F2 is pressed as a user would, the backend hands out a fake device, and
 * frames or status words put into that device reach the window when the driver's TakeReceived is
 * called or the event loop runs. Results are read from settings, menus, status panels, the log
 * window and a journal written by recording child windows. A device exists only after an adapter
 * was opened, so the tests connect before they use Backend->LastDevice.
 */
#include "bus/ReceptionQueue.h"
#include "bus/SerialBusBackend.h"
#include "bus/SimulatorBackend.h"
#include "dialogs/Protokoll.h"
#include "tests/FakePlugins.h"
#include "tests/MainFormFixture.h"
#include "tests/RecordingForm.h"
#include "ui/EmpfangPrototyp.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace {

// With two adapters F2 cannot simply take the first one; the stored serial number has to decide.
const QVector<TAdapterInfo> TwoAdapters = {{"FAKE0001", "Testadapter A"}, {"FAKE0002", "Testadapter B"}};

QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    return texts;
}


} // namespace

class ConnectionTest : public MainFormFixture {
protected:
    // F2 toggles: pressed while connected it disconnects.
    void ConnectByF2() { Press(QKeySequence(Qt::Key_F2)); }

    // Sends the frames as one batch and takes them at once, so the windows have seen them when
    // this returns. Needs a connection. The ASSERT leaves only this helper, not the calling test.
    // An empty list gives an empty batch.
    void Deliver(std::initializer_list<uint32_t> ids)
    {
        std::vector<TCanMsg> frames;
        for (uint32_t id : ids) {
            TCanMsg frame;
            frame.Id = id;
            frame.Flags = 2;
            frames.push_back(frame);
        }
        ASSERT_NE(Backend->LastDevice, nullptr);
        Backend->LastDevice->Receive(frames);
        Main->Driver().TakeReceived();
    }
};

TEST_F(ConnectionTest, NoAdapterShowsAnErrorAndAGreyEntry)
{
    CreateMainForm({});
    ConnectByF2();
    EXPECT_EQ(Prompts->Errors, QStringList({"Es sind keine CAN-Dongle angeschlossen."}));
    EXPECT_FALSE(Main->Connection().Connected());
    // Fills the menu anew from the current adapter listing, which is why the tests call it again
    // after a change.
    Main->DongleListPopupPopup();
    ASSERT_EQ(Main->DongleListPopup->actions().size(), 1);
    EXPECT_EQ(Main->DongleListPopup->actions()[0]->text(), "Kein Dongle verfügbar");
    EXPECT_FALSE(Main->DongleListPopup->actions()[0]->isEnabled());
}

TEST_F(ConnectionTest, OneAdapterConnectsAtOnceAndIsRemembered)
{
    CreateMainForm();
    // A stored serial number that matches no adapter. With a single adapter present it does not
    // stand in the way and is overwritten by the one found.
    Main->Settings().DongleSerienNr = "ANDERER";
    Main->Settings().BaudIdx = 6;
    Main->Settings().ListenOnly = false;
    ConnectByF2();
    ASSERT_TRUE(Main->Connection().Connected());
    EXPECT_EQ(Main->Settings().DongleSerienNr, "FAKE0001");
    ASSERT_NE(Backend->LastDevice, nullptr);
    // The index from the settings reaches the device unchanged.
    EXPECT_EQ(Backend->LastDevice->Speed, 6);
    EXPECT_TRUE(Backend->LastDevice->Started);
    EXPECT_FALSE(Backend->LastDevice->ListenOnly);
    EXPECT_EQ(Main->actVerbinden->text(), "&Trennen");
    EXPECT_EQ(Main->Connection().Picture(), TConnectionPicture::Running);   // the device reported the bus running
    EXPECT_EQ(Panel(4), "System Online");
    // The identifier format is locked while connected and is released again by the disconnect
    // below.
    EXPECT_FALSE(Main->actStandardID->isEnabled());
    EXPECT_FALSE(Main->actErweiterteID->isEnabled());

    ConnectByF2();
    EXPECT_FALSE(Main->Connection().Connected());
    EXPECT_EQ(Main->actVerbinden->text(), "&Verbinden");
    EXPECT_EQ(Main->Connection().Picture(), TConnectionPicture::Disconnected);
    EXPECT_TRUE(Main->actStandardID->isEnabled());
    EXPECT_TRUE(Main->actErweiterteID->isEnabled());
}

TEST_F(ConnectionTest, ListenOnlyIsTheDefaultMode)
{
    CreateMainForm();
    ConnectByF2();
    // The settings were not touched, so what the device got is the default.
    ASSERT_NE(Backend->LastDevice, nullptr);
    EXPECT_TRUE(Backend->LastDevice->ListenOnly);
}

// Connecting and disconnecting ("Trennen", or the adapter lost) each write one line that
// names the adapter, the bit rate and the mode.
TEST_F(ConnectionTest, ConnectingAndDisconnectingAreLoggedWithAdapterBitRateAndMode)
{
    CreateMainForm(TwoAdapters);
    Main->actProtokoll->trigger();
    auto* log = qobject_cast<TProtokollForm*>(Main->LogWindow.data());
    ASSERT_NE(log, nullptr);
    // Names the second adapter in advance; without it two adapters would open the list instead of
    // connecting.
    Main->Settings().DongleSerienNr = "FAKE0002";
    Main->Settings().BaudIdx = 6;
    ConnectByF2();
    // The second press disconnects, which gives the first "Getrennt" line.
    ConnectByF2();
    // Changed while disconnected, so it takes effect with the next connect: index 6 is logged as
    // 500 kBit/s, index 8 as 1 MBit/s.
    Main->Settings().BaudIdx = 8;
    Main->Settings().ListenOnly = false;
    ConnectByF2();
    // The adapter is lost: a status of a port that is not open ends the connection just as F2
    // does, with the same kind of log line.
    Backend->LastDevice->Report(DeviceStatus::Pack(DeviceStatus::PortNotOpened, DeviceStatus::Ok));
    Main->Driver().TakeReceived();
    EXPECT_FALSE(Main->Connection().Connected());
    EXPECT_EQ(log->Lines(), QStringList({"Verbunden: Testadapter B (FAKE0002), 500 kBit/s, Lauschmodus",
                                         "Getrennt: Testadapter B (FAKE0002), 500 kBit/s, Lauschmodus",
                                         "Verbunden: Testadapter B (FAKE0002), 1 MBit/s, Normalmodus",
                                         "Getrennt: Testadapter B (FAKE0002), 1 MBit/s, Normalmodus"}));
}

TEST_F(ConnectionTest, TwoAdaptersWithoutChoiceDropDownTheListInstead)
{
    CreateMainForm(TwoAdapters);
    ConnectByF2();
    EXPECT_FALSE(Main->Connection().Connected());
    EXPECT_TRUE(Main->DongleListPopup->isVisible());
    EXPECT_EQ(MenuTexts(Main->DongleListPopup),
              QStringList({"Testadapter A, Ser.Nr.: FAKE0001", "Testadapter B, Ser.Nr.: FAKE0002"}));
    // Triggering the action from code does not close the menu as a click would, so it is hidden by
    // hand. The choice is stored but does not connect yet; that takes another F2.
    Main->DongleListPopup->actions()[1]->trigger();
    Main->DongleListPopup->hide();
    EXPECT_EQ(Main->Settings().DongleSerienNr, "FAKE0002");

    Main->DongleListPopupPopup();
    EXPECT_FALSE(Main->DongleListPopup->actions()[0]->isChecked());
    EXPECT_TRUE(Main->DongleListPopup->actions()[1]->isChecked());

    ConnectByF2();
    EXPECT_TRUE(Main->Connection().Connected());
    EXPECT_EQ(Main->Driver().DeviceSnr, "FAKE0002");
    // While connected the list is still shown, but no other adapter can be picked.
    Main->DongleListPopupPopup();
    for (QAction* entry : Main->DongleListPopup->actions())
        EXPECT_FALSE(entry->isEnabled());
}

TEST_F(ConnectionTest, FailedOpenOrListingChangesNothing)
{
    CreateMainForm();
    // The adapter is listed but cannot be opened, so the caption must stay at "&Verbinden".
    Backend->OpenFails = true;
    ConnectByF2();
    EXPECT_FALSE(Main->Connection().Connected());
    EXPECT_EQ(Main->actVerbinden->text(), "&Verbinden");

    Backend->ListingFails = true;
    Main->actProtokoll->trigger();
    ConnectByF2();
    EXPECT_FALSE(Main->Connection().Connected());
    // The log window was opened after the first attempt, so this line comes from the failed
    // listing.
    EXPECT_TRUE(qobject_cast<TProtokollForm*>(Main->LogWindow.data())->Lines().contains("Fehler beim Ermitteln der Dongle Anzahl."));
    Main->DongleListPopupPopup();
    // A failed listing leaves the menu empty, without the grey entry that stands for a listing
    // that worked and found no adapter.
    EXPECT_TRUE(Main->DongleListPopup->actions().isEmpty());
}

TEST_F(ConnectionTest, StatusDropBelowSixDisconnects)
{
    CreateMainForm();
    ConnectByF2();
    ASSERT_TRUE(Main->Connection().Connected());
    // A status packs the port state and the CAN state into one value, and each has its own panel:
    // 4 for the port, 3 for the CAN state.
    Backend->LastDevice->Report(DeviceStatus::Pack(DeviceStatus::CanRunning, DeviceStatus::ErrorPassive));
    Main->Driver().TakeReceived();
    EXPECT_EQ(Panel(3), "CAN: Error passiv");
    // 9 is a CAN state without a text of its own, so panel 3 falls back to the unknown error. Both
    // panels keep showing the last status after the disconnect, so that the cause can still be
    // read.
    Backend->LastDevice->Report(DeviceStatus::Pack(DeviceStatus::PortNotOpened, 9));
    Main->Driver().TakeReceived();
    EXPECT_FALSE(Main->Connection().Connected());
    EXPECT_EQ(Main->actVerbinden->text(), "&Verbinden");
    EXPECT_TRUE(Main->actStandardID->isEnabled());
    EXPECT_EQ(Panel(4), "Port kann nicht geöffnet werden");
    EXPECT_EQ(Panel(3), "CAN: Unbek. Fehler");
}

TEST_F(ConnectionTest, ControllerResetWorksWhileNotConnected)
{
    CreateMainForm();
    Main->actProtokoll->trigger();
    // Set directly, as no frame can arrive without a connection. The reset then has something to
    // clear in both counters.
    Main->RxCount = 5;
    Main->CountTransmitted();
    EXPECT_EQ(Panel(2), "TxMsg: 1");
    Main->CanResetMnu->trigger();
    EXPECT_EQ(qobject_cast<TProtokollForm*>(Main->LogWindow.data())->Lines(), QStringList({"Dongle-Reset senden"}));
    EXPECT_EQ(Panel(1), "RxMsg: 0");
    EXPECT_EQ(Panel(2), "TxMsg: 0");
}

TEST_F(ConnectionTest, BatchReachesReceivingWindowsInChildOrderAndCountsOnce)
{
    CreateMainForm();
    QStringList journal;
    for (const char* name : {"Instrument1", "Liste", "Instrument2"}) {
        // The last argument makes "Liste" clear FreeIt when it is offered a frame. A journal line
        // holds the window's name, the identifier in hex, FreeIt as it was on arrival and the text
        // of the receive panel at that moment.
        auto* form = new TRecordingForm(*Main, name, journal, QString(name) == "Liste");
        Main->MdiArea()->addSubWindow(form)->show();
    }
    Main->actProtokoll->trigger();   // not a receiving window: skipped
    ConnectByF2();
    Deliver({0x100, 0x200});
    // Front to back: the log window, then the last opened receiving window first.
    EXPECT_EQ(journal, QStringList({"Instrument2 100 1 RxMsg: 0", "Liste 100 1 RxMsg: 0", "Instrument1 100 0 RxMsg: 0",
                                    "Instrument2 200 1 RxMsg: 0", "Liste 200 1 RxMsg: 0", "Instrument1 200 0 RxMsg: 0"}));
    EXPECT_EQ(Panel(1), "RxMsg: 2");

    journal.clear();
    std::vector<TCanMsg> fifty(50);
    Backend->LastDevice->Receive(fifty);
    Main->Driver().TakeReceived();
    EXPECT_EQ(Main->RxCount, 52);
    // 50 frames to 3 windows make 150 lines, and each still shows the count of 2 from before this
    // batch.
    EXPECT_EQ(journal.filter("RxMsg: 2").size(), 150);   // the panel changes once, after the batch
    EXPECT_EQ(Panel(1), "RxMsg: 52");
}

namespace {

// A receiving window that, offered a frame of the given identifier, runs an action.
class TActingForm : public TRecordingForm {
public:
    TActingForm(TMainForm& owner, QString name, QStringList& journal, uint32_t id, std::function<void()> action)
        : TRecordingForm(owner, std::move(name), journal), Id(id), Action(std::move(action))
    {
    }
    // The offer is written to the journal before the action runs, so an action that closes windows
    // cannot change the order of what was recorded.
    void ReceiveMessage(const TCanMessage& message, bool& FreeIt) override
    {
        TRecordingForm::ReceiveMessage(message, FreeIt);
        if (message.Id == Id)
            Action();
    }

private:
    uint32_t Id;
    std::function<void()> Action;
};

// "name id" of each offer.
QStringList Offers(const QStringList& journal)
{
    QStringList offers;
    for (const QString& line : journal)
        offers << line.section(' ', 0, 1);
    return offers;
}

} // namespace

// The receiving windows are kept between batches: they follow windows that open, close
// or come to the front, and a window closed during a batch is offered nothing more.
TEST_F(ConnectionTest, ReceivingWindowsFollowOpeningClosingAndActivation)
{
    CreateMainForm();
    ConnectByF2();
    QStringList journal;
    // Opens the form as a subwindow, which also brings it to the front, and returns it for later
    // use.
    const auto open = [&](TRecordingForm* form) {
        Main->MdiArea()->addSubWindow(form)->show();
        return form;
    };
    TRecordingForm* a = open(new TRecordingForm(*Main, "A", journal));
    open(new TRecordingForm(*Main, "B", journal));
    Deliver({0x1});
    EXPECT_EQ(Offers(journal), QStringList({"B 1", "A 1"}));

    journal.clear();
    // A was opened first and so stood behind B; activating it has to change the order for the next
    // batch.
    Main->MdiArea()->setActiveSubWindow(a->SubWindow());
    Deliver({0x2});
    EXPECT_EQ(Offers(journal), QStringList({"A 2", "B 2"})) << "the activated window comes first";

    journal.clear();
    // A QPointer, because this window is closed below and the test must tell a closed window from
    // a deleted one.
    QPointer<TRecordingForm> c = open(new TRecordingForm(*Main, "C", journal));
    Deliver({0x3});
    EXPECT_EQ(Offers(journal), QStringList({"C 3", "A 3", "B 3"})) << "a new window gets the next batch";

    // The front window closes the one behind it during a batch, which is not deleted yet.
    journal.clear();
    // D is in front and acts on 0x5, so C is closed after D was offered that frame and before its
    // own turn.
    open(new TActingForm(*Main, "D", journal, 0x5, [&] { c->SubWindow()->close(); }));
    Deliver({0x4, 0x5, 0x6});
    // C must still exist here. Otherwise its missing lines would prove merely that it was deleted,
    // not that the batch passes over closed windows.
    ASSERT_FALSE(c.isNull());
    // C is there for 0x4 but is left out from 0x5 on, within the same frame that closed it.
    EXPECT_EQ(Offers(journal), QStringList({"D 4", "C 4", "A 4", "B 4", "D 5", "A 5", "B 5", "D 6", "A 6", "B 6"}));
    journal.clear();
    Deliver({0x7});
    EXPECT_EQ(Offers(journal), QStringList({"D 7", "A 7", "B 7"}));
    EXPECT_EQ(Main->RxCount, 7u);
}

TEST_F(ConnectionTest, FramesAreCountedWithoutReceivingWindows)
{
    CreateMainForm();
    ConnectByF2();
    // With no window to offer them to, the frames count all the same. The empty batch after it
    // must leave the count at 3.
    Deliver({1, 2, 3});
    Deliver({});
    EXPECT_EQ(Panel(1), "RxMsg: 3");
}

// Frames the window did not take before the queue was full: "Verloren: n" in red, shown only
// then; one log line when losing starts, one with the count once the window has caught up;
// "Zähler zurücksetzen" hides it again.
TEST_F(ConnectionTest, FramesLostWhileTheWindowIsHeldShowInRed)
{
    CreateMainForm();
    Main->actProtokoll->trigger();
    ConnectByF2();
    EXPECT_FALSE(Main->LostPanel->isVisible());
    constexpr size_t beyond = 7;
    // The test does not let the event loop run during this call, so the queue fills to its
    // capacity and the last 7 frames find no place.
    Backend->LastDevice->Receive(std::vector<TCanMsg>(TReceptionQueue::FrameCapacity + beyond));   // nothing taken meanwhile
    // The waits run the event loop, so here the window takes the frames by its own means and not
    // through a direct TakeReceived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->LostPanel->isVisible(); }, 10000));
    // The count ends at the capacity, 1048576 of the 1048583 frames sent: lost frames are not
    // counted as received.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->RxCount == TReceptionQueue::FrameCapacity; }, 10000));
    EXPECT_EQ(Main->LostCount, beyond);
    EXPECT_EQ(Main->LostPanel->text(), "Verloren: 7");
    EXPECT_EQ(Main->LostPanel->palette().color(QPalette::WindowText), QColor(Qt::red));
    const QStringList lines = qobject_cast<TProtokollForm*>(Main->LogWindow.data())->Lines();
    // Just the last two lines are compared, as the log already holds the one about connecting.
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({
        "Empfangspuffer voll (1048576 Nachrichten): weitere Nachrichten gehen verloren",
        "Empfangspuffer wieder frei: 7 Nachrichten verloren"}));

    Main->actZaehlerReset->trigger();
    EXPECT_FALSE(Main->LostPanel->isVisible());
    EXPECT_EQ(Main->LostCount, 0u);
}

TEST_F(ConnectionTest, ClosingTheMainWindowWhileConnectedDeliversNothingMore)
{
    CreateMainForm();
    QStringList journal;
    Main->MdiArea()->addSubWindow(new TRecordingForm(*Main, "Liste", journal, true))->show();
    ConnectByF2();
    // Turns null when the device is deleted, which is how the test learns that the adapter was
    // closed.
    QPointer<TFakeDevice> device = Backend->LastDevice;
    ASSERT_FALSE(device.isNull());
    // No TakeReceived follows, so these 100 frames are still waiting when the window goes.
    device->Receive(std::vector<TCanMsg>(100));   // read, not yet taken by the window
    Main.reset();
    QCoreApplication::processEvents();
    // processEvents leaves objects marked by deleteLater alone when no event loop is running, so
    // their deletion is sent on its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(device.isNull());   // the driver closed the adapter before the windows went
    EXPECT_TRUE(journal.isEmpty());
}

// A fresh install on a machine without CAN hardware: the simulator is the one adapter.
TEST_F(ConnectionTest, WithoutHardwareF2ConnectsTheSimulatorAtOnce)
{
    std::vector<std::unique_ptr<TCanBackend>> backends;
    backends.push_back(std::make_unique<TSimulatorBackend>());
    // The second backend looks for hardware through fake plugins that report none, which keeps the
    // result independent of the machine the test runs on.
    backends.push_back(std::make_unique<TSerialBusBackend>(std::make_unique<TFakePlugins>(NoHardware())));
    CreateMainForm({}, std::move(backends));
    Main->DongleListPopupPopup();
    EXPECT_EQ(MenuTexts(Main->DongleListPopup), QStringList({"Telvarin Simulator, Ser.Nr.: SIM00001"}));
    // One adapter in total, so the rule for a single adapter applies and no choice is asked for.
    ConnectByF2();
    EXPECT_TRUE(Prompts->Errors.isEmpty());
    EXPECT_TRUE(Main->Connection().Connected());
    EXPECT_EQ(Main->Settings().DongleSerienNr, "SIM00001");
}
