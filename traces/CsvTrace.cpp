/*
 * Converts between CSV trace lines and driver frames. Reading splits a line at its commas, and
 * ParseFields decodes every field into locals before it fills the frame, so a refused line leaves
 * no half-built one. Writing builds the line from left to right in a stack buffer, each Put or
 * Encode helper returning the position after its last character, and appends it to the caller's
 * string in one go. HeaderWritten is shared by Write and Finish so that the header comes out once
 * per writer.
 */
#include "traces/CsvTrace.h"

#include <cstring>

namespace {

constexpr char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char LowerHex[] = "0123456789abcdef";
constexpr size_t MaxFdBytes = 64;
// The last microsecond of second 4294967295, so that the seconds of an accepted time fit TimeSec.
constexpr uint64_t MaxTimeUs = (uint64_t(UINT32_MAX) + 1) * 1'000'000 - 1;   // seconds within 32 bits

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Standard base64 with its padding; the bytes go to `out` (room for MaxFdBytes), their count to `size`.
bool DecodeBase64(std::string_view text, uint8_t* out, size_t& size)
{
    // 64 bytes take 88 characters, which count as 66 bytes before padding is deducted, hence the +
    // 2. The check in the inner loop then refuses a 65th byte.
    if (text.size() % 4 != 0 || text.size() / 4 * 3 > MaxFdBytes + 2)
        return false;
    size = 0;
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding counts in the last group only; an '=' elsewhere, as in "AB=C", reaches
        // Base64Value and is refused.
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        uint32_t group = 0;
        for (int k = 0; k < 4; ++k) {
            const int value = k >= 4 - padding ? 0 : Base64Value(text[i + size_t(k)]);
            if (value < 0)
                return false;
            // "Kg==" gives 10 and 32, so the group is 0x2A0000 and its one byte 0x2A; "Kh==" gives
            // 0x2A1000, whose leftover bit is refused below.
            group = group << 6 | uint32_t(value);
        }
        // The bits a padded group leaves over must be zero, so that each text has one meaning.
        if ((padding == 2 && (group & 0xFFFF)) || (padding == 1 && (group & 0xFF)))
            return false;
        for (int k = 0; k < 3 - padding; ++k) {
            if (size == MaxFdBytes)
                return false;
            out[size++] = uint8_t(group >> (16 - 8 * k));
        }
    }
    return true;
}

// Writes four characters for every three bytes begun, without a terminating null: 8 bytes give 12
// characters ending in one '=', no bytes give nothing.
char* EncodeBase64(char* out, const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; i += 3) {
        const size_t left = size - i;
        const uint32_t group = uint32_t(data[i]) << 16 | (left > 1 ? uint32_t(data[i + 1]) << 8 : 0) | (left > 2 ? data[i + 2] : 0);
        *out++ = Base64Digits[group >> 18];
        *out++ = Base64Digits[group >> 12 & 63];
        *out++ = left > 1 ? Base64Digits[group >> 6 & 63] : '=';
        *out++ = left > 2 ? Base64Digits[group & 63] : '=';
    }
    return out;
}

bool Mark(std::string_view text, bool& mark)
{
    if (text != "0" && text != "1")
        return false;
    mark = text == "1";
    return true;
}

