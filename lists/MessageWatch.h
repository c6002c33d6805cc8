#pragma once

#include "core/CanMessage.h"
#include "databases/SignalDatabase.h"
#include "lists/IdList.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// For each entry of an identifier list, in the same order: its message in the loaded
// databases, looked up once, and whether that message stopped arriving. Silence is told
// by the program's time on the screen beat: an entry received since the beat before
// counts as seen at this one.
class TMessageWatch {
public:
    // A cyclic message silent this long is marked. Below three refreshes a gap cannot be
    // told from frames that arrive in batches (the simulator sends one per screen beat).
    static int64_t SilenceMs(const TDbcMessage& message, int64_t refreshMs)
    {
        return std::max<int64_t>(3 * int64_t(message.CycleTimeMs), 3 * refreshMs);
    }

    // Room for `entries` entries, so that Insert cannot fail; false when no memory is left.
    bool MakeRoom(size_t entries);
    void Insert(size_t index) { Entries.insert(Entries.begin() + ptrdiff_t(index), TEntry()); }
    // Another frame of the entry; a frame of the other format may name another message.
    void Received(size_t index, bool formatChanged)
    {
        TEntry& entry = Entries[index];
        entry.Seen = true;
        if (formatChanged)
            entry.LookedUp = false;
    }
    void Clear() { Entries.clear(); }
    // The databases changed: every message is looked up anew and every entry starts
    // its watch at the next beat.
    void DatabaseChanged();

    const TDbcMessage* Message(size_t index, const TCanMessage& entry, const TSignalDatabase& database) const;
    bool Silent(size_t index) const { return Entries[index].Silent; }

    // A screen beat at `nowMs`: calls `changed(index)` for each entry that fell silent or
    // came back, and answers when the next entry falls silent unless a frame comes first.
    template <typename TChanged>
    std::optional<int64_t> Beat(const TIdList& ids, const TSignalDatabase& database, int64_t nowMs,
                                int64_t refreshMs, TChanged changed)
    {
        std::optional<int64_t> next;
        for (size_t i = 0; i < Entries.size(); ++i) {
            TEntry& entry = Entries[i];
            if (entry.Seen) {
                entry.Seen = false;
                entry.LastSeenMs = nowMs;
                if (entry.Silent) {
                    entry.Silent = false;
                    changed(i);
                }
            }
            const TDbcMessage* message = Message(i, ids[i], database);
            if (entry.Silent || !message || message->CycleTimeMs <= 0)
                continue;
            const int64_t silentFrom = entry.LastSeenMs + SilenceMs(*message, refreshMs);
            if (nowMs >= silentFrom) {
                entry.Silent = true;
                changed(i);
            } else {
                next = std::min(next.value_or(silentFrom), silentFrom);
            }
        }
        return next;
    }

private:
    struct TEntry {
        mutable const TDbcMessage* Message = nullptr;
        mutable bool LookedUp = false;
        bool Seen = true;
        bool Silent = false;
        int64_t LastSeenMs = 0;
    };
    std::vector<TEntry> Entries;
};
