#pragma once

#include "core/CanMessage.h"
#include "lists/EntryStore.h"
#include "lists/FrameFilter.h"
#include "lists/ShownEntries.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class TSignalDatabase;

// What "Suchen..." looks for in a trace: frames as the list's filter field describes them
// (identifiers, ranges, masks, data bytes, "Fehler"), or frames whose message in the loaded
// databases has the text in its name or in one of its signals' names. Read once; testing a
// frame allocates nothing, so a search walks a long trace at the speed of its store.
class TTraceSearch {
public:
    enum class TKind { Frames, Names };

    // The search the text gives, or none with the reason (German).
    static std::optional<TTraceSearch> Parse(TKind kind, const QString& text, const TSignalDatabase& database,
                                             QString* error = nullptr);

    TKind Kind() const { return SearchKind; }
    const QString& Text() const { return SearchText; }
    bool Matches(const TCanMessage& frame) const;
    // The nearest shown row after `row` (before it, backwards) that matches, going on from
    // the other end; `row` itself comes last. None when no row matches.
    std::optional<size_t> FindRow(const TEntryStore& trace, const TShownEntries& shown, size_t row, bool forward) const;

private:
    TTraceSearch() = default;

    TKind SearchKind = TKind::Frames;
    QString SearchText;
    TFrameFilter Filter;
    std::vector<uint32_t> Messages;   // by name: identifiers (bit 31: extended), sorted
};

// A time as the trace's "Zeitst." column shows it, in milliseconds, with up to three
// decimals after a point or comma ("1234", "1234,5"); microseconds, or none with the reason.
std::optional<int64_t> ParseTraceTime(const QString& text, QString* error = nullptr);
// The frame's time as that column counts it, with its microseconds.
inline int64_t TraceTimeUs(const TCanMessage& frame)
{
    return int64_t(frame.Time) * 1000 + frame.TimeUs % 1000;
}
// The first shown row whose frame's time is at or after `timeUs`; none when every frame is earlier.
std::optional<size_t> FirstRowAtOrAfter(const TEntryStore& trace, const TShownEntries& shown, int64_t timeUs);
