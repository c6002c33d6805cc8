#pragma once

#include "traces/TextTraceReader.h"

#include <optional>
#include <string>

// The ASC text trace of Vector's tools, as they, python-can and can-utils' log2asc write it:
//   date Mon Dec 15 11:59:59.999 PM 2025
//   base hex  timestamps absolute
//   internal events logged
//   // UTC offset of the dates: +01:00
//   Begin Triggerblock Mon Dec 15 11:59:59.999 PM 2025
//      0.000000 Start of measurement
//      0.000999 1  18FEF100x       Rx   d 5 F3 00 FF 10 80
//      0.250000 1  3F0             Rx   r 0
//      0.500000 1  ErrorFrame
//   End TriggerBlock
// A frame's time is the date of its trigger block (else of the header), in local time
// unless a comment of Telvarin's names the UTC offset, plus the seconds of its line, which count from that date ("absolute") or from the line
// before ("relative"). Identifiers, lengths and data are hexadecimal ("base hex") or decimal
// ("base dec"); "x" marks an extended identifier. The direction is not kept.
// Lines of other events (statistics, "Start of measurement", status) and comments are
// skipped and counted, CAN FD lines are counted as unsupported. An error frame carries no
// details: it is read as a bus error.
class TAscReader : public TTextTraceReader {
public:
    TAscReader() : TTextTraceReader(TTraceFormat::Asc) { ChannelWord = 1; }   // after the time
    bool Open(const QString& fileName, std::string_view head) override;

protected:
    TTextLine ParseLine(std::string_view line, TCanMsg& frame, int64_t& timeUs) const override;

private:
    // What the header and the trigger blocks said so far. The lines of the head are parsed
    // for Open's check too, so this is kept apart from the constness of parsing and set
    // anew when the file is opened.
    struct TState {
        bool Decimal = false;
        bool Relative = false;
        bool Dated = false;
        int64_t ClockUs = 0;    // the last date as its clock read, as if that showed UTC
        std::optional<int64_t> ZoneOffsetUs;
        int64_t StartUs = 0;    // the date lines count from
        int64_t OffsetUs = 0;   // of the line before, for relative times
    };
    bool TakeDate(std::string_view text) const;
    TTextLine ParseEvent(std::string_view time, std::string_view rest, TCanMsg& frame, int64_t& timeUs) const;
    TTextLine ParseHeader(std::string_view keyword, std::string_view rest) const;

    mutable TState State;
};

// Writes as python-can does: the header and trigger block dated at the first frame's
// millisecond, each frame's seconds counted from there, channel 1, "Rx"; the UTC offset of
// the date in a comment before the trigger block.
class TAscWriter : public TTraceWriter {
public:
    int Write(const TCanMsg& frame, std::string& out) override;
    void Finish(std::string& out) override;

private:
    void WriteHeader(std::string& out, int64_t startUs);

    bool HeaderWritten = false;
    int64_t StartUs = 0;
};

// The mark of an ASC trace: its first line that is neither blank nor a comment is "date" or "base".
bool IsAscTrace(std::string_view head);

namespace Asc {

// A date as the header writes it, in local time: "Mon Dec 15 11:59:59.999 PM 2025", also
// with a 24-hour clock, without or with up to six decimals, German month names; the
// weekday is not checked. Microseconds since the epoch; false when it is none.
bool ParseDate(std::string_view text, int64_t& timeUs);
// The date of `timeUs` (local time) with its milliseconds, English names whatever the locale.
std::string FormatDate(int64_t timeUs);
// The comment line, line feed included, that names the UTC offset of local time at `timeUs`.
std::string ZoneLine(int64_t timeUs);

} // namespace Asc
