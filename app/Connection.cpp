/*
 * Holds the state of the connection and steers the driver accordingly. Connect and Replay open
 * their device in different ways and meet in StartController, which marks the connection open and
 * starts the controller. Status reports come back through StatusEvent, which updates the picture
 * and closes the device itself when it drops out. The chosen adapter is kept in the settings by
 * serial number, not by its position in the list.
 */
#include "app/Connection.h"

#include "bus/ConnectionTexts.h"
#include "core/Settings.h"

#include <QFileInfo>
#include <QTime>
#include <utility>

namespace {
constexpr int MaxSerialLength = 9;
}

TConnection::TConnection(TCanDriver& driver, TSettings& settings, const TMonotonicClock& replayTime)
    : Driver(driver)
    , Settings(settings)
    , ReplayTime(replayTime)
{
}

QString TConnection::ActionCaption() const
{
    return IsConnected ? QStringLiteral("&Trennen") : QStringLiteral("&Verbinden");
}

TConnection::TConnectResult TConnection::Connect()
{
    QVector<TAdapterInfo> adapters;
    if (!Driver.DeviceInfoList(adapters)) {
        emit LogLine(QStringLiteral("Fehler beim Ermitteln der Dongle Anzahl."));
        return TConnectResult::CountUnknown;
    }
    if (adapters.isEmpty())
        return TConnectResult::NoAdapter;
    // A single adapter is taken without asking and replaces an earlier choice. With several, a
    // stored serial number counts as a choice even if it is not in the list; only an empty one
    // sends the user to choose.
    if (adapters.size() == 1)
        ChooseAdapter(0);
    else if (Settings.DongleSerienNr.isEmpty())
        return TConnectResult::ChooseAdapter;

    // DriverOpen takes no arguments, so adapter and speed have to be set on the driver before it
    // is called.
    Driver.DeviceSnr = Settings.DongleSerienNr;
    Driver.CanSpeed = Settings.BaudIdx;
    if (Driver.DriverOpen() != 0)
        return TConnectResult::Failed;
    // The bare serial number serves as the name if no listed adapter matches it.
    QString adapter = Settings.DongleSerienNr;
    for (const TAdapterInfo& info : adapters)
        if (info.SerialNumber == Settings.DongleSerienNr)
            adapter = QStringLiteral("%1 (%2)").arg(info.Description, info.SerialNumber);
    StartController(adapter);
    return TConnectResult::Connected;
}

TConnection::TConnectResult TConnection::Replay(const QString& fileName, TReplayPace pace)
{
    // Ownership of the replay device passes to the driver; the connection keeps no pointer to it.
    if (Driver.ReplayOpen(std::make_unique<TReplayDevice>(fileName, ReplayTime, std::move(pace))) != 0)
        return TConnectResult::Failed;
    StartController(QStringLiteral("Aufzeichnung „%1“").arg(QFileInfo(fileName).fileName()));
    return TConnectResult::Connected;
}

void TConnection::StartController(const QString& adapter)
{
    // Connected before the controller starts: a device may report the running bus
    // (green picture) while it starts, and that report must not be painted over.
    SetConnected(true, TConnectionPicture::Opened);
    Driver.CanSetMode(0, Settings.ListenOnly ? CanMode::ListenOnlyStart : CanMode::Start, CanMode::ClearAll);
    // Kept so that the line logged on disconnecting names the connection as it was opened, even if
    // the settings have changed since.
    ConnectionText = QStringLiteral("%1, %2, %3")
                         .arg(adapter, BitRateText(Driver.CanSpeed).trimmed(),
                              Settings.ListenOnly ? QStringLiteral("Lauschmodus") : QStringLiteral("Normalmodus"));
    emit LogLine(QStringLiteral("Verbunden: ") + ConnectionText);
}

void TConnection::Disconnect()
{
    // The device is closed while the driver is still open. CloseDevice also serves alone, when the
    // device drops out.
    CloseDevice();
    Driver.DriverClose();
}

void TConnection::CloseDevice()
{
    // Marked closed first: closing reports a status drop, which must not close again.
    const bool wasConnected = std::exchange(IsConnected, false);
    Driver.CanDeviceClose(0);
    SetConnected(false, TConnectionPicture::Disconnected);
    // Closing without a connection still resets the picture and emits Changed, but logs nothing.
    if (wasConnected)
        emit LogLine(QStringLiteral("Getrennt: ") + ConnectionText);
}

void TConnection::ChooseAdapter(int devicePosition)
{
    QString serial;
    // If the lookup fails, the earlier choice stays. A longer serial number is cut to its first
    // nine characters.
    if (Driver.SerialNumber(devicePosition, serial))
        Settings.DongleSerienNr = serial.left(MaxSerialLength);
}

void TConnection::StatusEvent(uint32_t deviceStatus)
{
    // A report of 0x0302 means driver status 2 and controller status 3.
    const auto driver = static_cast<uint8_t>(deviceStatus & 0xFF);
    const auto controller = static_cast<uint8_t>((deviceStatus >> 8) & 0xFF);
    // Only the fall from open or better to below open is a loss; a device that was not open before
    // closes nothing. The status values are compared by size, so their numeric order matters.
    if (DriverState >= DeviceStatus::DeviceOpen && driver < DeviceStatus::DeviceOpen && IsConnected)
        CloseDevice();
    // Tested against the previous status, so repeated reports of a running bus do not emit Changed
    // again.
    if (driver != DriverState && driver >= DeviceStatus::CanRunning) {
        ConnectionPicture = TConnectionPicture::Running;
        emit Changed();
    }
    // A device that drops out reports "unknown"; that is told by the loss, not as a state.
    if (controller != ControllerState && IsConnected && driver >= DeviceStatus::DeviceOpen)
        emit LogLine(QStringLiteral("%1 CAN-Controller: %2")
                         .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")), ControllerStateName(controller)));
    // Stored last, because the tests above compare the new report with the old one.
    DriverState = driver;
    ControllerState = controller;
}

void TConnection::SetConnected(bool connected, TConnectionPicture picture)
{
    IsConnected = connected;
    ConnectionPicture = picture;
    emit Changed();
}
