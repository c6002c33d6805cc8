#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TSignalDatabase;
class TTraceReader;
struct TCanMsg;

// Header line of the overview (without its CR LF).
constexpr std::string_view OverviewHeaderLine = "Bus;ID;Erweitert;Nachricht;Anzahl;Länge;Mittel ms;Min ms;Max ms";

// What a recording holds, in one pass: per bus and identifier the frames, the longest
// length and the intervals; the error frames per bus; the frames, the duration and the
// busiest second of the whole. A frame allocates nothing (only a new identifier or bus).
class TTraceOverview {
public:
    // Counts every frame `reader` has left. False when reading failed (its ErrorText says why).
    bool Read(TTraceReader& reader);
    void Add(const TCanMsg& frame, int64_t timeUs, std::string_view bus);

    // UTF-8 with CR LF: the header, one line per bus and identifier (by bus, standard before
    // extended, then identifier), then one line per bus with error frames. Milliseconds with
    // three decimals and a decimal point; the intervals empty for an identifier seen once.
    std::string Table(const TSignalDatabase& database) const;
    // "12 Nachrichten, davon 1 Fehlerrahmen, in 3.250 s, höchstens 8 in einer Sekunde"
    QString Summary() const;

private:
    struct TIdentifier {
        int64_t Count = 0;
        int64_t FirstUs = 0;
        int64_t LastUs = 0;
        int64_t MinUs = 0;   // intervals
        int64_t MaxUs = 0;
        uint8_t Length = 0;
    };
    uint32_t BusIndex(std::string_view bus);

    std::vector<std::string> Buses;
    uint32_t LastBus = UINT32_MAX;
    std::unordered_map<uint64_t, TIdentifier> Identifiers;   // by bus << 32, extended << 31, identifier
    std::vector<int64_t> ErrorFrames;                        // per bus
    int64_t Frames = 0;
    int64_t Errors = 0;
    int64_t EarliestUs = 0;
    int64_t LatestUs = 0;
    // Seconds counted from the first frame's time; the frames of the current one.
    int64_t StartUs = 0;
    int64_t Second = 0;
    int64_t InSecond = 0;
    int64_t Busiest = 0;
};
