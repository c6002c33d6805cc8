/*
 * Reads TRC files of five versions and writes version 2.1. TTrcReader::Open takes the version,
 * start time and columns from the lines that begin with ";" and stores where the columns stand,
 * before it calls the base class's Open, which already tries ParseLine on the head. ParseLine
 * splits a line into words and checks them against those columns, leaving error frames of 2.x
 * files to ParseErrorFrame. TTrcWriter writes its header with the first frame, or in Finish if
 * none came, and gives times as offsets from that frame; its error frames have the layout
 * ParseErrorFrame reads.
 */
#include "traces/TrcTrace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::string_view VersionKey = ";$FILEVERSION=";
constexpr std::string_view StartKey = ";$STARTTIME=";
constexpr std::string_view ColumnsKey = ";$COLUMNS=";
constexpr int64_t DayUs = 86'400'000'000;
constexpr int64_t UnixEpochDay = 25569;   // 1.1.1970 counted from 30.12.1899
// The widest classic frame line has eight columns before the data and eight data bytes, 16 words.
constexpr int MaxTokens = 24;
constexpr char UpperHex[] = "0123456789ABCDEF";

// Error frames as the error classes of the driver frame give them.
constexpr uint32_t ProtocolViolation = 0x08;
constexpr uint32_t BusError = 0x80;
constexpr uint32_t ErrorCounters = 0x200;
constexpr uint8_t ProtocolKindMask = 0x07;   // bit, form and stuff errors
constexpr uint8_t ProtocolTransmitting = 0x80;
constexpr uint8_t OtherError = 0x08;

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A decimal number "123.4567": its whole part and its first `decimals` decimals as one
// integer, rounded at the next decimal.
bool Decimal(std::string_view text, int decimals, uint64_t wholeLimit, uint64_t& scaled)
{
    // With three decimals "123.4567" gives 123 * 1000 + 456 + 1 = 123457, and "5.2" gives 5200,
    // missing decimals counting as 0. "5." and ".5" are refused, a plain "5" is not. `wholeLimit`
    // must be low enough for its product with the power of ten to fit 64 bits.
    const size_t point = text.find('.');
    uint64_t whole;
    if (!ParseUnsigned(text.substr(0, point), 10, wholeLimit, whole))
        return false;
    uint64_t fraction = 0;
    std::string_view rest = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (point != std::string_view::npos && rest.empty())
        return false;
    bool roundUp = false;
    for (int i = 0; i < decimals; ++i) {
        const char c = size_t(i) < rest.size() ? rest[size_t(i)] : '0';
        if (c < '0' || c > '9')
            return false;
        fraction = fraction * 10 + uint64_t(c - '0');
    }
    for (size_t i = size_t(decimals); i < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            return false;
        if (i == size_t(decimals))
            roundUp = rest[i] >= '5';
    }
    uint64_t power = 1;
    for (int i = 0; i < decimals; ++i)
        power *= 10;
    // The 1 may carry into the whole part: "1.9996" gives 2000.
    scaled = whole * power + fraction + (roundUp ? 1 : 0);
    return true;
}

// Milliseconds after the start, three decimals kept: microseconds, maybe before the start.
bool OffsetUs(std::string_view text, int64_t& us)
{
    // The sign is taken off first and the magnitude scaled, so "-0.5" becomes -500 although its
    // whole part is 0.
    const bool negative = !text.empty() && text.front() == '-';
    uint64_t scaled;
    if (!Decimal(text.substr(negative ? 1 : 0), 3, 10'000'000'000'000, scaled))
        return false;
    us = negative ? -int64_t(scaled) : int64_t(scaled);
    return true;
}

