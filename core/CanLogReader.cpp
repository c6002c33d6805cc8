/*
 * Turns a recording on disk into frames through one fixed buffer. Fill tops the buffer up,
 * NextLine cuts lines out of it, Parse judges a line by the file's format, and Next loops over
 * both until a frame or the end comes. Open runs the same path over the start of the file to
 * settle the format and refuse other files, then rewinds, so Next starts again at the first line.
 * A read failure looks like the end of the file to the loops; only Error tells the two apart.
 */
#include "core/CanLogReader.h"

#include "core/CandumpLine.h"
#include "core/FileSave.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

constexpr size_t BufferSize = 1 << 20;
constexpr int CheckedLines = 100;   // a recording has a frame among its first lines
constexpr qint64 CheckedBytes = BufferSize;   // ... and within its first buffer
constexpr qsizetype ShownLength = 80;

QString ReadError(const QString& fileName, int error)
{
    return QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(fileName, FileErrorText(error, TFileAccess::Read));
}

bool Decimal(std::string_view field, uint32_t limit, uint32_t& value)
{
    // Ten digits are enough for UINT32_MAX and keep the sum below far within 64 bits, so the limit
    // can be tested after the loop. Signs, blanks and empty fields are refused.
    if (field.empty() || field.size() > 10)
        return false;
    uint64_t result = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + uint64_t(c - '0');
    }
    if (result > limit)
        return false;
    value = uint32_t(result);
    return true;
}

} // namespace

bool ParseCanLogLine(std::string_view line, TCanMsg& frame, int64_t& timeUs)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    uint32_t fields[12];
    for (int i = 0; i < 12; ++i) {
        const size_t semicolon = line.find(';');
        const std::string_view field = line.substr(0, semicolon);
        // In column order: identifier, length, eight data bytes, remote flag, time in
        // milliseconds.
        static constexpr uint32_t Limits[12] = {0x1FFFFFFF, 15, 255, 255, 255, 255, 255, 255, 255, 255, 1, UINT32_MAX};
        if (!Decimal(field, Limits[i], fields[i]))
            return false;
        if (semicolon == std::string_view::npos) {
            // Only the twelfth field may end the line. What follows a twelfth semicolon, the
            // interval column, is not looked at.
            if (i < 11)
                return false;
            line = {};
        } else {
            line.remove_prefix(semicolon + 1);
        }
    }
    frame = TCanMsg{};
    frame.Id = fields[0];
    frame.Flags = fields[1] | (fields[0] > 0x7FF ? DriverFlags::Extended : 0) | (fields[10] ? DriverFlags::Remote : 0);
    for (int i = 0; i < 8; ++i)
        frame.Data[i] = uint8_t(fields[2 + i]);
    frame.TimeSec = fields[11] / 1000;
    // The time column counts milliseconds: 12345 gives 12 s and 345000 us here, and 12345000 in
    // timeUs.
    frame.TimeUSec = fields[11] % 1000 * 1000;
    timeUs = int64_t(fields[11]) * 1000;
    return true;
}

bool TCanLogReader::Open(const QString& fileName)
{
    Error.clear();
    File.close();
    File.setFileName(fileName);
    errno = 0;
    if (!File.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: %2")
                    .arg(fileName, FileErrorText(FailedFileError(fileName), TFileAccess::Read));
        return false;
    }
    Buffer.resize(BufferSize);
    // A recording shows itself in its first lines: a long file of anything else is
    // refused without being read through.
    ReadLimit = CheckedBytes;
    if (!Rewind())
        return false;

    // The format follows the first line that is not blank.
    std::string_view line;
    TRead read;
    // Stops at an overlong line too, which leaves the format at Candump.
    while ((read = NextLine(line)) == TRead::Line && line.find_first_not_of(" \t\r") == std::string_view::npos) {}
    FileFormat = TFormat::Candump;
    if (read == TRead::Line) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (line == CanLogHeaderLine)
            FileFormat = TFormat::CanLog;
    }
    if (!Rewind())
        return false;
    bool recording = false;
    TCanMsg frame;
    int64_t timeUs;
    // The limit on checked lines leaves blank ones out; a file of nothing but blank lines still
    // ends, at ReadLimit. An unsupported frame is proof enough of a recording.
    for (int checked = 0; checked < CheckedLines && !recording && (read = NextLine(line)) != TRead::End;) {
        if (read == TRead::Overlong) {
            ++checked;
            continue;
        }
        const TParsed parsed = Parse(line, frame, timeUs);
        recording = parsed == TParsed::Frame || parsed == TParsed::Unsupported;
        checked += parsed != TParsed::Blank;
    }
    // Tested before the missing recording, so that a failed read is reported as such and not as a
    // wrong file type.
    if (!Error.isEmpty())
        return false;
    if (!recording) {
        Error = QStringLiteral("Die Datei \"%1\" ist keine Aufzeichnung (candump-Log oder CAN-Log).").arg(fileName);
        return false;
    }
    // Lifted only now that the file is accepted; Rewind also clears AtEnd, which the check may
    // have set at the limit.
    ReadLimit = std::numeric_limits<qint64>::max();
    return Rewind();
}

