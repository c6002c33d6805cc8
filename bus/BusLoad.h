#pragma once

#include "core/CanMessage.h"

#include <cstdint>

// Bits a classic CAN frame takes on the bus: start, identifier, control, data, CRC with
// its delimiter, acknowledge, end of frame and the three bits of intermission, plus the
// stuff bits its own bit stream needs (counted over the real bits up to the end of the
// CRC, the CRC computed). A remote frame carries no data; a length above 8 carries 8 bytes.
int CanFrameBits(const TCanMsg& frame);
// The same without stuff bits: 47 (standard) or 67 (extended) plus 8 per data byte.
int UnstuffedFrameBits(const TCanMsg& frame);

// The load of whole seconds, from the bits of the frames counted in each, in percent of
// the bit rate. Seconds count from the start; the caller brings the time.
class TBusLoadMeter {
public:
    void Start(int bitRate, int64_t nowMs);
    void Stop() { BitRate = 0; }
    bool Running() const { return BitRate > 0; }

    // Closes the seconds that ended by `nowMs`; true when one did. Called before a batch
    // is counted, so that its frames fall into the second they arrived in.
    bool Advance(int64_t nowMs);
    // An error frame is only known to have put its error flag and delimiter on the bus
    // (6 + 8 bits); how far the frame it broke off had come, the report does not say.
    void Count(const TCanMsg& frame)
    {
        Bits += frame.Flags & DriverFlags::Error ? ErrorFrameBits : CanFrameBits(frame);
    }
    static constexpr int ErrorFrameBits = 14;

    // Of the last whole second, and the highest since the start.
    double LoadPercent() const { return Load; }
    double PeakPercent() const { return Peak; }
    int64_t SecondEndMs() const { return EndMs; }

private:
    int BitRate = 0;
    int64_t Bits = 0;     // counted in the running second
    int64_t EndMs = 0;    // of the running second
    double Load = 0;
    double Peak = 0;
};
