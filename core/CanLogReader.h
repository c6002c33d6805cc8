#pragma once

#include "core/CanMessage.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string_view>
#include <vector>

// Header line of the receive list's "CAN-Log" (without its CR LF).
constexpr std::string_view CanLogHeaderLine = "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval";

// Reads a recording frame by frame as it is played: a candump log, or a "CAN-Log" saved
// from the "Protokoll" view. Memory stays the same however long the file is; malformed
// lines are skipped and counted, an overlong line or binary garbage included.
class TCanLogReader {
public:
    enum class TFormat { Candump, CanLog };

    // Opens the file and checks that it is a recording: one of its first 100 lines that
    // are not blank, within its first MiB, is a frame. False gives ErrorText, in German,
    // naming the file.
    bool Open(const QString& fileName);
    // The next frame in file order; false at the end of the file (ErrorText is set when
    // reading failed).
    bool Next(TCanMsg& frame, int64_t& timeUs);

    // The line of the frame Next returned last, without its line feed; valid until the next call.
    std::string_view FrameLine() const { return LastFrameLine; }
    TFormat Format() const { return FileFormat; }
    QString ErrorText() const { return Error; }
    int64_t MalformedCount() const { return Malformed; }
    int64_t FirstMalformedLine() const { return FirstMalformedNumber; }   // 1-based, 0: none
    QByteArray FirstMalformedText() const { return FirstMalformed; }      // at most 80 bytes
    int64_t UnsupportedCount() const { return Unsupported; }              // CAN FD frames

    static constexpr size_t MaxLineLength = 4096;

private:
    enum class TRead { Line, Overlong, End };
    enum class TParsed { Frame, Unsupported, Blank, Malformed };

    bool Rewind();
    TRead NextLine(std::string_view& line);
    bool Fill();
    TParsed Parse(std::string_view line, TCanMsg& frame, int64_t& timeUs) const;
    void NoteMalformed(std::string_view line);

    QFile File;
    QString Error;
    TFormat FileFormat = TFormat::Candump;
    std::vector<char> Buffer;
    std::string_view LastFrameLine;
    size_t Begin = 0;
    size_t End = 0;
    bool AtEnd = false;
    bool Skipping = false;         // inside an overlong line, up to its line feed
    qint64 ReadLimit = 0;          // the file is read up to here
    int64_t LineNumber = 0;
    int64_t Malformed = 0;
    int64_t FirstMalformedNumber = 0;
    QByteArray FirstMalformed;
    int64_t Unsupported = 0;
};

// One line of a "CAN-Log" of the "Protokoll" view; false when it is not one (the header,
// an "ID Liste" line without time, anything else). Identifiers above 0x7FF are extended.
bool ParseCanLogLine(std::string_view line, TCanMsg& frame, int64_t& timeUs);
