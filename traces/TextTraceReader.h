#pragma once

#include "traces/TraceFormat.h"

#include <QFile>
#include <vector>

// What one line of a text trace holds.
enum class TTextLine {
    Frame,        // a classic frame or an error frame: filled in
    Unsupported,  // a well-formed CAN FD frame, which no adapter here delivers
    Blank,        // empty, only blanks, or a header line
    Other,        // an event or a note of another kind, which is skipped and counted
    Malformed
};

// A trace of lines, read through a fixed 1 MiB buffer; a format says what a line holds.
// A line longer than MaxLineLength is one malformed line whose rest is passed over, up to
// its line feed wherever that lies. A file none of whose first 100 lines that are not
// blank, within its first MiB, is a frame is refused without being read further.
class TTextTraceReader : public TTraceReader {
public:
    bool Open(const QString& fileName, std::string_view head) override;
    bool Next(TCanMsg& frame, int64_t& timeUs) override;
    int64_t Position() const override { return File.pos() - int64_t(End - Begin); }
    int64_t Size() const override { return File.size(); }
    // The word ChannelWord of the frame's line.
    std::string_view Channel(char (&buffer)[16]) const override;

    // The line of the frame Next returned last, without its line feed; valid until the next call.
    std::string_view FrameLine() const { return LastFrameLine; }
    // Whether one of the first lines of `head` that are not blank is a frame of this format.
    bool HeadHasFrame(std::string_view head) const;

    static constexpr size_t MaxLineLength = 4096;

protected:
    explicit TTextTraceReader(TTraceFormat format) : TTraceReader(format, TPlace::Line) {}
    // `line` without its line feed; fills `frame` and `timeUs` for a frame.
    virtual TTextLine ParseLine(std::string_view line, TCanMsg& frame, int64_t& timeUs) const = 0;

    // Which blank-separated word of a frame's line (from 0) names its bus; -1: none.
    int ChannelWord = -1;

private:
    enum class TRead { Line, Overlong, End };

    TRead NextLine(std::string_view& line);
    bool Fill();

    QFile File;
    std::vector<char> Buffer;
    std::string_view LastFrameLine;
    size_t Begin = 0;
    size_t End = 0;
    bool AtEnd = false;
    bool Skipping = false;         // inside an overlong line, up to its line feed
    int64_t LineNumber = 0;
};

// A number of digits in `base` (10, or 16 in either letter case) up to `limit`; false for
// none, another character or a greater value. Inline: readers call it for every field.
inline bool ParseUnsigned(std::string_view text, int base, uint64_t limit, uint64_t& value)
{
    if (text.empty())
        return false;
    value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * uint64_t(base) + uint64_t(digit);
        if (value > limit)
            return false;
    }
    return true;
}

// The first line of `text` that is not blank, without its line end and trailing blanks.
std::string_view FirstNonBlankLine(std::string_view text);
