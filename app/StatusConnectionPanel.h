#pragma once

#include "ui/StatusPanel.h"

class TConnection;
class TImageList;
struct TSettings;

// Status panel 0: the connection picture and the chosen bit rate.
class TStatusConnectionPanel : public TStatusPanel {
    Q_OBJECT
public:
    TStatusConnectionPanel(TRefreshClock& clock, const TImageList& pictures, const TConnection& connection, const TSettings& settings);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TImageList& Pictures;
    const TConnection& Connection;
    const TSettings& Settings;
};
