/*
 * Converts CAN frames to and from candump text lines, and a TCanMessage to the driver's frame
 * type. Reading goes left to right: ParseLine takes the time and splits off the blank-separated
 * words, ParseFrame decides the kind of frame from what stands around the "#", and ParseData reads
 * the payload bytes. FormatLine writes the same syntax, so a length code above 8 survives the
 * round trip as a digit after "_". The parsers keep no state between lines.
 */
#include "traces/CandumpLine.h"

#include <algorithm>
#include <cstring>

namespace Candump {

namespace {

constexpr uint32_t ErrorFlagBit = 0x20000000;
constexpr char Hex[] = "0123456789ABCDEF";

int Nibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads `count` hexadecimal digits at `pos`.
bool HexValue(std::string_view text, size_t pos, size_t count, uint32_t& value)
{
    // Checked before any digit is read, so callers may pass a position at the end of the text. On
    // failure the value may hold part of the number.
    if (pos + count > text.size())
        return false;
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        const int nibble = Nibble(text[pos + i]);
        if (nibble < 0)
            return false;
        value = value << 4 | uint32_t(nibble);
    }
    return true;
}

// "(seconds.fraction)": the fraction's digits scaled to microseconds.
bool ParseTime(std::string_view text, size_t& pos, int64_t& timeUs)
{
    if (pos >= text.size() || text[pos] != '(')
        return false;
    ++pos;
    uint64_t seconds = 0;
    size_t digits = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits) {
        seconds = seconds * 10 + uint64_t(text[pos] - '0');
        // Tested at every digit, so a long run of digits can't overflow and the result fits the
        // frame's 32-bit seconds.
        if (seconds > UINT32_MAX)
            return false;
    }
    if (digits == 0 || pos >= text.size() || text[pos] != '.')
        return false;
    ++pos;
    int64_t micro = 0;
    digits = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits) {
        // Digits past the sixth are accepted but cut off, not rounded: ".1234567" gives 123456.
        if (digits < 6)
            micro = micro * 10 + (text[pos] - '0');
    }
    if (digits == 0 || pos >= text.size() || text[pos] != ')')
        return false;
    ++pos;
    // Short fractions are filled up with zeros: ".5" is one digit, so 5 is multiplied five times
    // to 500000.
    for (size_t d = digits; d < 6; ++d)
        micro *= 10;
    timeUs = int64_t(seconds) * 1'000'000 + micro;
    return true;
}

// Data bytes from `pos` to the end of `frame`, "." allowed between them; a raw DLC after "_"
// only when `allowRawDlc`.
TLine ParseData(std::string_view text, size_t pos, size_t maxBytes, TCanMsg& frame, bool classic)
{
    size_t count = 0;
    while (pos < text.size() && text[pos] != '_') {
        // A dot counts only after a byte and must be followed by another, so "11.22" is read while
        // ".11" and "11." are malformed.
        if (text[pos] == '.' && count > 0)
            ++pos;
        uint32_t value;
        // The count is tested first, so a ninth classic byte is refused before it could be stored
        // past the end of Data.
        if (count == maxBytes || !HexValue(text, pos, 2, value))
            return TLine::Malformed;
        if (classic)
            frame.Data[count] = uint8_t(value);
        ++count;
        pos += 2;
    }
    // CAN FD bytes are only checked for syntax, never stored; a "_" in them makes the line
    // malformed rather than unsupported.
    if (!classic)
        return pos == text.size() ? TLine::Unsupported : TLine::Malformed;
    frame.Flags |= uint32_t(count);
    if (pos < text.size()) {
        uint32_t raw;
        // A raw length code needs all eight bytes and must be 9 to F: eight bytes and "_C" store
        // 12 as the length, while "_8" is refused.
        if (count != 8 || pos + 2 != text.size() || !HexValue(text, pos + 1, 1, raw) || raw <= 8)
            return TLine::Malformed;
        frame.Flags = (frame.Flags & ~DriverFlags::LengthMask) | raw;
    }
    return TLine::Frame;
}

