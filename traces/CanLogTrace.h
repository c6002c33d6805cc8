#pragma once

#include "traces/TextTraceReader.h"

// Header line of the receive list's "CAN-Log" (without its CR LF).
constexpr std::string_view CanLogHeaderLine = "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval";

// A "CAN-Log" saved from the "Protokoll" view of a receive list: its frames with their
// times in milliseconds.
class TCanLogTraceReader : public TTextTraceReader {
public:
    TCanLogTraceReader() : TTextTraceReader(TTraceFormat::CanLog) {}
    // The milliseconds as seconds with three decimals.
    std::string_view TimeText(int64_t timeUs, char (&buffer)[32]) const override;

protected:
    TTextLine ParseLine(std::string_view line, TCanMsg& frame, int64_t& timeUs) const override;
};

// The mark of a CAN-Log: its first line that is not blank is the header.
bool IsCanLogTrace(std::string_view head);

// One line of a "CAN-Log" of the "Protokoll" view; false when it is not one (the header,
// an "ID Liste" line without time, anything else). Identifiers above 0x7FF are extended.
bool ParseCanLogLine(std::string_view line, TCanMsg& frame, int64_t& timeUs);
