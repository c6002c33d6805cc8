/*
 * Reads and writes CAN recordings as ASC text, and turns their dates into microseconds since 1970
 * and back. On reading, ParseLine sorts out comments and passes the rest to ParseHeader or
 * ParseEvent; header lines change State, and event lines are read by what State then holds, so
 * lines must be parsed in file order. A date fixes StartUs, events move OffsetUs, and a frame's
 * time is the sum of both. On writing, the first frame fixes the start and brings out the header,
 * later frames are counted from that start, and Finish closes the block.
 */
#include "traces/AscTrace.h"

#include "core/ErrorFrame.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <linux/can/error.h>

namespace {

constexpr char UpperHex[] = "0123456789ABCDEF";
// Width to which the writer pads an identifier: "18FEF100x" has nine characters and gets six
// spaces.
constexpr size_t IdColumn = 15;
// Names the UTC offset of the file's dates, which local time alone leaves open in the
// hour the clock repeats in autumn. Other readers pass over a comment.
constexpr std::string_view ZoneComment = "// UTC offset of the dates: ";

// Indexed by Qt's dayOfWeek() - 1, where Monday is 1, so the order must stay.
constexpr const char* WeekDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct TMonthName {
    std::string_view Name;
    int Month;
};
// The German names a German installation writes where they differ, in UTF-8 and Latin-1.
constexpr TMonthName GermanMonths[] = {{"M\xC3\xA4r", 3}, {"M\xE4r", 3}, {"Mai", 5}, {"Okt", 10}, {"Dez", 12}};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Takes the next word off the front of `rest`, or returns an empty view when nothing but blanks is
// left. The word is a view into the caller's text, which ParseLine uses to find its position in
// the line.
std::string_view NextWord(std::string_view& rest)
{
    size_t begin = 0;
    while (begin < rest.size() && IsBlank(rest[begin]))
        ++begin;
    size_t end = begin;
    while (end < rest.size() && !IsBlank(rest[end]))
        ++end;
    const std::string_view word = rest.substr(begin, end - begin);
    rest.remove_prefix(end);
    return word;
}

// Compares without regard to case, but for ASCII letters alone and whatever the locale; other
// bytes, such as those of an umlaut, must match exactly.
bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

// Seconds with an optional fraction ("0.000999", "12.3456", "7"), rounded to microseconds.
bool ParseSeconds(std::string_view text, int64_t& us)
{
    const size_t dot = text.find('.');
    uint64_t seconds;
    // Without a dot substr(0, npos) is the whole text. The limit on the seconds keeps the
    // multiplication by a million far inside 64 bits.
    if (!ParseUnsigned(text.substr(0, dot), 10, UINT32_MAX, seconds))
        return false;
    uint64_t fraction = 0;
    if (dot != std::string_view::npos) {
        const std::string_view decimals = text.substr(dot + 1);
        if (decimals.empty())
            return false;
        // Six decimals count and the seventh rounds: "0.0009995" gives 999 and then 1000. Later
        // ones must still be digits. "0.9999999" rounds to a fraction of 1,000,000, which the sum
        // below carries into a full second.
        for (size_t i = 0; i < decimals.size(); ++i) {
            const char c = decimals[i];
            if (c < '0' || c > '9')
                return false;
            if (i < 6)
                fraction = fraction * 10 + uint64_t(c - '0');
            else if (i == 6 && c >= '5')
                ++fraction;
        }
        // Scales a short fraction up to microseconds: for "12.3456" 3456 becomes 345600, in all
        // 12,345,600.
        for (size_t i = decimals.size(); i < 6; ++i)
            fraction *= 10;
    }
    us = int64_t(seconds * 1'000'000 + fraction);
    return true;
}

// "11:59:59.999" into seconds of the day (hours unchecked) and microseconds.
bool ParseClock(std::string_view text, uint64_t& hour, uint64_t& minute, uint64_t& second, uint64_t& micro)
{
    const size_t colon1 = text.find(':');
    const size_t colon2 = colon1 == std::string_view::npos ? colon1 : text.find(':', colon1 + 1);
    if (colon2 == std::string_view::npos)
        return false;
    const size_t dot = text.find('.', colon2);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // The hour may run to 23 here, as AM or PM is not known yet; ParseClockReading narrows it to 1
    // to 12 when one of them follows.
    if (!ParseUnsigned(text.substr(0, colon1), 10, 23, hour) || !ParseUnsigned(text.substr(colon1 + 1, colon2 - colon1 - 1), 10, 59, minute)
        || !ParseUnsigned(text.substr(colon2 + 1, dot == std::string_view::npos ? dot : dot - colon2 - 1), 10, 59, second))
        return false;
    micro = 0;
    if (dot != std::string_view::npos) {
        if (fraction.size() > 6 || !ParseUnsigned(fraction, 10, 999'999, micro))
            return false;
        // Decimals count from the left, so ".5" is 500,000 microseconds and ".999" is 999,000.
        for (size_t i = fraction.size(); i < 6; ++i)
            micro *= 10;
    }
    return true;
}

// Returns 1 to 12, or 0 for a word that is no month, which ParseClockReading takes as a failed
// date.
int MonthParseUnsigned(std::string_view name)
{
    for (int i = 0; i < 12; ++i)
        if (SameText(name, Months[i]))
            return i + 1;
    for (const TMonthName& german : GermanMonths)
        if (SameText(name, german.Name))
            return german.Month;
    return 0;
}

// Writes seconds padded to four places, a dot and six decimals, and returns the end: 999 becomes "
// 0.000999". `us` must not be negative; more than four digits of seconds widen the column.
char* PutOffset(char* out, int64_t us)
{
    char digits[12];
    int count = 0;
    // The test for count == 0 lets zero seconds still give one digit. Digits come out last first
    // and are turned round below.
    for (int64_t seconds = us / 1'000'000; count == 0 || seconds > 0; seconds /= 10)
        digits[count++] = char('0' + seconds % 10);
    for (int i = count; i < 4; ++i)
        *out++ = ' ';
    while (count > 0)
        *out++ = digits[--count];
    *out++ = '.';
    int micro = int(us % 1'000'000);
    for (int i = 5; i >= 0; --i, micro /= 10)
        out[i] = char('0' + micro % 10);
    return out + 6;
}

char* PutTwoDigits(char* out, int value)
{
    *out++ = char('0' + value / 10);
    *out++ = char('0' + value % 10);
    return out;
}

// "+01:00", "-03:30" into microseconds.
bool ParseZoneOffset(std::string_view text, int64_t& offsetUs)
{
    uint64_t hours, minutes;
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':' || !ParseUnsigned(text.substr(1, 2), 10, 23, hours)
        || !ParseUnsigned(text.substr(4, 2), 10, 59, minutes))
        return false;
    // "-03:30" is 210 minutes, so -12,600,000,000 microseconds. The sign is applied to the whole,
    // minutes included.
    offsetUs = int64_t(hours * 60 + minutes) * 60'000'000 * (text[0] == '-' ? -1 : 1);
    return true;
}

// The date's clock reading as microseconds since 1970 as if the clock showed UTC.
bool ParseClockReading(std::string_view text, int64_t& clockUs)
{
    NextWord(text);   // the weekday, in whatever language
    const int month = MonthParseUnsigned(NextWord(text));
    uint64_t day, hour, minute, second, micro, year;
    if (month == 0 || !ParseUnsigned(NextWord(text), 10, 31, day) || !ParseClock(NextWord(text), hour, minute, second, micro))
        return false;
    std::string_view word = NextWord(text);
    const bool am = SameText(word, "AM");
    const bool pm = SameText(word, "PM");
    // 12 AM becomes hour 0, 12 PM stays 12 and 11 PM becomes 23. Without either word the hour
    // stands as read, and `word` is already the year.
    if (am || pm) {
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (pm ? 12 : 0);
        word = NextWord(text);
    }
    if (!ParseUnsigned(word, 10, 9999, year) || !NextWord(text).empty())
        return false;
    // UTC has no clock changes, so this check refuses only days the calendar lacks, such as 30
    // February. Whether local time has the reading is left to LocalTimeUs.
    const QDateTime reading(QDate(int(year), month, int(day)), QTime(int(hour), int(minute), int(second)), Qt::UTC);
    if (!reading.isValid())
        return false;
    clockUs = reading.toSecsSinceEpoch() * 1'000'000 + int64_t(micro);
    return true;
}

// A clock reading of local time as microseconds since 1970; false for a reading the clock
// skips in spring or one before 1970.
bool LocalTimeUs(int64_t clockUs, int64_t& timeUs)
{
    // Takes the reading apart into the date and time it shows, then builds the same date and time
    // as local time, where Qt applies the offset valid on that day.
    const QDateTime reading = QDateTime::fromSecsSinceEpoch(clockUs / 1'000'000, Qt::UTC);
    const QDateTime local(reading.date(), reading.time());
    if (!local.isValid() || local.toSecsSinceEpoch() < 0)
        return false;
    timeUs = local.toSecsSinceEpoch() * 1'000'000 + clockUs % 1'000'000;
    return true;
}

} // namespace

namespace Asc {

bool ParseDate(std::string_view text, int64_t& timeUs)
{
    int64_t clockUs;
    return ParseClockReading(text, clockUs) && LocalTimeUs(clockUs, timeUs);
}

std::string FormatDate(int64_t timeUs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(timeUs / 1000);
    const QDate date = local.date();
    const QTime time = local.time();
    // The usual text, such as "Mon Dec 15 11:59:59.999 PM 2025", takes 31 characters.
    char text[40];
    char* p = text;
    const auto put = [&p](std::string_view part) {
        std::memcpy(p, part.data(), part.size());
        p += part.size();
    };
    put(WeekDays[date.dayOfWeek() - 1]);
    *p++ = ' ';
    put(Months[date.month() - 1]);
    *p++ = ' ';
    p = PutTwoDigits(p, date.day());
    *p++ = ' ';
    p = PutTwoDigits(p, time.hour() % 12 == 0 ? 12 : time.hour() % 12);
    *p++ = ':';
    p = PutTwoDigits(p, time.minute());
    *p++ = ':';
    p = PutTwoDigits(p, time.second());
    *p++ = '.';
    *p++ = char('0' + time.msec() / 100);
    // The hundreds digit is already written, so 7 ms comes out as "007".
    p = PutTwoDigits(p, time.msec() % 100);
    put(time.hour() < 12 ? " AM " : " PM ");
    p = std::to_chars(p, std::end(text), date.year()).ptr;
    return std::string(text, size_t(p - text));
}

std::string ZoneLine(int64_t timeUs)
{
    // The offset at that very moment, summer time included, not the zone's standard one.
    const int offsetMinutes = QDateTime::fromMSecsSinceEpoch(timeUs / 1000).offsetFromUtc() / 60;
    // The sign is split off first, as division and remainder of a negative number would give
    // negative digits: -210 is written as "-", "03" and "30".
    const int minutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[8] = {offsetMinutes < 0 ? '-' : '+'};
    char* p = PutTwoDigits(text + 1, minutes / 60);
    *p++ = ':';
    p = PutTwoDigits(p, minutes % 60);
    return std::string(ZoneComment) + std::string(text, size_t(p - text)) + '\n';
}

} // namespace Asc

bool TAscReader::Open(const QString& fileName, std::string_view head)
{
    State = {};
    const bool opened = TTextTraceReader::Open(fileName, head);
    // Drops what the check of the head left behind. Otherwise relative times already added up
    // there would count twice in a file without a trigger block.
    State = {};
    return opened;
}

TTextLine TAscReader::ParseLine(std::string_view line, TCanMsg& frame, int64_t& timeUs) const
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // Binary garbage is no line of text, whatever words it may hold.
    bool control = false;
    // The cast matters where char is signed: the bytes of "Mär" would be negative there and be
    // taken for control characters.
    for (const char c : line)
        control |= uint8_t(c) < 0x20 && c != '\t';
    if (control)
        return TTextLine::Malformed;
    std::string_view rest = line;
    const std::string_view first = NextWord(rest);
    if (first.empty())
        return TTextLine::Blank;
    if (first.starts_with("//")) {
        // Starts again from the slashes, as the mark to compare holds several words and the line
        // may be indented.
        const std::string_view comment = line.substr(size_t(first.data() - line.data()));
        int64_t offsetUs;
        if (!comment.starts_with(ZoneComment) || !ParseZoneOffset(comment.substr(ZoneComment.size()), offsetUs))
            return TTextLine::Other;
        State.ZoneOffsetUs = offsetUs;
        // The header's date may come before this comment, as WriteHeader puts it, and was then
        // taken as local time. ClockUs still has the plain reading, so the start is worked out
        // again: 12:00 with +01:00 starts at 11:00 UTC.
        if (State.Dated)
            State.StartUs = State.ClockUs - offsetUs;
        return TTextLine::Blank;
    }
    if (first[0] >= '0' && first[0] <= '9')
        return ParseEvent(first, rest, frame, timeUs);
    return ParseHeader(first, rest);
}