// Seconds as a decimal number, with fraction and exponent as Python writes a float
// ("1436509052.249713", "5.0", "1e-06"), rounded to whole microseconds.
bool ParseSeconds(std::string_view text, int64_t& timeUs)
{
    // A mantissa below this takes one more digit and stays under 10^18, well within 64 bits.
    constexpr uint64_t Room = 100'000'000'000'000'000;   // more digits than a double holds are dropped
    uint64_t mantissa = 0;
    int scale = 6;   // the power of ten that turns the mantissa into microseconds
    size_t pos = 0;
    size_t digits = 0;
    // Each dropped integer digit raises the scale to keep the magnitude, while dropped decimals
    // change nothing. "5.0" becomes mantissa 50 with scale 5, thus 5000000 microseconds.
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits) {
        if (mantissa < Room)
            mantissa = mantissa * 10 + uint64_t(text[pos] - '0');
        else
            ++scale;
    }
    if (pos < text.size() && text[pos] == '.') {
        for (++pos; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits) {
            if (mantissa < Room) {
                mantissa = mantissa * 10 + uint64_t(text[pos] - '0');
                --scale;
            }
        }
    }
    // One digit on either side of the point is enough: ".5" and "5." pass, "." does not.
    if (digits == 0)
        return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        const bool negative = pos < text.size() && text[pos] == '-';
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
            ++pos;
        uint64_t exponent;
        // The limit of 999 keeps the scale far from int overflow.
        if (!ParseUnsigned(text.substr(pos), 10, 999, exponent))
            return false;
        pos = text.size();
        scale += negative ? -int(exponent) : int(exponent);
    }
    if (pos != text.size())
        return false;
    uint64_t us = mantissa;
    if (mantissa != 0) {
        for (; scale > 0; --scale) {
            // Tested before multiplying, so the product cannot overflow and a huge exponent ends
            // the loop early.
            if (us > MaxTimeUs / 10)
                return false;
            us *= 10;
        }
        // 10^19 is the largest power of ten a uint64_t holds; beyond it a mantissa below 10^18 is
        // less than a hundredth of a microsecond and rounds to 0.
        if (scale < -19) {
            us = 0;
        } else if (scale < 0) {
            uint64_t divisor = 1;
            for (; scale < 0; ++scale)
                divisor *= 10;
            // Halves round up: "0.0000025" has mantissa 25 and scale -1, so 25 / 10 leaves 2 with
            // remainder 5 and gives 3.
            us = us / divisor + (us % divisor >= divisor - divisor / 2 ? 1 : 0);
        }
    }
    if (us > MaxTimeUs)
        return false;
    timeUs = int64_t(us);
    return true;
}

TTextLine ParseFields(const std::string_view (&fields)[7], TCanMsg& frame, int64_t& timeUs)
{
    uint64_t id, dlc;
    bool extended, remote, error;
    uint8_t data[MaxFdBytes];
    size_t size;
    std::string_view idText = fields[1];
    if (idText.size() > 2 && idText[0] == '0' && (idText[1] == 'x' || idText[1] == 'X'))
        idText.remove_prefix(2);
    if (!ParseSeconds(fields[0], timeUs) || !ParseUnsigned(idText, 16, UINT32_MAX, id) || !Mark(fields[2], extended)
        || !Mark(fields[3], remote) || !Mark(fields[4], error) || !ParseUnsigned(fields[5], 10, MaxFdBytes, dlc)
        || !DecodeBase64(fields[6], data, size))
        return TTextLine::Malformed;
    // A length of 12 with 12 data bytes is well formed but Unsupported; 12 with 8 bytes goes on as
    // a classic frame that keeps its raw length code. Error and remote frames get no such
    // leniency.
    if (dlc > 15 || size > 8)
        return error || remote ? TTextLine::Malformed : TTextLine::Unsupported;
    if (error) {
        // An error frame is held to the extended range whatever its extended mark says, and takes
        // precedence over the remote mark.
        if (id > MaxExtendedId || size != std::min<uint64_t>(dlc, 8))
            return TTextLine::Malformed;
        frame.Flags = DriverFlags::Error | uint32_t(dlc);
    } else if (remote) {
        if (size != 0 || id > (extended ? MaxExtendedId : MaxStandardId))
            return TTextLine::Malformed;
        frame.Flags = DriverFlags::Remote | (extended ? DriverFlags::Extended : 0) | uint32_t(dlc);
    } else {
        if (size != std::min<uint64_t>(dlc, 8) || id > (extended ? MaxExtendedId : MaxStandardId))
            return TTextLine::Malformed;
        frame.Flags = (extended ? DriverFlags::Extended : 0) | uint32_t(dlc);
    }
    frame.Id = uint32_t(id);
    if (!remote)
        std::memcpy(frame.Data, data, size);
    frame.TimeSec = uint32_t(timeUs / 1'000'000);
    frame.TimeUSec = uint32_t(timeUs % 1'000'000);
    return TTextLine::Frame;
}

