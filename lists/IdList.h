#pragma once

#include "core/CanMessage.h"

#include <cstddef>
#include <vector>

// One entry per identifier, in ascending order of Id (unsigned), with the mean time
// between the frames of each identifier in IntervalSum / IntervalCount. Flags are no
// part of the key: a standard and an extended frame with the same number share an entry.
class TIdList {
public:
    enum class TResult {
        Updated,    // an entry was overwritten; the frame itself is not kept
        Inserted,   // a new entry holds a copy of the frame
        Dropped     // no memory for a new entry; the list is unchanged
    };

    // `index`, where given, becomes the place of the identifier's entry.
    TResult Receive(const TCanMessage& message, size_t* index = nullptr);

    size_t Count() const { return Entries.size(); }
    const TCanMessage& operator[](size_t index) const { return Entries[index]; }
    void Clear();

private:
    std::vector<TCanMessage> Entries;
};
