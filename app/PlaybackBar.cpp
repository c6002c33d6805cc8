/*
 * Steers a running replay and shows how far it is. User input ends in Control, which passes a call
 * through the driver to the replay device; the way back is the shared TReplayProgress that
 * ShowPlace reads. Playing must come first: without Progress, ShowPlace, Jump and Control return
 * at once, and Stopped brings that state back. Slider and jumps also need DurationUs, which
 * arrives later by a signal from TRecordingDuration.
 */
#include "app/PlaybackBar.h"

#include "bus/CanDriver.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>

namespace {
constexpr int SliderSteps = 1000;

const struct {
    const char* Text;
    double Speed;   // 0: as fast as the windows take it
} Speeds[] = {{"0,1 ×", 0.1}, {"0,5 ×", 0.5}, {"1 ×", 1}, {"2 ×", 2}, {"10 ×", 10}, {"100 ×", 100}, {"max", 0}};
// Index into Speeds, "1 ×"; it has to follow when rows are added before it.
constexpr int RecordedPace = 2;

QString SecondsText(int64_t us)
{
    return QLocale(QLocale::German).toString(double(us) / 1e6, 'f', 3) + QStringLiteral(" s");
}
}

TPlaybackBar::TPlaybackBar(QWidget* parent, TCanDriver& driver, std::function<void()> emptyLists)
    : QToolBar(QStringLiteral("Wiedergabe"), parent)
    , SpeedBox(new QComboBox(this))
    , PlaceSlider(new QSlider(Qt::Horizontal, this))
    , TimeLabel(new QLabel(this))
    , Driver(driver)
    , EmptyLists(std::move(emptyLists))
{
    setMovable(false);
    setFloatable(false);
    PauseAction = addAction(QStringLiteral("Pause"));
    PauseAction->setCheckable(true);
    // toggled also fires for setChecked in code, which is why Playing blocks the signals while it
    // resets the actions.
    connect(PauseAction, &QAction::toggled, this, [this](bool paused) {
        StepAction->setEnabled(paused);
        Control([paused](TReplayDevice& device) { device.SetPaused(paused); });
    });
    StepAction = addAction(QStringLiteral("Schritt"));
    StepAction->setToolTip(QStringLiteral("Die nächste Nachricht (während der Pause)"));
    connect(StepAction, &QAction::triggered, this, [this] { Control([](TReplayDevice& device) { device.Step(); }); });
    for (const auto& speed : Speeds)
        SpeedBox->addItem(QString::fromUtf8(speed.Text));
    SpeedBox->setToolTip(QStringLiteral("Geschwindigkeit; max: so schnell die Fenster nachkommen"));
    addWidget(SpeedBox);
    // activated fires for a choice by the user, not for setCurrentIndex, so resetting the box in
    // Playing sends no speed to the device.
    connect(SpeedBox, &QComboBox::activated, this, [this](int index) {
        const double speed = Speeds[index].Speed;
        Control([speed](TReplayDevice& device) { device.SetSpeed(speed); });
    });
    PlaceSlider->setRange(0, SliderSteps);
    PlaceSlider->setMinimumWidth(160);
    addWidget(PlaceSlider);
    connect(PlaceSlider, &QSlider::sliderReleased, this, &TPlaybackBar::Jump);
    // Keys, wheel and clicks beside the handle release no slider, so they jump from here. A drag
    // is left to sliderReleased, which gives one jump instead of one per mouse move.
    connect(PlaceSlider, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            QMetaObject::invokeMethod(this, &TPlaybackBar::Jump, Qt::QueuedConnection);   // once the slider has moved
    });
    addWidget(TimeLabel);
    LoopAction = addAction(QStringLiteral("Wiederholen"));
    LoopAction->setCheckable(true);
    LoopAction->setToolTip(QStringLiteral("Am Ende von vorn beginnen"));
    connect(LoopAction, &QAction::toggled, this, [this](bool loop) { Control([loop](TReplayDevice& device) { device.SetLoop(loop); }); });
    hide();
}

void TPlaybackBar::Playing(std::shared_ptr<TReplayProgress> progress, const QString& fileName)
{
    Progress = std::move(progress);
    DurationUs = -1;
    // Replacing the object destroys the one before, so a late Found of an earlier file cannot set
    // this file's duration.
    Duration = std::make_unique<TRecordingDuration>(fileName);
    connect(Duration.get(), &TRecordingDuration::Found, this, [this](int64_t durationUs) {
        DurationUs = durationUs;
        ShowPlace();
    });
    {
        const QSignalBlocker pause(PauseAction), loop(LoopAction);
        PauseAction->setChecked(false);
        LoopAction->setChecked(false);
    }
    // Done by hand, since the blocked toggled signal did not do it.
    StepAction->setEnabled(false);
    SpeedBox->setCurrentIndex(RecordedPace);
    ShowPlace();
    show();
}

void TPlaybackBar::Stopped()
{
    Progress.reset();
    Duration.reset();
    hide();
}

void TPlaybackBar::ShowPlace()
{
    if (!Progress)
        return;
    // Read once, so that slider and label show the same moment.
    const int64_t played = Progress->PlayedUs;
    PlaceSlider->setEnabled(DurationUs >= 0);
    if (DurationUs < 0) {
        PlaceSlider->setValue(0);
        TimeLabel->setText(SecondsText(played));
        return;
    }
    // A handle held by the user is left where it is. Multiplied before dividing because the
    // division is whole-numbered: 15 s of 60 s gives 15000000 * 1000 / 60000000 = 250. A recording
    // of zero length stays at 0 and avoids dividing by zero.
    if (!PlaceSlider->isSliderDown())
        PlaceSlider->setValue(DurationUs > 0 ? int(played * SliderSteps / DurationUs) : 0);
    TimeLabel->setText(SecondsText(played) + QStringLiteral(" / ") + SecondsText(DurationUs));
}

void TPlaybackBar::Jump()
{
    // A queued jump may arrive after Stopped has dropped Progress.
    if (!Progress || DurationUs < 0)
        return;
    // The reverse of ShowPlace: position 250 of a 60 s recording is 15 s.
    const int64_t place = DurationUs * PlaceSlider->sliderPosition() / SliderSteps;
    const bool back = place < Progress->PlayedUs;
    // Emptied first: every frame the windows get after this belongs to the new pass.
    if (back)
        EmptyLists();
    // Going back also asks the driver to drop what waits, since those frames belong to the pass
    // just left.
    Control([place](TReplayDevice& device) { device.Seek(place); }, back);
    ShowPlace();
}

void TPlaybackBar::Control(const std::function<void(TReplayDevice&)>& control, bool dropWaiting)
{
    if (!Progress)
        return;
    // A device that is no replay is left alone. `control` is captured by reference, so it has to
    // run before this call returns.
    Driver.CallDevice([&](TCanDevice& device) {
        if (auto* replay = qobject_cast<TReplayDevice*>(&device))
            control(*replay);
    }, dropWaiting);
}
