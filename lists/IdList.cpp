/*
 * Keeps the latest frame of each identifier and reckons its intervals as frames arrive. Receive
 * finds the place by binary search, then either overwrites the entry and carries its interval sums
 * on, or inserts a new one. Entries, Spreads and Cut share one index, so they must grow and empty
 * together.
 */
#include "lists/IdList.h"

#include <algorithm>
#include <new>

namespace {

uint16_t ShownChanges(const TCanMessage& before, const TCanMessage& after)
{
    uint16_t changed = 0;
    for (int i = 0; i < 8; ++i)
        if (before.Data[i] != after.Data[i])
            changed |= uint16_t(1u << i);
    if (before.Dlc != after.Dlc)
        changed |= TIdList::DlcChanged;
    if (before.Flags != after.Flags)
        changed |= TIdList::FlagsChanged;
    if (MeanInterval(before) != MeanInterval(after))
        changed |= TIdList::MeanIntervalChanged;
    return changed;
}

uint64_t ShownBitChanges(const TCanMessage& before, const TCanMessage& after)
{
    const int shownBefore = std::min<int>(before.Dlc, 8);
    uint64_t bits = 0;
    // Byte 1 going from $10 to $12 sets bit 9; a length going from 2 to 3 sets bits 16 to 23.
    for (int i = 0; i < std::min<int>(after.Dlc, 8); ++i)
        bits |= uint64_t(i < shownBefore ? before.Data[i] ^ after.Data[i] : 0xFF) << (8 * i);
    return bits;
}

} // namespace

TIdList::TResult TIdList::Receive(const TCanMessage& message, size_t* index, uint16_t* changed, uint64_t* changedBits)
{
    auto entry = std::lower_bound(Entries.begin(), Entries.end(), message.Id,
                                  [](const TCanMessage& stored, uint32_t id) { return stored.Id < id; });
    const size_t place = size_t(entry - Entries.begin());
    if (index)
        *index = place;
    if (entry != Entries.end() && entry->Id == message.Id) {
        // Copied first, since the overwrite also replaces the sums; each branch below must write
        // both anew.
        const TCanMessage before = *entry;
        *entry = message;
        const bool cut = Cut[place];
        Cut[place] = false;
        const bool counted = !cut && before.Time < message.Time;
        if (counted) {
            // Frames at 100, 110 and 130 ms leave a sum of 30 and a count of 2.
            entry->IntervalSum = before.IntervalSum + (message.Time - before.Time);
            entry->IntervalCount = before.IntervalCount + 1;
            Spreads[place].Add(message.Time - before.Time);
        } else if (cut) {
            entry->IntervalSum = before.IntervalSum;
            entry->IntervalCount = before.IntervalCount;
        } else {
            // The time base restarted: the mean so far becomes a single sample.
            entry->IntervalSum = MeanInterval(before).value_or(0);
            entry->IntervalCount = 1;
        }
        // Compared only now that the sums are final; an interval may be counted though the mean
        // stays the same.
        if (changed)
            *changed = ShownChanges(before, *entry) | (counted ? IntervalsChanged : 0);
        if (changedBits)
            *changedBits = ShownBitChanges(before, *entry);
        return TResult::Updated;
    }
    try {
        Spreads.reserve(Entries.size() + 1);   // then the inserts below cannot throw
        Cut.reserve(Entries.size() + 1);
        entry = Entries.insert(entry, message);   // leaves the list as it was when it throws
    } catch (const std::bad_alloc&) {
        return TResult::Dropped;
    }
    Spreads.insert(Spreads.begin() + std::ptrdiff_t(place), TIntervalStats());
    Cut.insert(Cut.begin() + std::ptrdiff_t(place), false);
    // The first frame of an identifier has no interval; whatever sums the message brought along
    // are dropped.
    entry->IntervalCount = 0;
    entry->IntervalSum = 0;
    return TResult::Inserted;
}

void TIdList::CutIntervals()
{
    // Receive clears each mark with the identifier's next frame.
    Cut.assign(Entries.size(), true);
}

void TIdList::Clear()
{
    Cut.clear();
    Cut.shrink_to_fit();
    Entries.clear();
    Entries.shrink_to_fit();
    Spreads.clear();
    Spreads.shrink_to_fit();
}
