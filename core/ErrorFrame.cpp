/*
 * Turns an error frame's class bits and detail bytes into German text, a controller status or a
 * driver frame. For the text, the class bits that are set add names to one list; the controller
 * and protocol classes look into the detail bytes and fall back to a general name when those name
 * nothing. The status comes from a chain of tests whose order sets the precedence. The functions
 * keep no state, so the caller passes in the current status.
 */
#include "core/ErrorFrame.h"

#include "core/CanDevice.h"

#include <QStringList>
#include <cstring>
#include <linux/can/error.h>

namespace ErrorFrames {

namespace {

struct TBitName {
    uint32_t Bit;
    const char* Name;
};

// Byte 2 of a protocol violation: what went wrong.
constexpr TBitName ProtocolTypes[] = {
    {CAN_ERR_PROT_BIT, "Bitfehler"},
    {CAN_ERR_PROT_FORM, "Formfehler"},
    {CAN_ERR_PROT_STUFF, "Stopffehler"},
    {CAN_ERR_PROT_BIT0, "Bitfehler (dominantes Bit nicht gesendet)"},
    {CAN_ERR_PROT_BIT1, "Bitfehler (rezessives Bit nicht gesendet)"},
    {CAN_ERR_PROT_OVERLOAD, "Überlast"},
    {CAN_ERR_PROT_ACTIVE, "aktiver Fehlerrahmen"},
    {CAN_ERR_PROT_TX, "beim Senden"},
};

// Byte 1 of a controller problem.
constexpr TBitName ControllerDetails[] = {
    {CAN_ERR_CRTL_RX_OVERFLOW, "Empfangspuffer übergelaufen"},
    {CAN_ERR_CRTL_TX_OVERFLOW, "Sendepuffer übergelaufen"},
    {CAN_ERR_CRTL_RX_WARNING | CAN_ERR_CRTL_TX_WARNING, "Fehlerwarnung"},
    {CAN_ERR_CRTL_RX_PASSIVE | CAN_ERR_CRTL_TX_PASSIVE, "Fehler passiv"},
    {CAN_ERR_CRTL_ACTIVE, "wieder fehleraktiv"},
};

// Keeps a name from appearing twice: a missing acknowledgement can be reported both by the
// protocol location and by a class of its own.
void AddName(QStringList& names, const char* name)
{
    const QString text = QString::fromUtf8(name);
    if (!names.contains(text))
        names << text;
}

// One matching bit is enough, so an entry that joins the receive and transmit bits gives one name
// whichever side is affected.
void AddBitNames(QStringList& names, uint32_t bits, const auto& table)
{
    for (const TBitName& entry : table)
        if (bits & entry.Bit)
            AddName(names, entry.Name);
}

// A protocol violation is named by its kind, a CRC or acknowledge slot by the place.
void AddProtocolNames(QStringList& names, const uint8_t (&data)[8])
{
    // The size before shows afterwards whether type or location added anything; if neither did,
    // the general name stands in.
    const qsizetype before = names.size();
    AddBitNames(names, data[2], ProtocolTypes);
    const uint8_t location = data[3];
    if (location == CAN_ERR_PROT_LOC_CRC_SEQ || location == CAN_ERR_PROT_LOC_CRC_DEL)
        AddName(names, "CRC-Fehler");
    else if (location == CAN_ERR_PROT_LOC_ACK || location == CAN_ERR_PROT_LOC_ACK_DEL)
        AddName(names, "Bestätigungsfehler");
    if (names.size() == before)
        AddName(names, "Protokollverletzung");
}

} // namespace

QString Text(uint32_t classes, const uint8_t (&data)[8])
{
    QStringList names;
    if (classes & CAN_ERR_TX_TIMEOUT)
        AddName(names, "Zeitüberschreitung beim Senden");
    if (classes & CAN_ERR_LOSTARB)
        AddName(names, "Arbitrierung verloren");
    if (classes & CAN_ERR_CRTL) {
        const qsizetype before = names.size();
        AddBitNames(names, data[1], ControllerDetails);
        if (names.size() == before)
            AddName(names, "Controllerfehler");
    }
    if (classes & CAN_ERR_PROT)
        AddProtocolNames(names, data);
    if (classes & CAN_ERR_TRX)
        AddName(names, "Transceiverfehler");
    if (classes & CAN_ERR_ACK)
        AddName(names, "Bestätigungsfehler");
    if (classes & CAN_ERR_BUSOFF)
        AddName(names, "Bus-Off");
    // Drivers mark every protocol violation as a bus error too; it adds nothing to the kind.
    if ((classes & CAN_ERR_BUSERROR) && !(classes & CAN_ERR_PROT))
        AddName(names, "Busfehler");
    if (classes & CAN_ERR_RESTARTED)
        AddName(names, "Controller neu gestartet");
    if (names.isEmpty())
        AddName(names, "unbekannter Fehler");
    return QStringLiteral("Fehlerrahmen: ") + names.join(QStringLiteral(", "));
}

// The gravest state wins: bus-off is tested first, and passive before warning, so a frame with
// both bits gives ErrorPassive. A controller frame that reports only a buffer overflow names no
// state and falls through to the fault test.
uint8_t ControllerStatusAfter(uint32_t classes, const uint8_t (&data)[8], uint8_t current)
{
    using namespace DeviceStatus;
    if (classes & CAN_ERR_BUSOFF)
        return BusOff;
    if (classes & CAN_ERR_CRTL) {
        const uint8_t state = data[1];
        if (state & (CAN_ERR_CRTL_RX_PASSIVE | CAN_ERR_CRTL_TX_PASSIVE))
            return ErrorPassive;
        if (state & (CAN_ERR_CRTL_RX_WARNING | CAN_ERR_CRTL_TX_WARNING))
            return ErrorWarning;
        if (state & CAN_ERR_CRTL_ACTIVE)
            return Ok;
    }
    if (classes & CAN_ERR_RESTARTED)
        return Ok;
    // Losing arbitration is ordinary bus life, not a fault.
    const bool fault = (classes & ClassMask & ~uint32_t(CAN_ERR_LOSTARB)) != 0;
    // A fault only replaces Ok. With ErrorPassive as the current status, a bare bus error leaves
    // ErrorPassive in place.
    return fault && current == Ok ? uint8_t(Error) : current;
}

TCanMsg Frame(uint32_t classes, const uint8_t (&data)[8])
{
    TCanMsg frame;
    frame.Id = classes & ClassMask;
    // The length 8 fits the low nibble beside the error bit: 0x100 | 8 is 0x108, and LengthMask
    // gets the 8 back.
    frame.Flags = DriverFlags::Error | DataLength;
    std::memcpy(frame.Data, data, sizeof frame.Data);
    return frame;
}

} // namespace ErrorFrames
