/*
 * Reads log lines of semicolon-separated decimal fields into CAN frames, spots such a log by its
 * header line and prints its times. ParseLine tries a line as a frame first and compares it with
 * the header only when that fails. Times are whole milliseconds held in microseconds, so TimeText
 * loses nothing by cutting them to three decimals.
 */
#include "traces/CanLogTrace.h"

#include <charconv>
#include <iterator>

namespace {

bool Decimal(std::string_view field, uint32_t limit, uint32_t& value)
{
    // Ten digits are enough for UINT32_MAX and keep the 64-bit sum from overflowing before it
    // meets the limit.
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
        static constexpr uint32_t Limits[12] = {0x1FFFFFFF, 15, 255, 255, 255, 255, 255, 255, 255, 255, 1, UINT32_MAX};
        if (!Decimal(field, Limits[i], fields[i]))
            return false;
        if (semicolon == std::string_view::npos) {
            // The twelfth field, the time, may end the line; whatever follows its semicolon, such
            // as the interval, is dropped unchecked.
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
    // 12345 ms becomes 12 s and 345000 µs here, and 12345000 in timeUs.
    frame.TimeSec = fields[11] / 1000;
    frame.TimeUSec = fields[11] % 1000 * 1000;
    timeUs = int64_t(fields[11]) * 1000;
    return true;
}

bool IsCanLogTrace(std::string_view head)
{
    return FirstNonBlankLine(head) == CanLogHeaderLine;
}

TTextLine TCanLogTraceReader::ParseLine(std::string_view line, TCanMsg& frame, int64_t& timeUs) const
{
    if (line.find_first_not_of(" \t\r") == std::string_view::npos)
        return TTextLine::Blank;
    if (ParseCanLogLine(line, frame, timeUs))
        return TTextLine::Frame;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line == CanLogHeaderLine ? TTextLine::Blank : TTextLine::Malformed;
}

std::string_view TCanLogTraceReader::TimeText(int64_t timeUs, char (&buffer)[32]) const
{
    const int64_t ms = timeUs / 1000;
    char* next = std::to_chars(buffer, std::end(buffer), ms / 1000).ptr;
    *next++ = '.';
    const auto fraction = int(ms % 1000);
    *next++ = char('0' + fraction / 100);
    *next++ = char('0' + fraction / 10 % 10);
    *next++ = char('0' + fraction % 10);
    // The view points into the caller's buffer and has no terminator; 5000 µs gives "0.005".
    return {buffer, size_t(next - buffer)};
}
