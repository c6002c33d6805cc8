/*
 * Cuts a text file into lines through one fixed buffer and hands each to the format's ParseLine,
 * so a format decides only what a line means. Open first tries ParseLine on the head, so a derived
 * class must have its parsing state ready before it calls this Open. Next pulls lines from
 * NextLine until one is a frame, counting what it passes over unless it is blank; NextLine calls
 * Fill when the bytes between Begin and End hold no complete line. The views of lines point into
 * the buffer and hold only until Fill next moves its contents.
 */
#include "traces/TextTraceReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr size_t BufferSize = 1 << 20;
constexpr int CheckedLines = 100;   // a recording has a frame among its first lines
constexpr size_t ShownLength = 80;

bool IsBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

} // namespace

std::string_view FirstNonBlankLine(std::string_view text)
{
    for (;;) {
        const size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        // The last piece is returned even when blank; the trimming below then empties it, so a
        // text of nothing but blanks gives an empty view.
        if (!IsBlankLine(line) || feed == std::string_view::npos) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
                line.remove_suffix(1);
            return line;
        }
        text.remove_prefix(feed + 1);
    }
}

bool TTextTraceReader::HeadHasFrame(std::string_view head) const
{
    TCanMsg frame;
    int64_t timeUs;
    for (int checked = 0; checked < CheckedLines && !head.empty();) {
        const size_t feed = head.find('\n');
        const std::string_view line = head.substr(0, feed);
        head.remove_prefix(feed == std::string_view::npos ? head.size() : feed + 1);
        // An overlong line uses up one of the checked lines without being parsed, as Next would
        // count it as malformed too.
        if (line.size() > MaxLineLength) {
            ++checked;
            continue;
        }
        const TTextLine kind = ParseLine(line, frame, timeUs);
        // A CAN FD frame proves the format as well, so a recording with nothing else still opens
        // and its frames are counted as unsupported.
        if (kind == TTextLine::Frame || kind == TTextLine::Unsupported)
            return true;
        // Adds 1 for a line that is not blank, so a long header costs nothing.
        checked += kind != TTextLine::Blank;
    }
    return false;
}

bool TTextTraceReader::Open(const QString& fileName, std::string_view head)
{
    Error.clear();
    if (!HeadHasFrame(head)) {
        Error = NotATraceText(fileName);
        return false;
    }
    File.close();
    File.setFileName(fileName);
    errno = 0;
    if (!File.open(QIODevice::ReadOnly)) {
        Error = TraceOpenErrorText(fileName);
        return false;
    }
    Buffer.resize(BufferSize);
    Begin = End = 0;
    AtEnd = Skipping = false;
    LineNumber = 0;
    ResetCounts();
    return true;
}

bool TTextTraceReader::Next(TCanMsg& frame, int64_t& timeUs)
{
    std::string_view line;
    for (;;) {
        switch (NextLine(line)) {
        case TRead::End:
            return false;
        case TRead::Overlong:
            NoteMalformed(LineNumber, line);
            continue;
        case TRead::Line:
            break;
        }
        switch (ParseLine(line, frame, timeUs)) {
        case TTextLine::Frame:
            // Kept for Channel and FrameLine, which look at the line again only when asked.
            LastFrameLine = line;
            return true;
        case TTextLine::Unsupported:
            ++Unsupported;
            break;
        case TTextLine::Blank:
            break;
        case TTextLine::Other:
            ++Skipped;
            break;
        case TTextLine::Malformed:
            NoteMalformed(LineNumber, line);
            break;
        }
    }
}

// The next line without its line feed. A line longer than MaxLineLength comes once as
// Overlong (its start) and the rest of it is passed over, however long it is.
TTextTraceReader::TRead TTextTraceReader::NextLine(std::string_view& line)
{
    for (;;) {
        const char* start = Buffer.data() + Begin;
        if (Skipping) {
            if (const void* feed = std::memchr(start, '\n', End - Begin)) {
                Begin += size_t(static_cast<const char*>(feed) - start) + 1;
                Skipping = false;
                continue;
            }
            Begin = End;
            if (!Fill())
                return TRead::End;
            continue;
        }
        // One byte more than the limit: a line of 4096 bytes still fits with its line feed, while
        // 4097 bytes without one prove the line too long.
        const size_t window = std::min(End - Begin, MaxLineLength + 1);
        if (const void* feed = std::memchr(start, '\n', window)) {
            const size_t length = size_t(static_cast<const char*>(feed) - start);
            Begin += length + 1;
            ++LineNumber;
            line = std::string_view(start, length);
            return TRead::Line;
        }
        if (window > MaxLineLength) {
            ++LineNumber;
            line = std::string_view(start, ShownLength);
            Begin += MaxLineLength;
            Skipping = true;
            return TRead::Overlong;
        }
        if (!Fill()) {
            if (Begin == End)
                return TRead::End;
            // The last line has no line feed.
            line = std::string_view(Buffer.data() + Begin, End - Begin);
            Begin = End;
            ++LineNumber;
            return TRead::Line;
        }
    }
}

// Moves what is left to the front and reads more; false when nothing more came.
bool TTextTraceReader::Fill()
{
    if (AtEnd)
        return false;
    if (Begin > 0) {
        std::memmove(Buffer.data(), Buffer.data() + Begin, End - Begin);
        End -= Begin;
        Begin = 0;
    }
    errno = 0;
    // At most 4096 unread bytes are left when NextLine calls, so the 1 MiB buffer has room to read
    // into.
    const qint64 read = End < Buffer.size() ? File.read(Buffer.data() + End, qint64(Buffer.size() - End)) : 0;
    if (read < 0)
        Error = TraceReadErrorText(File.fileName(), errno);
    if (read <= 0) {
        // A failed read ends the reading as the end of the file does; ErrorText tells the two
        // apart.
        AtEnd = true;
        return false;
    }
    End += size_t(read);
    return true;
}

// By hand: the searches of std::string_view look up each character in the set of blanks.
std::string_view TTextTraceReader::Channel(char (&)[16]) const
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    const char* at = LastFrameLine.data();
    const char* const end = at + LastFrameLine.size();
    // With ChannelWord 3 the line "1 0.5 DT 2 0123" gives "2"; with -1 the loop does not run and
    // the result is empty.
    for (int word = 0; word <= ChannelWord; ++word) {
        while (at != end && blank(*at))
            ++at;
        const char* const begin = at;
        while (at != end && !blank(*at))
            ++at;
        if (word == ChannelWord)
            return {begin, size_t(at - begin)};
    }
    return {};
}
