#include "lists/MessageWatch.h"

#include <algorithm>
#include <new>

bool TMessageWatch::MakeRoom(size_t entries)
{
    if (entries <= Entries.capacity())
        return true;
    try {
        Entries.reserve(std::max(entries, 2 * Entries.capacity()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void TMessageWatch::DatabaseChanged()
{
    for (TEntry& entry : Entries)
        entry = TEntry();
}

const TDbcMessage* TMessageWatch::Message(size_t index, const TCanMessage& entry, const TSignalDatabase& database) const
{
    const TEntry& watched = Entries[index];
    if (!watched.LookedUp) {
        watched.Message = database.FindMessage(entry.Id, entry.Flags & ExtendedFlag);
        watched.LookedUp = true;
    }
    return watched.Message;
}
