#pragma once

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

    // A replay with `progress` began, at the recorded pace.
    void Playing(std::shared_ptr<TReplayProgress> progress);
    void Stopped();
    // The place after frames came.
    void ShowPlace();
    // To the slider's place.
    void Jump();

    QAction* PauseAction;   // checked while paused
    QAction* StepAction;    // while paused
    QComboBox* SpeedBox;
    QSlider* PlaceSlider;   // thousandths of the recording
    QLabel* TimeLabel;
    QAction* LoopAction;

private:
    void Control(const std::function<void(TReplayDevice&)>& control, bool dropWaiting = false);

    TCanDriver& Driver;
    std::function<void()> EmptyLists;
    std::shared_ptr<TReplayProgress> Progress;
};
