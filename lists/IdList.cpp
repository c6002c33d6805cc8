#include "lists/IdList.h"

#include <algorithm>
#include <new>

TIdList::TResult TIdList::Receive(const TCanMessage& message, size_t* index)
{
    auto entry = std::lower_bound(Entries.begin(), Entries.end(), message.Id,
                                  [](const TCanMessage& stored, uint32_t id) { return stored.Id < id; });
    if (index)
        *index = size_t(entry - Entries.begin());
    if (entry != Entries.end() && entry->Id == message.Id) {
        const uint32_t oldTime = entry->Time;
        const uint32_t oldCount = entry->IntervalCount;
        const uint32_t oldSum = entry->IntervalSum;
        *entry = message;
        if (oldTime < message.Time) {
            entry->IntervalSum = oldSum + (message.Time - oldTime);
            entry->IntervalCount = oldCount + 1;
        } else {
            // The time base restarted: the mean so far becomes a single sample.
            entry->IntervalSum = oldCount > 0 ? oldSum / oldCount : 0;
            entry->IntervalCount = 1;
        }
        return TResult::Updated;
    }
    try {
        entry = Entries.insert(entry, message);   // leaves the list as it was when it throws
    } catch (const std::bad_alloc&) {
        return TResult::Dropped;
    }
    entry->IntervalCount = 0;
    entry->IntervalSum = 0;
    return TResult::Inserted;
}

void TIdList::Clear()
{
    Entries.clear();
    Entries.shrink_to_fit();
}