TTextLine TAscReader::ParseHeader(std::string_view keyword, std::string_view rest) const
{
    if (SameText(keyword, "date"))
        return TakeDate(rest) ? TTextLine::Blank : TTextLine::Malformed;
    // Taken after the test for "date", since TakeDate needs all the words from the weekday on.
    const std::string_view second = NextWord(rest);
    if (SameText(keyword, "base")) {
        const std::string_view timestamps = NextWord(rest);
        const std::string_view mode = NextWord(rest);
        // "base hex" may stand alone and then means absolute times; "timestamps" without a mode
        // after it is malformed.
        if (!(SameText(second, "hex") || SameText(second, "dec")) || !(timestamps.empty() || SameText(timestamps, "timestamps"))
            || !(SameText(mode, "absolute") || SameText(mode, "relative") || (timestamps.empty() && mode.empty())))
            return TTextLine::Malformed;
        State.Decimal = SameText(second, "dec");
        State.Relative = SameText(mode, "relative");
        return TTextLine::Blank;
    }
    if (SameText(keyword, "no") && SameText(second, "internal"))
        return SameText(NextWord(rest), "events") && SameText(NextWord(rest), "logged") ? TTextLine::Blank : TTextLine::Malformed;
    if (SameText(keyword, "internal"))
        return SameText(second, "events") && SameText(NextWord(rest), "logged") ? TTextLine::Blank : TTextLine::Malformed;
    if (SameText(keyword, "begin") && SameText(second, "triggerblock")) {
        // Relative times start anew with each block. A block without a date keeps the start set
        // before it.
        State.OffsetUs = 0;
        if (rest.find_first_not_of(" \t") == std::string_view::npos)
            return TTextLine::Blank;
        return TakeDate(rest) ? TTextLine::Blank : TTextLine::Malformed;
    }
    if (SameText(keyword, "end") && SameText(second, "triggerblock"))
        return TTextLine::Blank;
    return TTextLine::Malformed;
}