// Days since 30.12.1899 as microseconds since 1970; twelve decimals keep them whole.
bool StartTimeUs(std::string_view text, int64_t& us)
{
    uint64_t scaled;
    if (!Decimal(text, 12, 999'999, scaled))
        return false;
    const int64_t days = int64_t(scaled / 1'000'000'000'000);
    const int64_t fraction = int64_t(scaled % 1'000'000'000'000);
    // A day has 86'400'000'000 us, so one unit of the twelfth decimal is 0.0864 us, hence times
    // 864 over 10'000; the 5'000 rounds to the nearest. "25570.5" gives one day plus
    // 43'200'000'000 us, noon on 2 January 1970.
    us = (days - UnixEpochDay) * DayUs + (fraction * 864 + 5'000) / 10'000;
    return true;
}

bool HexByte(std::string_view text, uint8_t& value)
{
    uint64_t byte;
    if (text.size() != 2 || !ParseUnsigned(text, 16, 0xFF, byte))
        return false;
    value = uint8_t(byte);
    return true;
}

// The columns of each version; 2.x files name theirs.
std::string_view DefaultColumns(std::string_view version)
{
    // An unknown version gives an empty text, by which Open refuses the file.
    if (version == "1.1")
        return "N,O,T,I,L,D";
    if (version == "1.2")
        return "N,O,B,T,I,L,D";
    if (version == "1.3")
        return "N,O,B,T,I,R,L,D";
    if (version == "2.0")
        return "N,O,T,I,d,l,D";
    if (version == "2.1")
        return "N,O,T,B,I,d,R,L,D";
    return {};
}

// Letters from "NOTBIdRLlD", each once, the data last; a time, type, identifier and length.
bool ParseColumns(std::string_view text, std::vector<char>& columns)
{
    columns.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const char letter = text[i];
        if (std::string_view("NOTBIdRLlD").find(letter) == std::string_view::npos
            || std::find(columns.begin(), columns.end(), letter) != columns.end()
            || (i + 1 < text.size() && text[i + 1] != ','))
            return false;
        columns.push_back(letter);
    }
    const auto has = [&columns](char letter) { return std::find(columns.begin(), columns.end(), letter) != columns.end(); };
    // The data must come last because its number of words varies; the columns before it can then
    // be found by their index. The length is given as either 'L' or 'l', not both.
    return !columns.empty() && columns.back() == 'D' && has('O') && has('T') && has('I') && (has('L') != has('l'));
}

int IndexOf(const std::vector<char>& columns, char letter)
{
    // Gives the number of columns when the letter is missing, so callers compare the result with
    // the size.
    return int(std::find(columns.begin(), columns.end(), letter) - columns.begin());
}

char* PutDecimal(char* out, uint64_t value, int width)
{
    // Twenty digits hold the greatest 64-bit value. They are gathered last digit first and written
    // in reverse after the padding, so 42 at width 7 is five blanks and "42"; a number wider than
    // `width` is not cut.
    char digits[20];
    int count = 0;
    do
        digits[count++] = char('0' + value % 10);
    while ((value /= 10) > 0);
    for (; width > count; --width)
        *out++ = ' ';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char* PutHexByte(char* out, uint8_t byte)
{
    *out++ = UpperHex[byte >> 4];
    *out++ = UpperHex[byte & 0xF];
    return out;
}

} // namespace

bool TTrcReader::Open(const QString& fileName, std::string_view head)
{
    std::string_view version, columns, start;
    // The header ends at the first line that is neither blank nor begins with ";". Of a key that
    // is repeated, the last value counts.
    for (std::string_view rest = head; !rest.empty();) {
        const size_t feed = rest.find('\n');
        const std::string_view line = Trimmed(rest.substr(0, feed));
        rest.remove_prefix(feed == std::string_view::npos ? rest.size() : feed + 1);
        if (line.empty())
            continue;
        if (line.front() != ';')
            break;
        if (line.starts_with(VersionKey))
            version = Trimmed(line.substr(VersionKey.size()));
        else if (line.starts_with(StartKey))
            start = Trimmed(line.substr(StartKey.size()));
        else if (line.starts_with(ColumnsKey))
            columns = Trimmed(line.substr(ColumnsKey.size()));
    }
    const std::string_view known = DefaultColumns(version);
    if (known.empty()) {
        Error = QStringLiteral("Die Datei \"%1\" ist eine TRC-Aufzeichnung der Version \"%2\", die nicht gelesen werden kann "
                               "(gelesen werden die Versionen 1.1, 1.2, 1.3, 2.0 und 2.1).")
                    .arg(fileName, PrintableTraceText(QByteArray(version.data(), qsizetype(std::min<size_t>(version.size(), 20)))));
        return false;
    }
    NumberedWithParenthesis = version.front() == '1';
    // For 1.x the fixed columns hold even if the file has a columns line; a 2.x file without one
    // gets the defaults of its version.
    if (NumberedWithParenthesis || columns.empty())
        columns = known;
    if (!ParseColumns(columns, Columns)) {
        Error = QStringLiteral("Die Datei \"%1\" ist eine TRC-Aufzeichnung mit unbekannten Spalten \"%2\".")
                    .arg(fileName, PrintableTraceText(QByteArray(columns.data(), qsizetype(std::min<size_t>(columns.size(), 40)))));
        return false;
    }
    // With 'L' ParseLine accepts a length code up to 15, with 'l' a count of at most 8 bytes.
    LengthIsDlc = IndexOf(Columns, 'L') < int(Columns.size());
    TypeAt = IndexOf(Columns, 'T');
    TimeAt = IndexOf(Columns, 'O');
    ChannelWord = IndexOf(Columns, 'B') < int(Columns.size()) ? IndexOf(Columns, 'B') : -1;
    // Without a start the times count from 1970, as the offsets alone give them.
    if (!StartTimeUs(start, StartUs) || StartUs < 0 || StartUs > MaxFrameTimeUs)
        StartUs = 0;
    return TTextTraceReader::Open(fileName, head);
}

TTextLine TTrcReader::ParseLine(std::string_view line, TCanMsg& frame, int64_t& timeUs) const
{
    line = Trimmed(line);
    if (line.empty() || line.front() == ';')
        return TTextLine::Blank;
    std::string_view tokens[MaxTokens];
    int count = 0;
    bool overflow = false;
    const char* const end = line.data() + line.size();
    for (const char* p = line.data(); p != end;) {
        if (*p == ' ' || *p == '\t') {
            ++p;
            continue;
        }
        if (count == MaxTokens) {
            overflow = true;
            break;
        }
        const char* start = p;
        while (p != end && *p != ' ' && *p != '\t')
            ++p;
        tokens[count++] = std::string_view(start, size_t(p - start));
    }
    const int typeAt = TypeAt;
    const int timeAt = TimeAt;
    if (count <= std::max(typeAt, timeAt))
        return TTextLine::Malformed;
    const std::string_view type = tokens[typeAt];
    // Asked before `overflow`, as a CAN FD frame can have more data bytes than `tokens` has places
    // and must still count as unsupported, not malformed.
    if (type == "FD" || type == "FB" || type == "FE" || type == "BI")
        return TTextLine::Unsupported;
    int64_t offsetUs;
    // A negative sum would wrap in the unsigned time fields below, so an offset that leads to
    // before 1970 is refused here.
    if (overflow || !OffsetUs(tokens[timeAt], offsetUs) || StartUs + offsetUs < 0 || StartUs + offsetUs > MaxFrameTimeUs)
        return TTextLine::Malformed;
    timeUs = StartUs + offsetUs;
    frame = TCanMsg{};
    frame.TimeSec = uint32_t(timeUs / 1'000'000);
    frame.TimeUSec = uint32_t(timeUs % 1'000'000);

    bool remote = false;
    if (NumberedWithParenthesis) {
        if (type == "Error" || type == "Warng")
            return TTextLine::Other;
        if (type != "Rx" && type != "Tx")
            return TTextLine::Malformed;
        // In 1.x a remote frame has the word "RTR" in place of data: "1) 10.5 Rx 0123 4 RTR" fills
        // the six columns of version 1.1 exactly.
        remote = count == int(Columns.size()) && tokens[count - 1] == "RTR";
    } else if (type == "ER") {
        return ParseErrorFrame(tokens, count, typeAt, frame);
    } else if (type == "ST" || type == "EC" || type == "EV") {
        return TTextLine::Other;
    } else if (type == "RR") {
        remote = true;
    } else if (type != "DT") {
        return TTextLine::Malformed;
    }

    const int dataAt = int(Columns.size()) - 1;
    if (count < dataAt)
        return TTextLine::Malformed;
    uint64_t id = 0, length = 0, ignored;
    bool extended = false;
    for (int i = 0; i < dataAt; ++i) {
        const std::string_view token = tokens[i];
        bool valid = true;
        switch (Columns[size_t(i)]) {
        case 'N':
            valid = ParseUnsigned(NumberedWithParenthesis && token.ends_with(')') ? token.substr(0, token.size() - 1) : token,
                                  10, UINT64_MAX / 10, ignored)
                    && (!NumberedWithParenthesis || token.ends_with(')'));
            break;
        case 'B':
            valid = ParseUnsigned(token, 10, 255, ignored);
            break;
        case 'I':
            // The number of digits tells the kind, not the value: "0123" is a standard identifier,
            // "00000123" an extended one.
            extended = token.size() > 4;
            valid = token.size() <= 8 && ParseUnsigned(token, 16, extended ? MaxExtendedId : MaxStandardId, id);
            break;
        case 'd':
            valid = token == "Rx" || token == "Tx";
            break;
        case 'L':
        case 'l':
            valid = ParseUnsigned(token, 10, LengthIsDlc ? 15 : 8, length);
            break;
        default:   // the time and type, read above; the reserved column
            break;
        }
        if (!valid)
            return TTextLine::Malformed;
    }
    // A length code of 9 to 15 still means eight bytes in a classic frame; `length` keeps the code
    // as written for the flags.
    const int bytes = remote ? 0 : int(std::min<uint64_t>(length, 8));
    // The words must match the length exactly. With the nine columns of 2.1 the data starts at
    // word 8, so a DT line of length 3 has 11 words; a remote frame has "RTR" there in 1.x and
    // nothing in 2.x.
    if (count - dataAt != (remote && NumberedWithParenthesis ? 1 : bytes))
        return TTextLine::Malformed;
    for (int i = 0; i < bytes; ++i)
        if (!HexByte(tokens[dataAt + i], frame.Data[i]))
            return TTextLine::Malformed;
    frame.Id = uint32_t(id);
    frame.Flags = uint32_t(length) | (extended ? DriverFlags::Extended : 0) | (remote ? DriverFlags::Remote : 0);
    return TTextLine::Frame;
}

// "ER" gives five bytes after its direction, the identifier column left empty: the kind of
// protocol error (1 bit, 2 form, 4 stuff, 8 other), the direction, the position, the receive
// and the transmit error counter.
TTextLine TTrcReader::ParseErrorFrame(const std::string_view* tokens, int count, int typeAt, TCanMsg& frame) const
{
    constexpr int ErrorBytes = 5;
    if (count < typeAt + 2 + ErrorBytes)
        return TTextLine::Malformed;
    uint8_t bytes[ErrorBytes];
    // The five bytes are counted from the end of the line, because the empty identifier column
    // shifts the words before them.
    for (int i = 0; i < ErrorBytes; ++i)
        if (!HexByte(tokens[count - ErrorBytes + i], bytes[i]))
            return TTextLine::Malformed;
    // The direction comes from the word "Tx"; the second and third bytes are only checked to be
    // hexadecimal.
    const bool transmitting = std::find(tokens + typeAt + 1, tokens + count - ErrorBytes, "Tx") != tokens + count - ErrorBytes;
    // Kind 8 lies outside the mask and leaves the low bits 0; TTrcWriter::Write turns 0 back into
    // 8.
    frame.Data[2] = uint8_t((bytes[0] & ProtocolKindMask) | (transmitting ? ProtocolTransmitting : 0));
    frame.Data[6] = bytes[4];
    frame.Data[7] = bytes[3];
    frame.Id = ProtocolViolation | BusError | (bytes[3] || bytes[4] ? ErrorCounters : 0);
    frame.Flags = DriverFlags::Error | 8;
    return TTextLine::Frame;
}

int TTrcWriter::Write(const TCanMsg& frame, std::string& out)
{
    // A microsecond part beyond its range is capped, so it cannot run into the next second.
    const int64_t timeUs = int64_t(frame.TimeSec) * 1'000'000 + std::min<uint32_t>(frame.TimeUSec, 999'999);
    if (!HeaderWritten)
        WriteHeader(timeUs, out);
    const bool error = frame.Flags & DriverFlags::Error;
    const bool remote = !error && (frame.Flags & DriverFlags::Remote);
    const bool extended = frame.Flags & DriverFlags::Extended;
    // With number and offset in their usual widths and eight data bytes, a line takes 73 bytes
    // including its line end.
    char line[128];
    char* p = PutDecimal(line, ++Number, 7);
    *p++ = ' ';
    // Negative for a frame older than the first one, whose time is the start.
    const int64_t offsetUs = timeUs - StartUs;
    const uint64_t magnitude = uint64_t(offsetUs < 0 ? -offsetUs : offsetUs);
    char offset[32];
    char* q = offset;
    if (offsetUs < 0)
        *q++ = '-';
    q = PutDecimal(q, magnitude / 1000, 0);
    *q++ = '.';
    // Three digits with leading zeros kept: 1005 us gives "1.005".
    for (uint64_t micro = magnitude % 1000, power = 100; power > 0; power /= 10)
        *q++ = char('0' + micro / power % 10);
    for (int pad = 13 - int(q - offset); pad > 0; --pad)
        *p++ = ' ';
    std::memcpy(p, offset, size_t(q - offset));
    p += q - offset;

    uint8_t data[8];
    int bytes;
    uint32_t length;
    bool transmitting = false;
    if (error) {
        // Only the kind of protocol error, its direction and the counters have a place.
        const uint8_t kind = frame.Data[2] & ProtocolKindMask;
        transmitting = frame.Data[2] & ProtocolTransmitting;
        // The order ParseErrorFrame reads: kind, direction, position, receive counter, transmit
        // counter. The position is written as 0.
        const uint8_t counters[] = {uint8_t(kind ? kind : OtherError), uint8_t(transmitting), 0, frame.Data[7], frame.Data[6]};
        std::memcpy(data, counters, sizeof counters);
        bytes = length = sizeof counters;
        // These 15 characters are as wide as " DT  1 " and the eight places of the identifier, so
        // the columns after them line up.
        std::memcpy(p, " ER  1         ", 15);
        p += 15;
    } else {
        length = frame.Flags & DriverFlags::LengthMask;
        bytes = remote ? 0 : int(std::min<uint32_t>(length, 8));
        std::memcpy(data, frame.Data, 8);
        std::memcpy(p, remote ? " RR  1 " : " DT  1 ", 7);
        p += 7;
        const uint32_t id = frame.Id & (extended ? MaxExtendedId : MaxStandardId);
        // ParseLine takes more than four digits as extended, so the width has to carry the kind:
        // 0x123 is "00000123" when extended, else "0123" behind four blanks.
        const int digits = extended ? 8 : 4;
        for (int i = 0; i < 8 - digits; ++i)
            *p++ = ' ';
        for (int i = digits - 1; i >= 0; --i)
            *p++ = UpperHex[id >> (4 * i) & 0xF];
    }
    // `transmitting` is set for error frames alone, so data and remote frames are written as "Rx".
    std::memcpy(p, transmitting ? " Tx -  " : " Rx -  ", 7);
    p += 7;
    p = PutDecimal(p, length, 0);
    if (bytes > 0) {
        for (int pad = length >= 10 ? 2 : 3; pad > 0; --pad)
            *p++ = ' ';
        for (int i = 0; i < bytes; ++i) {
            *p++ = ' ';
            p = PutHexByte(p, data[i]);
        }
    }
    *p++ = '\r';
    *p++ = '\n';
    out.append(line, size_t(p - line));
    return 1;
}

void TTrcWriter::Finish(std::string& out)
{
    // Without a frame the header is still written, with 1970 as the start, so that IsTrcTrace
    // recognises the file.
    if (!HeaderWritten)
        WriteHeader(0, out);
}

void TTrcWriter::WriteHeader(int64_t startUs, std::string& out)
{
    HeaderWritten = true;
    StartUs = startUs;
    // The reverse of StartTimeUs, with 432 to round to the nearest. Noon gives 500000000000 and
    // the last microsecond of a day 999999999988, so rounding does not reach a full day or a
    // thirteenth digit.
    const uint64_t fraction = (uint64_t(startUs % DayUs) * 10'000 + 432) / 864;   // twelve decimals of a day
    char start[64];
    std::snprintf(start, sizeof start, ";$STARTTIME=%lld.%012llu\r\n", static_cast<long long>(UnixEpochDay + startUs / DayUs),
                  static_cast<unsigned long long>(fraction));
    // The version has to come first, as IsTrcTrace looks at the first line that is not blank and
    // no further. The columns named below are the order in which Write sets its words.
    out.append(";$FILEVERSION=2.1\r\n");
    out.append(start);
    out.append(";$COLUMNS=N,O,T,B,I,d,R,L,D\r\n"
               ";\r\n"
               ";   Geschrieben von Telvarin\r\n"
               ";   Nummer, Zeit seit dem Start [ms], Typ, Bus, ID [hex], Rx/Tx, reserviert, DLC, Daten [hex]\r\n"
               ";---+-- ------+------ +- +- --+----- +- +- +--- +- -- -- -- -- -- -- --\r\n");
}

bool IsTrcTrace(std::string_view head)
{
    // Any version passes here; one that cannot be read is refused by TTrcReader::Open with a
    // message that names it.
    return FirstNonBlankLine(head).starts_with(VersionKey);
}
