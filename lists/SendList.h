#pragma once

#include "core/CanMessage.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Bits of TSendRow::Flags; other bits are kept as loaded.
namespace SendFlags {
constexpr uint8_t RemoteMark = 0x03;    // the picture state 0..3
constexpr uint8_t RemoteFrame = 0x02;   // the one bit of the mark that makes a remote frame
constexpr uint8_t Auto = 0x04;
}

// One row of the send list: one frame to transmit by hand or cyclically.
struct TSendRow {
    uint32_t Id = 0;
    uint8_t Dlc = 0;          // may exceed 8; never more than eight bytes go out
    uint8_t Data[8] = {};     // all eight are kept, shown and saved
    uint8_t Flags = 0;
    uint32_t Interval = 0;    // milliseconds between cyclic transmissions; 0 counts as 1
    uint32_t Countdown = 0;   // milliseconds left to the next one while the row does not run
    // While the row runs (its Auto switch and the master switch on): when it is due next on
    // the scheduler's clock, in microseconds. Its due times lie a whole number of intervals
    // apart from the moment it began to run.
    std::optional<int64_t> DueUs;
    // Frames of this row refused for an identifier its format cannot hold, since the last
    // one that was not.
    uint64_t IdRefusals = 0;
    // Frames the adapter took from this row while it ran, since it last stopped.
    uint64_t CyclicSent = 0;
};

// The remote mark goes 0, 2, 3, 0; a loaded 1 goes to 2. Returns the whole flags byte.
uint8_t NextRemoteMark(uint8_t flags);

// The driver frame for a row in the identifier mode of the moment. A DLC above 8 is
// sent as 8: the frame has room for eight bytes and the length field must not wrap.
TCanMsg TransmitFrame(const TSendRow& row, bool extendedIds);

// A tick more than this late is a stall: what fell due before is not made up.
inline constexpr int64_t CatchUpWindowUs = 50'000;

// One scheduler tick at `nowUs`. A row runs while `enabled` (the master switch) and its Auto
// bit are on: it is due `Countdown` milliseconds after the tick that finds it running and
// then every interval. Every row due by now goes out through `send` with its index, in list
// order, and once more for each further due time it owes, so a tick that comes late loses
// nothing. A row that still owes a due time older than CatchUpWindowUs after it went out (a
// stall) goes on at its first due time after now instead. A row that stops running keeps
// the time it had left in `Countdown`. `send` must not change the list. `switched` hears of
// each row that begins to run (before it is sent) or stops, by its index; a running row has
// its DueUs.
void AutoSendTick(std::vector<TSendRow>& rows, bool enabled, int64_t nowUs, const std::function<void(std::size_t)>& send,
                  const std::function<void(std::size_t)>& switched = {});

// The log lines of a cyclic row, which has none per frame: it runs, at its interval (also
// after the interval was changed while it ran), and it stopped, with what it sent.
QString CyclicStartText(std::size_t index, const TSendRow& row);
QString CyclicStopText(std::size_t index, const TSendRow& row);

// Refused transmissions are told in the log once when they start and once, with their
// count, when they end; never per frame, which would flood the log at a millisecond's
// interval. The adapter's refusals (not connected, listen-only, a full buffer) concern every
// row and end with the next frame it takes; an identifier too large for its format is the
// row's own and is told per row.
class TRefusalLog {
public:
    // The log lines due after row `index` was handed over as `frame` with `result`.
    QStringList Note(TSendRow& row, std::size_t index, const TCanMsg& frame, TTransmitResult result);
    // Frames the adapter refused since it last took one.
    uint64_t AdapterRefusals() const { return Count; }

private:
    TTransmitResult Reason = TTransmitResult::Taken;
    uint64_t Count = 0;
};