// A date of the header or of a trigger block, by the UTC offset the file names, else as local time.
bool TAscReader::TakeDate(std::string_view text) const
{
    int64_t clockUs;
    if (!ParseClockReading(text, clockUs))
        return false;
    // With a known offset the reading names one moment, even in the hour that autumn repeats. If
    // either way of reading the date fails, StartUs, ClockUs and Dated keep their former values.
    if (State.ZoneOffsetUs)
        State.StartUs = clockUs - *State.ZoneOffsetUs;
    else if (!LocalTimeUs(clockUs, State.StartUs))
        return false;
    State.ClockUs = clockUs;
    State.Dated = true;
    return true;
}

TTextLine TAscReader::ParseEvent(std::string_view time, std::string_view rest, TCanMsg& frame, int64_t& timeUs) const
{
    int64_t lineUs;
    if (!ParseSeconds(time, lineUs))
        return TTextLine::Malformed;
    // Every event moves the time on, those skipped as well. Relative times only add up:
    // once beyond what a frame can carry, the rest of the block stays beyond.
    State.OffsetUs = State.Relative ? std::min(State.OffsetUs + lineUs, MaxFrameTimeUs + 1) : lineUs;
    const std::string_view channel = NextWord(rest);
    uint64_t value;
    if (channel.empty())
        return TTextLine::Malformed;
    if (!ParseUnsigned(channel, 10, UINT32_MAX, value))   // "Start of measurement", a status, a system variable
        return SameText(channel, "CANFD") ? TTextLine::Unsupported : TTextLine::Other;
    const std::string_view idText = NextWord(rest);
    if (idText.empty())
        return TTextLine::Malformed;
    frame = TCanMsg{};
    // Tested before the direction, as the line of an error frame ends without one.
    if (SameText(idText, "ErrorFrame")) {
        frame.Id = CAN_ERR_BUSERROR;
        frame.Flags = DriverFlags::Error | ErrorFrames::DataLength;
    } else {
        const std::string_view direction = NextWord(rest);
        if (direction.empty())
            return TTextLine::Malformed;
        if (direction != "Rx" && direction != "Tx")
            return TTextLine::Other;   // statistics, a transmit request, another protocol
        const int base = State.Decimal ? 10 : 16;
        // The trailing "x" picks the limit as well as the flag: an identifier above MaxStandardId
        // without it is malformed, not taken as extended.
        const bool extended = !idText.empty() && (idText.back() == 'x' || idText.back() == 'X');
        uint64_t id;
        if (!ParseUnsigned(extended ? idText.substr(0, idText.size() - 1) : idText, base, extended ? MaxExtendedId : MaxStandardId, id))
            return TTextLine::Malformed;
        frame.Id = uint32_t(id);
        frame.Flags = extended ? DriverFlags::Extended : 0;
        const std::string_view kind = NextWord(rest);
        uint64_t dlc = 0;
        if (kind == "r") {
            // The length came later; what follows may be other details.
            if (!ParseUnsigned(NextWord(rest), base, DriverFlags::LengthMask, dlc))
                dlc = 0;
            frame.Flags |= DriverFlags::Remote;
        } else if (kind == "d") {
            if (!ParseUnsigned(NextWord(rest), base, DriverFlags::LengthMask, dlc))
                return TTextLine::Malformed;
            // A length above 8 is kept in the flags, but a classic CAN frame carries at most eight
            // bytes, so no more are read.
            for (uint64_t i = 0; i < std::min<uint64_t>(dlc, 8); ++i) {
                uint64_t byte;
                const std::string_view digits = NextWord(rest);
                // Two digits each in hexadecimal, so that a line cut short is not read as a byte.
                if (State.Decimal ? !ParseUnsigned(digits, 10, 0xFF, byte) : digits.size() != 2 || !ParseUnsigned(digits, 16, 0xFF, byte))
                    return TTextLine::Malformed;
                frame.Data[i] = uint8_t(byte);
            }
        } else {
            return TTextLine::Malformed;
        }
        frame.Flags |= uint32_t(dlc);
    }
    timeUs = State.StartUs + State.OffsetUs;
    if (timeUs < 0 || timeUs > MaxFrameTimeUs) {
        // Clears the half-built frame, so that the caller gets none of it with a malformed line.
        frame = TCanMsg{};
        return TTextLine::Malformed;
    }
    SetFrameTime(frame, timeUs);
    return TTextLine::Frame;
}

