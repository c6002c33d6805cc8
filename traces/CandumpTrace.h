#pragma once

#include "traces/TextTraceReader.h"

// The candump log of can-utils, one frame a line (core/CandumpLine).
class TCandumpReader : public TTextTraceReader {
public:
    TCandumpReader() : TTextTraceReader(TTraceFormat::Candump) { ChannelWord = 1; }   // the interface
    // The line's own time text, between its parentheses.
    std::string_view TimeText(int64_t timeUs, char (&buffer)[32]) const override;

protected:
    TTextLine ParseLine(std::string_view line, TCanMsg& frame, int64_t& timeUs) const override;
};

class TCandumpWriter : public TTraceWriter {
public:
    int Write(const TCanMsg& frame, std::string& out) override;
    void Finish(std::string&) override {}
};

// A candump log has no mark but its lines: one of its first is a frame.
bool IsCandumpTrace(std::string_view head);