TLine ParseFrame(std::string_view text, TCanMsg& frame)
{
    const size_t hash = text.find('#');
    // The number of digits tells the kind of identifier: three for standard, eight for extended or
    // error. A missing "#" gives npos and fails here too.
    if (hash != 3 && hash != 8)
        return TLine::Malformed;
    uint32_t id;
    if (!HexValue(text, 0, hash, id))
        return TLine::Malformed;
    bool error = false;
    if (hash == 8) {
        error = (id & ErrorFlagBit) != 0;
        if (id > 0x3FFFFFFF || (!error && id > 0x1FFFFFFF))
            return TLine::Malformed;
        frame.Flags |= error ? DriverFlags::Error : DriverFlags::Extended;
        // The mark is kept in Flags alone, so "20000004" becomes an error frame with Id 4;
        // FormatLine puts the bit back.
        if (error)
            id &= ~ErrorFlagBit;
    } else if (id > 0x7FF) {
        // Three digits reach FFF, but a standard identifier has 11 bits: "7FF" passes, "800" does
        // not.
        return TLine::Malformed;
    }
    frame.Id = id;
    size_t pos = hash + 1;
    if (pos < text.size() && text[pos] == '#') {   // CAN FD: flags nibble, then up to 64 bytes
        uint32_t flags;
        if (error || !HexValue(text, pos + 1, 1, flags))
            return TLine::Malformed;
        return ParseData(text, pos + 2, 64, frame, false);
    }
    // Remote frames carry no data, only an optional length: "R" means 0, "R4" means 4, and "R8_C"
    // means 8 with the raw code 12.
    if (pos < text.size() && (text[pos] == 'R' || text[pos] == 'r')) {
        if (error)
            return TLine::Malformed;
        frame.Flags |= DriverFlags::Remote;
        ++pos;
        if (pos == text.size())
            return TLine::Frame;
        uint32_t length;
        if (!HexValue(text, pos, 1, length) || length > 8)
            return TLine::Malformed;
        frame.Flags |= length;
        ++pos;
        if (pos == text.size())
            return TLine::Frame;
        uint32_t raw;
        if (length != 8 || text[pos] != '_' || pos + 2 != text.size() || !HexValue(text, pos + 1, 1, raw) || raw <= 8)
            return TLine::Malformed;
        frame.Flags = (frame.Flags & ~DriverFlags::LengthMask) | raw;
        return TLine::Frame;
    }
    return ParseData(text, pos, 8, frame, true);
}

// Fills a fixed width from the right, with leading zeros; higher digits that don't fit are lost.
// No terminator is written, and the result is where the next character goes.
char* PutHex(char* out, uint32_t value, int digits)
{
    for (int i = digits - 1; i >= 0; --i)
        out[i] = Hex[value & 0xF], value >>= 4;
    return out + digits;
}

char* PutDecimal(char* out, uint32_t value, int digits)
{
    for (int i = digits - 1; i >= 0; --i)
        out[i] = char('0' + value % 10), value /= 10;
    return out + digits;
}

} // namespace

