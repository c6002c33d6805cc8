#include "tests/DriverFrames.h"
#include "tests/MainFormFixture.h"

#include <vector>

namespace {

class BusLoadPanelTest : public MainFormFixture {
protected:
    void Deliver(const TCanMsg& frame, int count)
    {
        const std::vector<TCanMsg> frames(size_t(count), frame);
        if (count == 0) {   // an empty batch: the queue hands on none, the main window takes one
            Main->CanDriverCanRxDEvent(0, frames.data(), 0);
            return;
        }
        Backend->LastDevice->Receive(frames);
        Main->Driver().TakeReceived();
    }
    QString ToolTip() const { return Main->StatusPanels[PanelBusLoad]->toolTip(); }
};

} // namespace

// A frame rate at a bit rate: the load shows once the second is over, the peak stays in
// the tool tip, a second without frames reads 0 when the panel's own timer ends it.
TEST_F(BusLoadPanelTest, ShowsTheLastSecondsLoadAndThePeakSinceConnecting)
{
    struct TCase {
        int BaudIdx;
        TCanMsg Frame;   // its bits on the bus in the comment
        int PerSecond;
        const char* Load;
        const char* Half;
    };
    const TCase cases[] = {
        {4, Frame(0x19F, 1, {0xA8}), 500, "22,8 %", "11,4 %"},                  // 57 bits at 125 kbit/s
        {8, Frame(0x7FF, 0), 1000, "5,0 %", "2,5 %"},                           // 50 bits at 1000 kbit/s
        {0, Frame(0, DriverFlags::Extended), 100, "74,0 %", "37,0 %"},          // 74 bits at 10 kbit/s
    };
    CreateMainForm();
    EXPECT_EQ(Panel(PanelBusLoad), "Buslast: –");
    EXPECT_EQ(ToolTip(), "");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.BaudIdx);
        Main->Settings().BaudIdx = c.BaudIdx;
        ScreenTime.SetMs(10'000);
        Main->Connect();
        ASSERT_TRUE(Main->Connection().Connected());
        EXPECT_EQ(Panel(PanelBusLoad), "Buslast: 0,0 %");

        for (int ms = 0; ms < 1000; ms += 100) {
            ScreenTime.SetMs(10'000 + ms);
            Deliver(c.Frame, c.PerSecond / 10);
        }
        EXPECT_EQ(Panel(PanelBusLoad), "Buslast: 0,0 %");   // the second is not over yet
        ScreenTime.SetMs(11'000);
        Deliver(c.Frame, c.PerSecond / 2);   // counts in the next second
        EXPECT_EQ(Panel(PanelBusLoad), QStringLiteral("Buslast: ") + c.Load);
        EXPECT_EQ(ToolTip(), QStringLiteral("Höchste Buslast seit dem Verbinden: ") + c.Load);

        ScreenTime.SetMs(12'000);
        Deliver(c.Frame, 0);
        EXPECT_EQ(Panel(PanelBusLoad), QStringLiteral("Buslast: ") + c.Half);
        EXPECT_EQ(ToolTip(), QStringLiteral("Höchste Buslast seit dem Verbinden: ") + c.Load);

        ScreenTime.SetMs(13'000);   // no frame comes: the timer ends the second
        EXPECT_TRUE(QTest::qWaitFor([&] { return Panel(PanelBusLoad) == "Buslast: 0,0 %"; }, 10000));

        Main->actVerbinden->trigger();   // disconnects
        EXPECT_EQ(Panel(PanelBusLoad), "Buslast: –");
        EXPECT_EQ(ToolTip(), "");
    }
}
