/*
 * Gathers figures of a trace frame by frame and formats them as a semicolon-separated table and a
 * summary sentence. Read passes each frame to Add, which updates the totals and then either the
 * error count of the bus or the entry of the identifier. Buses and ErrorFrames grow together in
 * BusIndex and share their indices; the same index forms the upper half of the keys in
 * Identifiers. Table and Summary only read this state.
 */
#include "app/TraceOverview.h"

#include "core/CanMessage.h"
#include "databases/SignalDatabase.h"
#include "traces/TraceFormat.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace {

constexpr int64_t SecondUs = 1'000'000;

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Channel numbers by their value ("2" before "10"), names by their text, numbers first.
bool BusBefore(std::string_view a, std::string_view b)
{
    const bool numberA = AllDigits(a);
    const bool numberB = AllDigits(b);
    if (numberA != numberB)
        return numberA;
    if (numberA) {
        // Without leading zeros the longer number is the larger, so no conversion can overflow.
        // For "0" the search finds nothing and min limits the cut to the whole text.
        a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
        b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
        if (a.size() != b.size())
            return a.size() < b.size();
    }
    return a < b;
}

int64_t FloorDiv(int64_t value, int64_t divisor)
{
    // Division truncates towards zero; the correction puts -1 µs into second -1 instead of 0. The
    // divisor must be positive.
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

void AppendNumber(std::string& out, int64_t value)
{
    char digits[24];
    out.append(digits, size_t(std::to_chars(digits, std::end(digits), value).ptr - digits));
}

// Microseconds as milliseconds with three decimals: "-0.250".
void AppendMs(std::string& out, int64_t us)
{
    // The sign is written separately because -250 / 1000 is 0 and would lose it.
    if (us < 0)
        out += '-';
    // Negating as unsigned stays defined even for the smallest int64_t.
    const uint64_t magnitude = us < 0 ? uint64_t(0) - uint64_t(us) : uint64_t(us);
    AppendNumber(out, int64_t(magnitude / 1000));
    const unsigned fraction = unsigned(magnitude % 1000);
    out += '.';
    out += char('0' + fraction / 100);
    out += char('0' + fraction / 10 % 10);
    out += char('0' + fraction % 10);
}

// `sum` / `count` to the nearest whole number, halves away from zero.
int64_t RoundedQuotient(int64_t sum, int64_t count)
{
    const int64_t half = count / 2;
    return sum >= 0 ? (sum + half) / count : -((-sum + half) / count);
}

} // namespace

bool TTraceOverview::Read(TTraceReader& reader)
{
    TCanMsg frame;
    int64_t timeUs;
    char channel[16];
    while (reader.Next(frame, timeUs))
        Add(frame, timeUs, reader.Channel(channel));
    return reader.ErrorText().isEmpty();
}

uint32_t TTraceOverview::BusIndex(std::string_view bus)
{
    // Runs of frames from one bus skip the search. The initial UINT32_MAX fails the size test.
    if (LastBus < Buses.size() && Buses[LastBus] == bus)
        return LastBus;
    const auto found = std::find(Buses.begin(), Buses.end(), bus);
    LastBus = uint32_t(found - Buses.begin());
    if (found == Buses.end()) {
        Buses.emplace_back(bus);
        ErrorFrames.push_back(0);
    }
    return LastBus;
}

void TTraceOverview::Add(const TCanMsg& frame, int64_t timeUs, std::string_view bus)
{
    if (Frames == 0)
        EarliestUs = LatestUs = StartUs = timeUs;
    ++Frames;
    EarliestUs = std::min(EarliestUs, timeUs);
    LatestUs = std::max(LatestUs, timeUs);
    // Whole seconds counted from the first frame; a time that goes back starts its second anew.
    const int64_t second = FloorDiv(timeUs - StartUs, SecondUs);
    if (second != Second) {
        Second = second;
        InSecond = 0;
    }
    Busiest = std::max(Busiest, ++InSecond);

    const uint32_t busIndex = BusIndex(bus);
    // Error frames are already in Frames and the busiest second, but get no identifier entry.
    if (frame.Flags & DriverFlags::Error) {
        ++Errors;
        ++ErrorFrames[busIndex];
        return;
    }
    const bool extended = frame.Flags & DriverFlags::Extended;
    // Bit 31 is free since CAN identifiers have at most 29 bits: bus 1, extended, 0x18FEF100 gives
    // 0x198FEF100.
    const uint64_t key = uint64_t(busIndex) << 32 | (extended ? 1u << 31 : 0u) | frame.Id;
    TIdentifier& id = Identifiers[key];
    const uint8_t length = uint8_t(std::min<uint32_t>(frame.Flags & DriverFlags::LengthMask, 8));
    if (id.Count == 0) {
        id.FirstUs = timeUs;
        id.Length = length;
    } else {
        const int64_t interval = timeUs - id.LastUs;
        // Count does not include this frame yet, so 1 means the first interval; the initial 0
        // would otherwise remain the minimum.
        id.MinUs = id.Count == 1 ? interval : std::min(id.MinUs, interval);
        id.MaxUs = id.Count == 1 ? interval : std::max(id.MaxUs, interval);
        id.Length = std::max(id.Length, length);
    }
    id.LastUs = timeUs;
    ++id.Count;
}

