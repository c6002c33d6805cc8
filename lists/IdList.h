#pragma once

#include "core/CanMessage.h"
#include "lists/IntervalStats.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One entry per identifier, in ascending order of Id (unsigned), with the mean time
// between the frames of each identifier in IntervalSum / IntervalCount and the spread of
// those intervals in Intervals(). Flags are no part of the key: a standard and an
// extended frame with the same number share an entry.
class TIdList {
public:
    enum class TResult {
        Updated,    // an entry was overwritten; the frame itself is not kept
        Inserted,   // a new entry holds a copy of the frame
        Dropped     // no memory for a new entry; the list is unchanged
    };

    // What an update changed of what the list shows: bit i for data byte i, and these.
    static constexpr uint16_t DlcChanged = 1 << 8;
    static constexpr uint16_t FlagsChanged = 1 << 9;
    static constexpr uint16_t MeanIntervalChanged = 1 << 10;
    static constexpr uint16_t IntervalsChanged = 1 << 11;   // another interval was counted

    // `index`, where given, becomes the place of the identifier's entry; `changed`, where
    // given, what an update changed (set only for Updated); `changedBits`, where given, the
    // bits of the data bytes the frame shows that differ from what the entry showed (bit
    // 8 * i + b is bit b of byte i; set only for Updated). A byte that a longer length
    // brings into sight counts as changed whole, whatever it held unseen.
    TResult Receive(const TCanMessage& message, size_t* index = nullptr, uint16_t* changed = nullptr,
                    uint64_t* changedBits = nullptr);

    size_t Count() const { return Entries.size(); }
    const TCanMessage& operator[](size_t index) const { return Entries[index]; }
    const TIntervalStats& Intervals(size_t index) const { return Spreads[index]; }
    // Frames were passed over (a filter dropped them): the next frame of every identifier
    // counts no interval and is where its intervals go on from; what was counted stays.
    void CutIntervals();
    void Clear();

private:
    std::vector<TCanMessage> Entries;
    std::vector<TIntervalStats> Spreads;   // beside Entries
    std::vector<bool> Cut;                 // beside Entries: the next frame counts no interval
};
