#pragma once

#include "traces/TextTraceReader.h"

// The comma-separated trace that python-can and the test scripts built on it write:
//   timestamp,arbitration_id,extended,remote,error,dlc,data
//   1436509052.249713,0x44,0,0,0,5,KjZsK7o=
// the time in seconds as a decimal number (an exponent allowed), the identifier in
// hexadecimal, three marks 0 or 1, the length in decimal and the data bytes in base64.
// An error frame keeps its error classes as identifier and its details as data.
constexpr std::string_view CsvHeaderLine = "timestamp,arbitration_id,extended,remote,error,dlc,data";

class TCsvReader : public TTextTraceReader {
public:
    TCsvReader() : TTextTraceReader(TTraceFormat::Csv) {}

protected:
    TTextLine ParseLine(std::string_view line, TCanMsg& frame, int64_t& timeUs) const override;
};

class TCsvWriter : public TTraceWriter {
public:
    int Write(const TCanMsg& frame, std::string& out) override;
    void Finish(std::string& out) override;

private:
    void WriteHeader(std::string& out);

    bool HeaderWritten = false;
};

// The mark of a CSV trace: its first line that is not blank is the header.
bool IsCsvTrace(std::string_view head);
