/*
 * Rebuilds the list of CAN adapters whenever the menu is about to open and keeps nothing between
 * openings. A triggered entry passes its position in the driver's list to the connection, which
 * looks up the serial number and stores it; the check mark compares that stored number with each
 * adapter listed.
 */
#include "app/AdapterMenu.h"

#include "app/Connection.h"
#include "bus/CanDriver.h"
#include "core/Settings.h"

TAdapterMenu::TAdapterMenu(TCanDriver& driver, TConnection& connection, const TSettings& settings, QWidget* parent)
    : QMenu(parent)
    , Driver(driver)
    , Connection(connection)
    , Settings(settings)
{
    connect(this, &QMenu::aboutToShow, this, &TAdapterMenu::DongleListPopupPopup);
}

void TAdapterMenu::DongleListPopupPopup()
{
    clear();
    int count = 0;
    // The menu is already cleared, so a failed query leaves it empty, while a count of zero gives
    // a disabled entry.
    if (!Driver.DeviceCount(count))
        return;
    if (count == 0) {
        addAction(QStringLiteral("Kein Dongle verfügbar"))->setEnabled(false);
        return;
    }
    QVector<TAdapterInfo> devices;
    if (!Driver.DeviceInfoList(devices))
        return;
    for (int position = 0; position < devices.size(); ++position) {
        const TAdapterInfo& device = devices[position];
        QAction* item = addAction(device.Description + QStringLiteral(", Ser.Nr.: ") + device.SerialNumber);
        item->setData(position);
        // The choice is locked while a connection is open.
        item->setEnabled(!Connection.Connected());
        item->setCheckable(true);
        item->setChecked(device.SerialNumber == Settings.DongleSerienNr);
        connect(item, &QAction::triggered, this, [this, position] { OnPopupMenuItemClick(position); });
    }
}

void TAdapterMenu::OnPopupMenuItemClick(int devicePosition)
{
    Connection.ChooseAdapter(devicePosition);
}
