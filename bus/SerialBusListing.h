#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What Qt's CAN bus plugins offer, behind an interface so that the rules of the adapter
// list can be checked with fake plugins.
class TCanBusPlugins {
public:
    virtual ~TCanBusPlugins() = default;
    virtual QStringList Plugins() const = 0;
    // The interfaces the plugin lists; nothing when it cannot list (vendor library missing).
    virtual std::optional<QStringList> Interfaces(const QString& plugin) const = 0;
    // Opens the interface and closes it again.
    virtual bool CanOpen(const QString& plugin, const QString& interfaceName) const = 0;
    // Whether a virtualcan server answers on its local port.
    virtual bool VirtualServerAnswers() const = 0;
};

// The plugins as Qt loads them.
class TQtCanBusPlugins : public TCanBusPlugins {
public:
    QStringList Plugins() const override;
    std::optional<QStringList> Interfaces(const QString& plugin) const override;
    bool CanOpen(const QString& plugin, const QString& interfaceName) const override;
    bool VirtualServerAnswers() const override;
};

struct TBusInterface {
    QString Plugin;
    QString InterfaceName;
    bool operator==(const TBusInterface&) const = default;
};

// The interfaces that can be opened, in plugin order:
// - what a plugin lists from the system (SocketCAN interfaces, vendor libraries);
// - virtualcan buses only when their server answers or virtual buses are asked for;
// - of a plugin that lists fixed names without looking at the hardware, only those
//   that open (or that Telvarin has open already: `inUse`).
QList<TBusInterface> OpenableInterfaces(const TCanBusPlugins& plugins, bool virtualBuses,
                                        const std::function<bool(const TBusInterface&)>& inUse);
