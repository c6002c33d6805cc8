/*
 * Asks Qt's CAN bus plugins for their interfaces and reduces them to those that can be opened.
 * OpenableInterfaces holds the rules and reaches Qt only through the TCanBusPlugins it is given;
 * probing, by opening a device or calling the local server, happens only where a plugin's own list
 * does not settle the matter.
 */
#include "bus/SerialBusListing.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QTcpSocket>
#include <memory>

namespace {

const QString VirtualCan = QStringLiteral("virtualcan");
constexpr quint16 VirtualCanPort = 35468;
// The probe blocks its caller for up to this long.
constexpr int ServerAnswerMs = 300;

// These plugins name channels whether or not an adapter or its library is there.
bool ListsWithoutLooking(const QString& plugin)
{
    return plugin == QLatin1String("tinycan") || plugin == QLatin1String("systeccan");
}

} // namespace

QStringList TQtCanBusPlugins::Plugins() const
{
    return QCanBus::instance()->plugins();
}

std::optional<QStringList> TQtCanBusPlugins::Interfaces(const QString& plugin) const
{
    QString error;
    const QList<QCanBusDeviceInfo> devices = QCanBus::instance()->availableDevices(plugin, &error);
    // Only the error text tells a plugin that cannot list from one that has no interfaces; the
    // latter returns an empty list.
    if (!error.isEmpty())
        return std::nullopt;
    QStringList names;
    for (const QCanBusDeviceInfo& info : devices)
        names << info.name();
    return names;
}

bool TQtCanBusPlugins::CanOpen(const QString& plugin, const QString& interfaceName) const
{
    const std::unique_ptr<QCanBusDevice> device(QCanBus::instance()->createDevice(plugin, interfaceName));
    if (!device || !device->connectDevice())
        return false;
    device->disconnectDevice();
    return true;
}

bool TQtCanBusPlugins::VirtualServerAnswers() const
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), VirtualCanPort);
    const bool answered = socket.waitForConnected(ServerAnswerMs);
    socket.abort();
    return answered;
}

QList<TBusInterface> OpenableInterfaces(const TCanBusPlugins& plugins, bool virtualBuses,
                                        const std::function<bool(const TBusInterface&)>& inUse)
{
    QList<TBusInterface> interfaces;
    for (const QString& plugin : plugins.Plugins()) {
        // The server is probed only for virtualcan, and only when virtual buses were not asked
        // for.
        if (plugin == VirtualCan && !virtualBuses && !plugins.VirtualServerAnswers())
            continue;
        const std::optional<QStringList> names = plugins.Interfaces(plugin);
        if (!names)
            continue;   // no vendor library: no adapters of this kind here
        for (const QString& name : *names) {
            const TBusInterface bus{plugin, name};
            // The order matters: a bus in use is kept without a trial, since opening it a second
            // time would fail and hide it.
            if (ListsWithoutLooking(plugin) && !inUse(bus) && !plugins.CanOpen(plugin, name))
                continue;
            interfaces.append(bus);
        }
    }
    return interfaces;
}
