#pragma once

#include "bus/CanDriver.h"
#include "traces/ReplayDevice.h"

#include <QObject>
#include <QString>
#include <cstdint>

struct TSettings;

// The connection picture of status panel 0: its index in the USB image list.
enum class TConnectionPicture { Disconnected = 0, Opened = 1, Running = 2 };

// The panels of the main window's status bar, left to right.
enum TStatusPanelIndex { PanelConnection, PanelRxCount, PanelTxCount, PanelController, PanelDriver, PanelBusLoad, PanelCount };

// The connection to the chosen adapter: choosing it, connecting, disconnecting and
// following the driver's status reports. Widget-free; the main window shows what it reports.
class TConnection : public QObject {
    Q_OBJECT
public:
    enum class TConnectResult {
        Connected,
        Failed,          // the driver reported why
        CountUnknown,    // the number of adapters could not be had (logged)
        NoAdapter,
        ChooseAdapter,   // several adapters and none chosen yet
    };

    // `replayTime`: what a replay of a recording paces itself by.
    TConnection(TCanDriver& driver, TSettings& settings, const TMonotonicClock& replayTime = TMonotonicClock::System());

    bool Connected() const { return IsConnected; }
    uint8_t DriverStatus() const { return DriverState; }
    uint8_t ControllerStatus() const { return ControllerState; }
    TConnectionPicture Picture() const { return ConnectionPicture; }
    // Caption of the connect action.
    QString ActionCaption() const;

    TConnectResult Connect();
    // Connects a replay of a recording in place of an adapter: Connected or Failed.
    TConnectResult Replay(const QString& fileName, TReplayPace pace = {});
    void Disconnect();
    void CloseDevice();
    // The adapter at that position of the driver's list becomes the chosen one.
    void ChooseAdapter(int devicePosition);
    // A status report of the driver: driver status in the low byte, controller status above.
    void StatusEvent(uint32_t deviceStatus);

signals:
    // Connected or the picture changed.
    void Changed();
    void LogLine(const QString& text);

private:
    void SetConnected(bool connected, TConnectionPicture picture);
    // `adapter` names what was opened in the log lines of connecting and disconnecting.
    void StartController(const QString& adapter);

    TCanDriver& Driver;
    TSettings& Settings;
    const TMonotonicClock& ReplayTime;
    bool IsConnected = false;
    uint8_t DriverState = 0;
    uint8_t ControllerState = 0;
    TConnectionPicture ConnectionPicture = TConnectionPicture::Disconnected;
    QString ConnectionText;   // adapter, bit rate and mode of the open connection
};
