#pragma once

#include "bus/SerialBusListing.h"

#include <map>

namespace {

// Plugins as a machine may have them: what each lists, what really opens, whether a
// virtualcan server runs. Opening attempts are counted.
class TFakePlugins : public TCanBusPlugins {
public:
    std::map<QString, std::optional<QStringList>> Listed;   // nullopt: cannot list
    QStringList Openable;                                   // "plugin/interface"
    bool ServerAnswers = false;
    mutable QStringList OpenAttempts;

    QStringList Plugins() const override
    {
        QStringList names;
        for (const auto& [plugin, interfaces] : Listed)
            names << plugin;
        return names;
    }
    std::optional<QStringList> Interfaces(const QString& plugin) const override { return Listed.at(plugin); }
    bool CanOpen(const QString& plugin, const QString& interfaceName) const override
    {
        const QString key = plugin + QLatin1Char('/') + interfaceName;
        OpenAttempts << key;
        return Openable.contains(key);
    }
    bool VirtualServerAnswers() const override { return ServerAnswers; }
};

// A machine without CAN hardware: virtualcan names two buses, tinycan a channel
// whose library is missing, peakcan cannot list at all.
inline TFakePlugins NoHardware()
{
    TFakePlugins plugins;
    plugins.Listed = {{"socketcan", QStringList()},
                      {"virtualcan", QStringList({"can0", "can1"})},
                      {"tinycan", QStringList({"can0.0"})},
                      {"peakcan", std::nullopt}};
    return plugins;
}

} // namespace
