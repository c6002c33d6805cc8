/*
 * Caches each entry's database message on first request, until a database change resets all
 * entries.
 */
#include "lists/MessageWatch.h"

#include "lists/ReserveRoom.h"

bool TMessageWatch::MakeRoom(size_t entries)
{
    return ReserveRoom(Entries, entries);
}

void TMessageWatch::DatabaseChanged()
{
    for (TEntry& entry : Entries)
        entry = TEntry();
}

const TDbcMessage* TMessageWatch::Message(size_t index, const TCanMessage& entry, const TSignalDatabase& database) const
{
    const TEntry& watched = Entries[index];
    // The flag, not the pointer, marks a finished search, so a null result is kept too.
    if (!watched.LookedUp) {
        watched.Message = database.FindMessage(entry.Id, entry.Flags & ExtendedFlag);
        watched.LookedUp = true;
    }
    return watched.Message;
}
