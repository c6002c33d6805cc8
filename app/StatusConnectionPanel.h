#pragma once

#include "app/StatusPanel.h"

class TMainForm;

// Status panel 0: the connection picture and the chosen bit rate.
class TStatusConnectionPanel : public TStatusPanel {
    Q_OBJECT
public:
    explicit TStatusConnectionPanel(TMainForm& owner);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TMainForm& MainForm;
};
