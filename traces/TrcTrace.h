#pragma once

#include "traces/TextTraceReader.h"

#include <vector>

// The TRC trace: header lines beginning with ';' name the version (";$FILEVERSION=2.1"),
// the start as days since 30.12.1899 (";$STARTTIME=45999.5") and, from version 2.0, the
// columns (";$COLUMNS=N,O,T,B,I,d,R,L,D"); each frame line gives its time in milliseconds
// after the start:
//   1.1:      1)      1841.9  Rx         0001  8  00 00 00 00 00 00 00 00
//   2.1:      1        59.190 DT  1     0100 Rx -  8    00 11 22 33 44 55 66 77
// Versions 1.1 to 1.3 mark a remote frame by "RTR" in place of the data, 2.x by the type
// "RR"; an error frame ("ER", 2.x) gives the kind of protocol error, direction, position
// and both error counters. CAN FD frames ("FD", "FB", "FE", "BI") are counted, status
// lines of other kinds skipped.
class TTrcReader : public TTextTraceReader {
public:
    TTrcReader() : TTextTraceReader(TTraceFormat::Trc) {}
    bool Open(const QString& fileName, std::string_view head) override;

protected:
    TTextLine ParseLine(std::string_view line, TCanMsg& frame, int64_t& timeUs) const override;

private:
    TTextLine ParseErrorFrame(const std::string_view* tokens, int count, int typeAt, TCanMsg& frame) const;

    std::vector<char> Columns;   // the column letters in line order, the data last
    bool NumberedWithParenthesis = false;   // versions 1.x: "1)"
    bool LengthIsDlc = true;     // "L": the data length code; "l" (2.0): the bytes
    int TypeAt = 0;              // the places of the type and time columns
    int TimeAt = 0;
    int64_t StartUs = 0;         // the start in microseconds since 1970
};

// Writes version 2.1 with the first frame's time as start.
class TTrcWriter : public TTraceWriter {
public:
    int Write(const TCanMsg& frame, std::string& out) override;
    void Finish(std::string& out) override;

private:
    void WriteHeader(int64_t startUs, std::string& out);

    bool HeaderWritten = false;
    int64_t StartUs = 0;
    uint64_t Number = 0;
};

// The mark of a TRC trace: its first line that is not blank names the file version.
bool IsTrcTrace(std::string_view head);