std::string TTraceOverview::Table(const TSignalDatabase& database) const
{
    std::vector<uint32_t> busOrder(Buses.size());   // the place of each bus in the table
    {
        std::vector<uint32_t> sorted(Buses.size());
        std::iota(sorted.begin(), sorted.end(), 0u);
        std::sort(sorted.begin(), sorted.end(), [this](uint32_t a, uint32_t b) { return BusBefore(Buses[a], Buses[b]); });
        for (uint32_t place = 0; place < sorted.size(); ++place)
            busOrder[sorted[place]] = place;
    }
    std::vector<uint64_t> keys;
    keys.reserve(Identifiers.size());
    for (const auto& [key, id] : Identifiers)
        keys.push_back(key);
    // Swaps the bus index for its place in the table. Buses seen as "2", "1" get the places 1, 0;
    // bit 31 sorts standard before extended.
    const auto sortKey = [&busOrder](uint64_t key) { return uint64_t(busOrder[key >> 32]) << 32 | (key & 0xFFFFFFFFu); };
    std::sort(keys.begin(), keys.end(), [&](uint64_t a, uint64_t b) { return sortKey(a) < sortKey(b); });

    std::string out(OverviewHeaderLine);
    out += "\r\n";
    for (const uint64_t key : keys) {
        const TIdentifier& id = Identifiers.at(key);
        const bool extended = key & (1u << 31);
        const uint32_t identifier = uint32_t(key) & ~(1u << 31);
        out += Buses[key >> 32];
        out += ';';
        AppendNumber(out, identifier);
        out += extended ? ";1;" : ";0;";
        if (const TDbcMessage* message = database.FindMessage(identifier, extended))
            out += message->Name.toStdString();
        out += ';';
        AppendNumber(out, id.Count);
        out += ';';
        AppendNumber(out, id.Length);
        out += ';';
        if (id.Count > 1) {
            // The intervals add up to last minus first: frames at 0, 10000 and 25001 µs give 25001
            // / 2, rounded to 12501, so "12.501".
            AppendMs(out, RoundedQuotient(id.LastUs - id.FirstUs, id.Count - 1));
            out += ';';
            AppendMs(out, id.MinUs);
            out += ';';
            AppendMs(out, id.MaxUs);
        } else {
            // Keeps the line at nine columns when there is no interval.
            out += ";;";
        }
        out += "\r\n";
    }
    // Inverts busOrder, so the error lines follow the same bus order as the identifiers.
    std::vector<uint32_t> byPlace(Buses.size());
    for (uint32_t bus = 0; bus < Buses.size(); ++bus)
        byPlace[busOrder[bus]] = bus;
    for (const uint32_t bus : byPlace) {
        if (ErrorFrames[bus] == 0)
            continue;
        out += Buses[bus];
        out += ";Fehler;;Fehlerrahmen;";
        AppendNumber(out, ErrorFrames[bus]);
        out += ";;;;\r\n";
    }
    return out;
}

QString TTraceOverview::Summary() const
{
    std::string duration;
    // 3250000 µs become 3250, which AppendMs writes as "3.250"; the rest below a millisecond is
    // dropped.
    AppendMs(duration, (LatestUs - EarliestUs) / 1000);   // seconds with three decimals
    const QString errors = Errors ? QStringLiteral(", davon %1 Fehlerrahmen").arg(Errors) : QString();
    return QStringLiteral("%1 Nachrichten%2, in %3 s, höchstens %4 in einer Sekunde")
        .arg(Frames)
        .arg(errors, QString::fromStdString(duration))
        .arg(Busiest);
}
