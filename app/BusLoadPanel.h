#pragma once

#include "bus/BusLoad.h"
#include "ui/StatusPanel.h"

#include <QTimer>

// The status bar's bus load: the last whole second's load in percent of the bit rate,
// the highest since connecting in the tool tip. Seconds count by the refresh clock's time.
class TBusLoadPanel : public TStatusPanel {
    Q_OBJECT
public:
    explicit TBusLoadPanel(TRefreshClock& clock, QWidget* parent = nullptr);

    // A bit rate of 0 (not known) shows no load.
    void SetConnected(bool connected, int bitRate);
    // Frames on the bus now.
    void Count(const TCanMsg* frames, int count);

private:
    void Advance();
    void Show();
    void ArmTimer();

    const TRefreshClock& Clock;
    TBusLoadMeter Meter;
    QTimer SecondTimer;   // brings the second's end when no frame does
    bool Connected = false;
};
