// The send list's rows run on its sending thread: they keep going while the window's thread
// is held, and what they sent is counted and logged exactly once the window takes it.
#include "dialogs/Protokoll.h"
#include "tests/ManualClock.h"
#include "tests/SendenFixture.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QStatusBar>
#include <QThread>
#include <thread>

namespace {

constexpr int WaitMs = 10000;

// Holds the calling thread, which takes no event meanwhile, until `done` or the bound.
template <typename TDone>
bool WaitHoldingThread(TDone done)
{
    const QDeadlineTimer deadline(WaitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

int Count(const QVector<TCanMsg>& frames, uint32_t id)
{
    return int(std::count_if(frames.begin(), frames.end(), [id](const TCanMsg& frame) { return frame.Id == id; }));
}

} // namespace

class SendingThreadTest : public SendenFixture, public ::testing::WithParamInterface<bool> {
protected:
    TManualClock Now;   // read on the sending thread until the window has gone

    TFakeDevice* Connect(bool listenOnly)
    {
        Main->Settings().ListenOnly = listenOnly;
        Main->actVerbinden->trigger();
        return Backend->LastDevice;
    }

    TProtokollForm* OpenLog()
    {
        Main->actProtokoll->trigger();
        return qobject_cast<TProtokollForm*>(Main->LogWindow.data());
    }

    // Auto rows 0 (identifier 1, every millisecond) and 1 (identifier 2, every 4 ms).
    void TwoAutoRows()
    {
        Type(12, 1, "1");
        Space(11, 1);
        Type(0, 1, "1");
        ClickButton(Senden->HinzufuegenBtn);
        Type(0, 2, "2");
        Type(12, 2, "4");
        Space(11, 2);
    }
};

// While the test holds the window's thread, the clock goes on 20 ms and the rows keep their
// grid: the adapter is offered every frame that falls due at once. Afterwards the window
// counts and logs exactly what the adapter took, or what it refused in listen-only mode.
TEST_P(SendingThreadTest, RowsKeepTheirGridWhileTheWindowIsHeld)
{
    const bool listenOnly = GetParam();
    OpenSendList();
    TFakeDevice* device = Connect(listenOnly);
    ASSERT_NE(device, nullptr);
    TProtokollForm* log = OpenLog();
    ASSERT_NE(log, nullptr);
    Senden->SetClock(Now, true);
    TwoAutoRows();
    Senden->GeneralChecker->setChecked(true);
    Senden->AutoSendenTick();   // both rows run from 0 on
    for (int ms = 1; ms <= 20; ++ms) {
        Now.SetMs(ms);
        ASSERT_TRUE(WaitHoldingThread([&] { return device->Offered == ms + ms / 4; })) << ms << ": " << device->Offered;
    }

    Senden->GeneralChecker->setChecked(false);   // takes what was sent meanwhile
    EXPECT_EQ(Main->statusBar()->currentMessage().startsWith("Nicht gesendet: Der Lauschmodus"), listenOnly);
    Now.SetMs(21);
    Senden->AutoSendenTick();                     // the rows stop
    QStringList expected = {"Senden Nr.: 0 zyklisch alle 1 ms", "Senden Nr.: 1 zyklisch alle 4 ms"};
    if (listenOnly)
        expected << "Lauschmodus: Nachrichten werden nicht gesendet";
    const int taken0 = listenOnly ? 0 : 20;
    const int taken1 = listenOnly ? 0 : 5;
    expected << QString("Senden Nr.: 0 zyklisch beendet, %1 Nachrichten gesendet").arg(taken0)
             << QString("Senden Nr.: 1 zyklisch beendet, %1 Nachrichten gesendet").arg(taken1);
    EXPECT_EQ(log->Lines(), expected);
    EXPECT_EQ(Main->TxCount, uint64_t(taken0 + taken1));
    const QVector<TCanMsg> frames = device->Transmitted;
    EXPECT_EQ(Count(frames, 1), taken0);
    EXPECT_EQ(Count(frames, 2), taken1);
    EXPECT_EQ(device->Offered, 25);
}

INSTANTIATE_TEST_SUITE_P(Modes, SendingThreadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ListenOnly" : "Normal"; });

// Rows running by the system's clock: a click goes out in order with them; disconnecting
// ends what the adapter takes, and the count is exact when the refusals begin; closing the
// program while they run neither hangs nor sends through a driver that is gone.
TEST_F(SendingThreadTest, DisconnectAndProgramCloseWhileRowsRun)
{
    OpenSendList();
    TFakeDevice* device = Connect(false);
    ASSERT_NE(device, nullptr);
    TProtokollForm* log = OpenLog();
    ASSERT_NE(log, nullptr);
    TwoAutoRows();
    Senden->GeneralChecker->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return device->Transmitted.size() >= 20; }, WaitMs));
    Click(13, 2);
    ASSERT_TRUE(log->Lines().contains("Senden Nr.: 1"));

    Main->actVerbinden->trigger();
    const qsizetype taken = device->Transmitted.size();   // the device goes once events run
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->Lines().contains("Nicht verbunden: Nachrichten werden nicht gesendet"); },
                                WaitMs));
    EXPECT_EQ(Main->TxCount, uint64_t(taken));

    device = Connect(false);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return device->Transmitted.size() >= 20; }, WaitMs));
    Main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