TLine ParseLine(std::string_view line, TCanMsg& frame, int64_t& timeUs)
{
    // Cleared first because ParseFrame and ParseData add to Flags bit by bit. The time is stored
    // in timeUs as soon as it is read, even if the rest of the line then fails.
    frame = TCanMsg{};
    while (!line.empty() && (line.back() == '\r' || IsBlank(line.back())))
        line.remove_suffix(1);
    size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos]))
        ++pos;
    if (pos == line.size())
        return TLine::Blank;
    if (!ParseTime(line, pos, timeUs))
        return TLine::Malformed;
    // Blanks, the interface name, blanks, the frame, and optionally a direction mark.
    const auto token = [&line, &pos]() {
        const size_t start = pos;
        // A word must be set off by a blank, so "(1.0)can0" yields an empty name and the line is
        // malformed.
        if (pos >= line.size() || !IsBlank(line[pos]))
            return std::string_view();
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        const size_t begin = pos;
        while (pos < line.size() && !IsBlank(line[pos]))
            ++pos;
        return begin > start ? line.substr(begin, pos - begin) : std::string_view();
    };
    const std::string_view interfaceName = token();
    const std::string_view frameText = token();
    if (interfaceName.empty() || frameText.empty())
        return TLine::Malformed;
    // Trailing blanks are already gone, so anything left must be one last word, R or T; it is
    // checked but not kept.
    if (pos < line.size()) {
        const std::string_view direction = token();
        if (pos < line.size() || (direction != "R" && direction != "T"))
            return TLine::Malformed;
    }
    const TLine result = ParseFrame(frameText, frame);
    if (result == TLine::Frame) {
        frame.TimeSec = uint32_t(timeUs / 1'000'000);
        frame.TimeUSec = uint32_t(timeUs % 1'000'000);
    } else {
        // A failed parse may have left an identifier or flags behind; the caller gets an empty
        // frame instead.
        frame = TCanMsg{};
    }
    return result;
}

// Returns the number of characters written, without a terminator. The buffer needs room for 65: 20
// up to the name, 16 for it, a blank, 8 for the identifier, "#", 16 for data, 2 for the raw length
// and the newline.
size_t FormatLine(char* out, const TCanMsg& frame, std::string_view interfaceName)
{
    char* p = out;
    *p++ = '(';
    p = PutDecimal(p, frame.TimeSec, 10);
    *p++ = '.';
    // Without the limit, 1000000 would lose its top digit and print as 000000.
    p = PutDecimal(p, std::min<uint32_t>(frame.TimeUSec, 999'999), 6);
    *p++ = ')';
    *p++ = ' ';
    const size_t nameLength = std::min<size_t>(interfaceName.size(), 16);
    std::memcpy(p, interfaceName.data(), nameLength);
    p += nameLength;
    *p++ = ' ';
    // Error is tested before Extended, since both take eight digits and only the added bit tells
    // them apart when read back.
    if (frame.Flags & DriverFlags::Error)
        p = PutHex(p, ErrorFlagBit | (frame.Id & 0x1FFFFFFF), 8);
    else if (frame.Flags & DriverFlags::Extended)
        p = PutHex(p, frame.Id & 0x1FFFFFFF, 8);
    else
        p = PutHex(p, frame.Id & 0x7FF, 3);
    *p++ = '#';
    const uint32_t dlc = frame.Flags & DriverFlags::LengthMask;
    // A length code of 12 still means eight data bytes here; the code itself follows as "_C".
    const uint32_t length = std::min<uint32_t>(dlc, 8);
    if (frame.Flags & DriverFlags::Remote) {
        *p++ = 'R';
        if (length > 0)
            *p++ = Hex[length];
    } else {
        for (uint32_t i = 0; i < length; ++i)
            p = PutHex(p, frame.Data[i], 2);
    }
    if (dlc > 8) {
        *p++ = '_';
        *p++ = Hex[dlc];
    }
    *p++ = '\n';
    return size_t(p - out);
}

} // namespace Candump

TCanMsg DriverFrame(const TCanMessage& message)
{
    TCanMsg frame;
    frame.Id = message.Id;
    frame.Flags = (message.Dlc & DriverFlags::LengthMask)
                | ((message.Flags & ExtendedFlag) ? DriverFlags::Extended : 0)
                | ((message.Flags & RemoteFlag) ? DriverFlags::Remote : 0)
                | ((message.Flags & ErrorFlag) ? DriverFlags::Error : 0);
    // Copies the whole data array whatever the length, so bytes beyond it come along; FormatLine
    // prints only as many as the length says.
    std::memcpy(frame.Data, message.Data, sizeof frame.Data);
    SetFrameTime(frame, message.TimeUs);
    return frame;
}
