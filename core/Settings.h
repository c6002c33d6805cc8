#pragma once

#include <QString>
#include <cstdint>

// The program's settings as the settings file and the settings dialog hold them.
struct TSettings {
    bool Lizenz = true;            // show the Info dialog at start
    QString DongleSerienNr;
    int32_t RxRefresh = 0;         // ms; 0 or less: receive lists repaint per frame
    bool RxASCIIAnzeige = false;
    int32_t BaudIdx = 3;
    bool ListenOnly = true;
    bool VirtuelleBusse = false;   // list virtual buses even when no server of theirs runs
};