int TAscWriter::Write(const TCanMsg& frame, std::string& out)
{
    // Capping the microseconds keeps an odd value from running into the next second.
    const int64_t timeUs = int64_t(frame.TimeSec) * 1'000'000 + std::min<uint32_t>(frame.TimeUSec, 999'999);
    // The date carries milliseconds only, so the start is rounded down and the rest goes into the
    // offset: a first frame at .123456 starts the file at .123 and is written at 0.000456.
    if (!HeaderWritten)
        WriteHeader(out, timeUs - timeUs % 1000);
    // With four digits of seconds the longest line takes 11 + 4 + 15 + 8 + 1 + 24 + 1 = 64
    // characters; recount when a column is added.
    char line[96];
    // A time before the first frame's cannot be written: it is played at once anyway.
    char* p = PutOffset(line, std::max<int64_t>(timeUs - StartUs, 0));
    if (frame.Flags & DriverFlags::Error) {
        std::memcpy(p, " 1  ErrorFrame", 14);
        p += 14;
    } else {
        std::memcpy(p, " 1  ", 4);
        p += 4;
        const bool extended = frame.Flags & DriverFlags::Extended;
        const uint32_t id = frame.Id & (extended ? MaxExtendedId : MaxStandardId);
        char* const idStart = p;
        int digits = 1;
        // Counts hexadecimal digits without leading zeros: 3F0 gives three, 0 gives one. The bound
        // of 8 also keeps the shift below 32 bits.
        while (digits < 8 && id >> (4 * digits) != 0)
            ++digits;
        for (int i = digits - 1; i >= 0; --i)
            *p++ = UpperHex[id >> (4 * i) & 0xF];
        if (extended)
            *p++ = 'x';
        while (p < idStart + IdColumn)
            *p++ = ' ';
        const bool remote = frame.Flags & DriverFlags::Remote;
        const uint32_t dlc = frame.Flags & DriverFlags::LengthMask;
        std::memcpy(p, remote ? " Rx   r " : " Rx   d ", 8);
        p += 8;
        *p++ = UpperHex[dlc];
        // A remote frame has a length but no data, and ParseEvent expects none after "r".
        for (uint32_t i = 0; !remote && i < std::min<uint32_t>(dlc, 8); ++i) {
            *p++ = ' ';
            *p++ = UpperHex[frame.Data[i] >> 4];
            *p++ = UpperHex[frame.Data[i] & 0xF];
        }
    }
    *p++ = '\n';
    out.append(line, size_t(p - line));
    // Each frame goes out at once, so the count is one; nothing is held back for Finish.
    return 1;
}

void TAscWriter::Finish(std::string& out)
{
    // A recording without frames still gets a full header, dated now.
    if (!HeaderWritten)
        WriteHeader(out, QDateTime::currentMSecsSinceEpoch() * 1000);
    out += "End TriggerBlock\n";
}

// `startUs` must be whole milliseconds, or the written date and the offsets counted from StartUs
// would disagree. The zone line has to come before "Begin Triggerblock", so that the block's date
// is read with the offset.
void TAscWriter::WriteHeader(std::string& out, int64_t startUs)
{
    HeaderWritten = true;
    StartUs = startUs;
    const std::string date = Asc::FormatDate(startUs);
    out += "date " + date + "\nbase hex  timestamps absolute\ninternal events logged\n" + Asc::ZoneLine(startUs)
         + "Begin Triggerblock " + date + "\n   0.000000 Start of measurement\n";
}

bool IsAscTrace(std::string_view head)
{
    for (;;) {
        const std::string_view line = FirstNonBlankLine(head);
        std::string_view rest = line;
        const std::string_view word = NextWord(rest);
        if (!word.starts_with("//"))
            return SameText(word, "date") || SameText(word, "base");
        // Drops the comment along with any blank lines before it, so each round shortens `head`.
        // Once no text is left the word is empty and the answer is false.
        head.remove_prefix(size_t(line.data() - head.data()) + line.size());
    }
}
