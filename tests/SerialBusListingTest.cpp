/*
 * Checks which CAN adapters are offered for opening, using a fake set of plugins in place of real
 * drivers. The listing tests start from NoHardware(), adjust what the fake reports, and compare
 * what OpenableInterfaces returns or which channels it tried to open. The last test goes through
 * TSerialBusBackend instead, where interfaces appear as serial numbers that CreateDevice accepts
 * or refuses.
 */
#include "bus/SerialBusBackend.h"
#include "bus/SerialBusListing.h"
#include "tests/FakePlugins.h"

#include <gtest/gtest.h>

namespace {

QStringList Names(const QList<TBusInterface>& interfaces)
{
    QStringList names;
    for (const TBusInterface& bus : interfaces)
        names << bus.Plugin + QLatin1Char('/') + bus.InterfaceName;
    return names;
}

const auto NothingInUse = [](const TBusInterface&) { return false; };

} // namespace

TEST(SerialBusListing, OnlyAdaptersThatCanBeOpenedAreListed)
{
    struct TCase {
        const char* Name;
        // Changes a fresh fake for its own case only, so no case depends on an earlier one.
        std::function<void(TFakePlugins&)> Machine;
        bool VirtualBuses;
        QStringList Expected;
    };
    const TCase cases[] = {
        {"no hardware, no virtual bus", [](TFakePlugins&) {}, false, {}},
        {"virtual buses asked for", [](TFakePlugins&) {}, true, {"virtualcan/can0", "virtualcan/can1"}},
        {"a virtualcan server runs", [](TFakePlugins& p) { p.ServerAnswers = true; }, false,
         {"virtualcan/can0", "virtualcan/can1"}},
        {"SocketCAN interfaces that exist", [](TFakePlugins& p) { p.Listed["socketcan"] = QStringList({"can0", "vcan0"}); },
         false, {"socketcan/can0", "socketcan/vcan0"}},
        {"a fixed channel whose adapter opens", [](TFakePlugins& p) { p.Openable << "tinycan/can0.0"; }, false,
         {"tinycan/can0.0"}},
    };
    for (const TCase& c : cases) {
        TFakePlugins plugins = NoHardware();
        c.Machine(plugins);
        // The comparison includes the order. The name identifies the failing case, since they all
        // share this line.
        EXPECT_EQ(Names(OpenableInterfaces(plugins, c.VirtualBuses, NothingInUse)), c.Expected) << c.Name;
    }
}

TEST(SerialBusListing, ChannelsOfPluginsThatLookAtTheHardwareAreNotProbed)
{
    TFakePlugins plugins = NoHardware();
    plugins.Listed["socketcan"] = QStringList({"can0"});
    plugins.ServerAnswers = true;
    OpenableInterfaces(plugins, false, NothingInUse);
    // Both socketcan and virtualcan are present here, yet only the tinycan channel may be tried.
    EXPECT_EQ(plugins.OpenAttempts, QStringList({"tinycan/can0.0"}));
}

TEST(SerialBusListing, AChannelTelvarinHasOpenStaysListedWithoutProbing)
{
    TFakePlugins plugins = NoHardware();
    const auto tinyInUse = [](const TBusInterface& bus) { return bus == TBusInterface{"tinycan", "can0.0"}; };
    EXPECT_EQ(Names(OpenableInterfaces(plugins, false, tinyInUse)), QStringList({"tinycan/can0.0"}));
    // An empty list proves that the entry came from the in-use predicate, not from a successful
    // open.
    EXPECT_TRUE(plugins.OpenAttempts.isEmpty());
}

TEST(SerialBusBackend, ListsNothingWithoutHardwareAndVirtualBusesOnlyWhenAsked)
{
    TSerialBusBackend backend(std::make_unique<TFakePlugins>(NoHardware()));
    QVector<TAdapterInfo> devices;
    ASSERT_TRUE(backend.ListDevices(devices));
    EXPECT_TRUE(devices.isEmpty());
    EXPECT_EQ(backend.CreateDevice("TCCAN00"), nullptr);
    // The same serial number is listed below once virtual buses are offered.
    EXPECT_EQ(backend.CreateDevice("VCCAN0"), nullptr);

    backend.OfferVirtualBuses(true);
    ASSERT_TRUE(backend.ListDevices(devices));
    // Must stop the test on failure, because the entries are indexed next.
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].SerialNumber, "VCCAN0");
    EXPECT_EQ(devices[0].Description, "VirtualCAN can0");
    EXPECT_NE(backend.CreateDevice("VCCAN1"), nullptr);
}