char* PutSeconds(char* out, const TCanMsg& frame)
{
    char digits[10];
    int count = 0;
    for (uint32_t seconds = frame.TimeSec; count == 0 || seconds > 0; seconds /= 10)
        digits[count++] = char('0' + seconds % 10);
    while (count > 0)
        *out++ = digits[--count];
    *out++ = '.';
    // Six decimals without the zeros at their end, one kept: as Python writes the same time.
    uint32_t micro = std::min<uint32_t>(frame.TimeUSec, 999'999);
    // 500000 shrinks to 5 with one decimal, 50 to 5 with five decimals (".00005"), and 0 stops at
    // ".0".
    int decimals = 6;
    while (decimals > 1 && micro % 10 == 0)
        micro /= 10, --decimals;
    // Filled from the right, so that the leading zeros of the fraction come out too.
    for (int i = decimals - 1; i >= 0; --i, micro /= 10)
        out[i] = char('0' + micro % 10);
    return out + decimals;
}

char* PutHex(char* out, uint32_t value)
{
    *out++ = '0';
    *out++ = 'x';
    int digits = 1;
    // Stopping at 8 digits avoids a shift by 32 bits, which is undefined. 0x44 stops at two
    // digits; 0 keeps its one.
    while (digits < 8 && value >> (4 * digits) != 0)
        ++digits;
    for (int i = digits - 1; i >= 0; --i)
        *out++ = LowerHex[value >> (4 * i) & 0xF];
    return out;
}

} // namespace

TTextLine TCsvReader::ParseLine(std::string_view line, TCanMsg& frame, int64_t& timeUs) const
{
    // The CR goes first, since otherwise the header of a file with CRLF line ends would not equal
    // CsvHeaderLine.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // The header is skipped wherever it stands, so joined CSV files read through.
    if (line.find_first_not_of(" \t") == std::string_view::npos || line == CsvHeaderLine)
        return TTextLine::Blank;
    std::string_view fields[7];
    for (int i = 0; i < 6; ++i) {
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos)
            return TTextLine::Malformed;
        fields[i] = line.substr(0, comma);
        line.remove_prefix(comma + 1);
    }
    // The rest of the line, further commas included; DecodeBase64 refuses those, which makes a
    // line with too many fields malformed.
    fields[6] = line;
    frame = TCanMsg{};
    const TTextLine kind = ParseFields(fields, frame, timeUs);
    if (kind != TTextLine::Frame)
        frame = TCanMsg{};
    return kind;
}

int TCsvWriter::Write(const TCanMsg& frame, std::string& out)
{
    if (!HeaderWritten)
        WriteHeader(out);
    // Error outranks remote and implies extended, so the line carries one kind of frame and the
    // identifier keeps all its extended bits.
    const bool error = frame.Flags & DriverFlags::Error;
    const bool remote = !error && (frame.Flags & DriverFlags::Remote);
    const bool extended = error || (frame.Flags & DriverFlags::Extended);
    const uint32_t dlc = frame.Flags & DriverFlags::LengthMask;
    // The longest line takes 51 characters: 17 for the time, 10 for the identifier, 2 for the
    // length, 12 for the data, the rest marks, commas and the line feed.
    char line[80];
    char* p = PutSeconds(line, frame);
    *p++ = ',';
    p = PutHex(p, frame.Id & (extended ? MaxExtendedId : MaxStandardId));
    std::memcpy(p, extended ? ",1," : ",0,", 3);
    p += 3;
    *p++ = remote ? '1' : '0';
    *p++ = ',';
    *p++ = error ? '1' : '0';
    *p++ = ',';
    if (dlc >= 10)
        *p++ = '1';
    *p++ = char('0' + dlc % 10);
    *p++ = ',';
    // Lengths 9 to 15 still carry eight bytes, which is what ParseFields demands when reading the
    // line back.
    if (!remote)
        p = EncodeBase64(p, frame.Data, std::min<uint32_t>(dlc, 8));
    *p++ = '\n';
    out.append(line, size_t(p - line));
    return 1;
}

// Python writes the header even when no frame follows.
void TCsvWriter::Finish(std::string& out)
{
    if (!HeaderWritten)
        WriteHeader(out);
}

void TCsvWriter::WriteHeader(std::string& out)
{
    HeaderWritten = true;
    out.append(CsvHeaderLine);
    out += '\n';
}

bool IsCsvTrace(std::string_view head)
{
    // An exact match: the same columns in another order are not recognised.
    return FirstNonBlankLine(head) == CsvHeaderLine;
}