bool TCanLogReader::Rewind()
{
    errno = 0;
    if (!File.seek(0)) {
        Error = ReadError(File.fileName(), errno);
        return false;
    }
    // The buffered bytes belong to the old file position and must go together with it.
    Begin = End = 0;
    AtEnd = Skipping = false;
    LineNumber = Malformed = FirstMalformedNumber = Unsupported = 0;
    FirstMalformed.clear();
    return true;
}

bool TCanLogReader::Next(TCanMsg& frame, int64_t& timeUs)
{
    std::string_view line;
    for (;;) {
        switch (NextLine(line)) {
        case TRead::End:
            return false;
        case TRead::Overlong:
            NoteMalformed(line);
            continue;
        case TRead::Line:
            break;
        }
        switch (Parse(line, frame, timeUs)) {
        case TParsed::Frame:
            // A view into Buffer, not a copy: the next Fill may move or overwrite these bytes.
            LastFrameLine = line;
            return true;
        case TParsed::Unsupported:
            ++Unsupported;
            break;
        case TParsed::Blank:
            break;
        case TParsed::Malformed:
            NoteMalformed(line);
            break;
        }
    }
}

TCanLogReader::TParsed TCanLogReader::Parse(std::string_view line, TCanMsg& frame, int64_t& timeUs) const
{
    if (FileFormat == TFormat::CanLog) {
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            return TParsed::Blank;
        if (ParseCanLogLine(line, frame, timeUs))
            return TParsed::Frame;
        std::string_view trimmed = line;
        if (!trimmed.empty() && trimmed.back() == '\r')
            trimmed.remove_suffix(1);
        // A header is passed over wherever it stands, so it doesn't count as malformed.
        return trimmed == CanLogHeaderLine ? TParsed::Blank : TParsed::Malformed;
    }
    switch (Candump::ParseLine(line, frame, timeUs)) {
    case Candump::TLine::Frame: return TParsed::Frame;
    case Candump::TLine::Unsupported: return TParsed::Unsupported;
    case Candump::TLine::Blank: return TParsed::Blank;
    case Candump::TLine::Malformed: break;
    }
    return TParsed::Malformed;
}

void TCanLogReader::NoteMalformed(std::string_view line)
{
    // Only the first malformed line is kept, cut to ShownLength; later ones just raise the count.
    if (Malformed++ == 0) {
        FirstMalformedNumber = LineNumber;
        FirstMalformed = QByteArray(line.data(), qsizetype(std::min<size_t>(line.size(), ShownLength)));
    }
}

// The next line without its line feed. A line longer than MaxLineLength comes once as
// Overlong (its start) and the rest of it is passed over, however long it is.
TCanLogReader::TRead TCanLogReader::NextLine(std::string_view& line)
{
    for (;;) {
        const char* start = Buffer.data() + Begin;
        if (Skipping) {
            if (const void* feed = std::memchr(start, '\n', End - Begin)) {
                Begin += size_t(static_cast<const char*>(feed) - start) + 1;
                Skipping = false;
                continue;
            }
            // No line feed in the whole buffer: all of it is dropped, which frees the room for
            // Fill.
            Begin = End;
            if (!Fill())
                return TRead::End;
            continue;
        }
        // One more than the longest line, for its line feed: 4096 characters with the feed at
        // index 4096 still make a line, while 4097 bytes without a feed are overlong.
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
            // The window held no line feed, so this step can't jump over one. The rest is dropped
            // on the next call, which leaves the bytes line points to in place until then.
            Begin += MaxLineLength;
            Skipping = true;
            return TRead::Overlong;
        }
        // Fill may shift the buffer even when it returns false, so start is stale from here on:
        // the loop and the last line below work it out anew from Begin.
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
bool TCanLogReader::Fill()
{
    if (AtEnd)
        return false;
    // NextLine calls with at most MaxLineLength bytes unread, so the move is short and leaves most
    // of the buffer free.
    if (Begin > 0) {
        std::memmove(Buffer.data(), Buffer.data() + Begin, End - Begin);
        End -= Begin;
        Begin = 0;
    }
    // At ReadLimit the room is 0, which ends the reading just as the end of the file does.
    const qint64 room = std::min(qint64(Buffer.size() - End), ReadLimit - File.pos());
    errno = 0;
    const qint64 read = room > 0 ? File.read(Buffer.data() + End, room) : 0;
    if (read < 0)
        Error = ReadError(File.fileName(), errno);
    if (read <= 0) {
        // Stays set until Rewind, so later calls don't touch the file again.
        AtEnd = true;
        return false;
    }
    End += size_t(read);
    return true;
}
