#include "app/PlaybackBar.h"
#include "lists/Empfang.h"
#include "tests/CandumpLogs.h"
#include "tests/MainFormFixture.h"
#include "tests/TimersDue.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

namespace {

using namespace CandumpLogs;

// A replay of ten frames 100 ms apart, on time the test moves, into a trace.
class PlaybackBarTest : public MainFormFixture {
protected:
    TManualClock BusTime;
    TEmpfangForm* List = nullptr;

    void SetUp() override
    {
        ReplayTime = &BusTime;
        CreateMainForm();
        Main->actEmpfangsFenster->trigger();
        List = qobject_cast<TEmpfangForm*>(Main->ChildWindows().front());
        List->ProtokollRadio->click();
        QByteArray log;
        for (uint32_t i = 0; i < 10; ++i)
            log += QByteArray::fromStdString(Format(Frame(0x100 + i, 1, {uint8_t(i)}, 1000, i * 100'000))) + '\n';
        Prompts->FileNames = {WriteFile(Folder, "zehntel.log", log)};
        Main->actAufzeichnungAbspielen->trigger();
    }

    bool AwaitEntries(size_t count) { return QTest::qWaitFor([&] { return List->EntryCount() == count; }, 10000); }
};

TEST_F(PlaybackBarTest, TheBarPacesStepsAndJumpsTheReplayAndGoesWithIt)
{
    TPlaybackBar& bar = Main->Playback();
    ASSERT_TRUE(bar.isVisible());
    QStringList speeds;
    for (int i = 0; i < bar.SpeedBox->count(); ++i)
        speeds << bar.SpeedBox->itemText(i);
    EXPECT_EQ(speeds, QStringList({"0,1 ×", "0,5 ×", "1 ×", "2 ×", "10 ×", "100 ×", "max"}));
    EXPECT_EQ(bar.SpeedBox->currentText(), "1 ×");
    // The duration is read beside the replay: until it is known, the place alone.
    EXPECT_FALSE(bar.PlaceSlider->isEnabled());
    EXPECT_EQ(bar.TimeLabel->text(), "0,000 s");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.PlaceSlider->isEnabled(); }, 10000));
    ASSERT_TRUE(AwaitEntries(1));
    EXPECT_EQ(bar.TimeLabel->text(), "0,000 s / 0,900 s");

    emit bar.SpeedBox->activated(4);   // 10 ×: the frame 100 ms in comes after 10 ms
    BusTime.SetMs(9);
    ASSERT_TRUE(RunTimersDueWithin(50));
    EXPECT_EQ(List->EntryCount(), 1u);
    BusTime.SetMs(10);
    ASSERT_TRUE(AwaitEntries(2));

    bar.PauseAction->trigger();
    BusTime.SetMs(1000);
    ASSERT_TRUE(RunTimersDueWithin(50));
    EXPECT_EQ(List->EntryCount(), 2u);
    bar.StepAction->trigger();
    ASSERT_TRUE(AwaitEntries(3));
    EXPECT_EQ(bar.TimeLabel->text(), "0,200 s / 0,900 s");
    EXPECT_EQ(bar.PlaceSlider->value(), 222);

    // Back to 0,450 s: the list holds the recording's first five frames again, and only them.
    bar.PlaceSlider->setSliderPosition(500);
    bar.Jump();
    ASSERT_TRUE(AwaitEntries(5));
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(List->Entry(i).Id, 0x100 + i);
    EXPECT_EQ(bar.TimeLabel->text(), "0,400 s / 0,900 s");

    Press(QKeySequence(Qt::Key_F2));
    EXPECT_FALSE(bar.isVisible());
}

} // namespace
