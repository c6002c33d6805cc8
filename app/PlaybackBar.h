#pragma once

#include "traces/RecordingDuration.h"
#include "traces/ReplayDevice.h"

#include <QToolBar>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QSlider;
class TCanDriver;

// The bar of a recording being played ("Aufzeichnung abspielen..."), shown while it plays:
// pause, one step, the speed, the place in the recording's time and "Wiederholen". A jump
// back empties the receive lists and plays them the recording from its start up to the place.
class TPlaybackBar : public QToolBar {
    Q_OBJECT
public:
    TPlaybackBar(QWidget* parent, TCanDriver& driver, std::function<void()> emptyLists);

    // A replay of `fileName` with `progress` began, at the recorded pace. Until the file's
    // duration is known the bar shows the place alone and the slider waits.
    void Playing(std::shared_ptr<TReplayProgress> progress, const QString& fileName);
    void Stopped();
    // The place after frames came.
    void ShowPlace();
    // To the slider's place.
    void Jump();

    QAction* PauseAction;   // checked while paused
    QAction* StepAction;    // while paused
    QComboBox* SpeedBox;
    QSlider* PlaceSlider;   // thousandths of the recording; disabled until its duration is known
    QLabel* TimeLabel;
    QAction* LoopAction;

private:
    void Control(const std::function<void(TReplayDevice&)>& control, bool dropWaiting = false);

    TCanDriver& Driver;
    std::function<void()> EmptyLists;
    std::shared_ptr<TReplayProgress> Progress;
    std::unique_ptr<TRecordingDuration> Duration;   // while it is read
    int64_t DurationUs = -1;                          // -1: not yet known
};
