#pragma once

#include <QMenu>

class TCanDriver;
class TConnection;
struct TSettings;

// The drop-down menu of the connect button: every adapter the driver lists, the chosen
// one checked. Choosing one only stores it; the user connects afterwards.
class TAdapterMenu : public QMenu {
public:
    TAdapterMenu(TCanDriver& driver, TConnection& connection, const TSettings& settings, QWidget* parent);

    // Lists the adapters anew; runs each time the menu opens.
    void DongleListPopupPopup();

private:
    void OnPopupMenuItemClick(int devicePosition);

    TCanDriver& Driver;
    TConnection& Connection;
    const TSettings& Settings;
};
