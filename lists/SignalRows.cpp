/*
 * Flattens the signals that each shown entry's last frame carries into one row list, built in a
 * spare vector that is compared and then swapped with the current one, so both keep their room.
 */
#include "lists/SignalRows.h"

#include "databases/SignalDecode.h"

#include <algorithm>

bool TSignalRows::Build(const TIdList& ids, const TMessageWatch& watch, const TSignalDatabase& database,
                        const TShownEntries& shown)
{
    Building.clear();
    // One slot more than there are entries: the end mark closes the range of the last entry too.
    FirstRows.resize(ids.Count() + 1);
    for (size_t entry = 0; entry < ids.Count(); ++entry) {
        // Set before the skip below, so an entry without rows gets an empty range.
        FirstRows[entry] = Building.size();
        const TCanMessage& frame = ids[entry];
        const TDbcMessage* message = shown.Shows(entry) ? watch.Message(entry, frame, database) : nullptr;
        if (!message || (frame.Flags & RemoteFlag))
            continue;
        const int size = std::min<int>(frame.Dlc, 8);
        for (int signal = 0; signal < message->Signals.size(); ++signal)
            if (SignalPresent(*message, message->Signals[signal], frame.Data, size))
                Building.push_back({entry, message, signal});
    }
    FirstRows[ids.Count()] = Building.size();
    const bool changed = Building != Rows;
    Rows.swap(Building);
    return changed;
}

void TSignalRows::Clear()
{
    Rows.clear();
    FirstRows.assign(1, 0);
}
