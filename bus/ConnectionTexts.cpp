/*
 * Turns the numeric codes for bit rate, driver state and controller state into German texts, with
 * a fallback text for values without an entry. The functions are independent of each other and
 * keep no state.
 */
#include "bus/ConnectionTexts.h"

#include <array>

QString BitRateText(int32_t baudIdx)
{
    static constexpr std::array<const char*, BitRateCount> Texts = {
        " 10 kBit/s", " 20 kBit/s", " 50 kBit/s", "100 kBit/s", "125 kBit/s",
        "250 kBit/s", "500 kBit/s", "800 kBit/s", "  1 MBit/s"};
    // The index is signed, so both ends are checked before the cast; -1 would otherwise become a
    // huge size_t.
    if (baudIdx < 0 || baudIdx >= BitRateCount)
        return QStringLiteral("Unbekannt");
    return QString::fromLatin1(Texts[static_cast<size_t>(baudIdx)]);
}

QString DriverStatusText(uint8_t driverStatus)
{
    switch (driverStatus) {
    case 0: return QStringLiteral("Treiber DLL nicht geladen");
    case 1: return QStringLiteral("Treiber nicht Initialisiert ");
    case 2: return QStringLiteral("Treiber DLL geladen");
    case 3: return QStringLiteral("Port kann nicht geöffnet werden");
    case 4:
    case 5: return QStringLiteral("System wird Initialisiert ...");
    case 6:
    case 7:
    case 8: return QStringLiteral("System Online");
    default: return QStringLiteral("Treiber: Unbek. Status");
    }
}

QString ControllerStatusText(uint8_t controllerStatus)
{
    static constexpr std::array<const char*, 5> Texts = {
        "CAN: Ok", "CAN: Error", "CAN: Error warning", "CAN: Error passiv", "CAN: Bus Off"};
    // Unsigned, so the upper bound is enough: 4 is the last entry, 5 gives the fallback.
    if (controllerStatus >= Texts.size())
        return QStringLiteral("CAN: Unbek. Fehler");
    return QString::fromLatin1(Texts[controllerStatus]);
}

QString ControllerStateName(uint8_t controllerStatus)
{
    // Same order as the table in ControllerStatusText: 3 is error passive in both.
    static constexpr std::array<const char*, 5> Names = {
        "fehleraktiv", "fehleraktiv, Fehler erkannt", "Fehlerwarnung", "Fehler passiv", "Bus-Off"};
    if (controllerStatus >= Names.size())
        return QStringLiteral("unbekannt");
    return QString::fromUtf8(Names[controllerStatus]);
}
