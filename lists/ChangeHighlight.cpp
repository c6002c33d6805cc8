/*
 * Keeps the pool of fades behind the change highlight. An entry's slot points to its fade and the
 * fade points back to the entry, so inserting, taking and freeing must keep both sides in step;
 * free fades form a linked list that is used before the pool grows.
 */
#include "lists/ChangeHighlight.h"

#include "lists/ReserveRoom.h"

#include <new>

void TChangeHighlight::Restart(size_t entries)
{
    Fades.clear();
    Fades.shrink_to_fit();
    FirstFree = -1;
    Slots.assign(entries, -1);
    Slots.shrink_to_fit();
}

bool TChangeHighlight::MakeRoom(size_t entries)
{
    return ReserveRoom(Slots, entries);
}

void TChangeHighlight::Insert(size_t index)
{
    Slots.insert(Slots.begin() + std::ptrdiff_t(index), -1);
    // Entries from the index on have moved, so their fades must follow.
    for (TFade& fade : Fades)
        if (fade.Entry != NoEntry && fade.Entry >= index)
            ++fade.Entry;
}

int TChangeHighlight::Lit(size_t index, uint64_t bits) const
{
    const int32_t slot = Slots[index];
    if (slot < 0)
        return 0;
    const TFade& fade = Fades[size_t(slot)];
    if (fade.Pending & bits)
        return Steps;   // changed since the last beat, which has not shown it yet
    int level = 0;
    // Visits each set bit from the lowest up; the most recent change gives the highest level.
    for (uint64_t lit = fade.Lit & bits; lit; lit &= lit - 1)
        level = std::max(level, Level(fade.ChangedMs[size_t(std::countr_zero(lit))], LastBeatMs));
    return level;
}

int32_t TChangeHighlight::TakeFade(size_t index)
{
    int32_t slot = FirstFree;
    if (slot >= 0) {
        FirstFree = Fades[size_t(slot)].NextFree;
    } else {
        try {
            Fades.emplace_back();
        } catch (const std::bad_alloc&) {
            return -1;
        }
        slot = int32_t(Fades.size() - 1);
    }
    TFade& fade = Fades[size_t(slot)];
    fade.Entry = index;
    fade.Pending = 0;
    fade.Lit = 0;
    return slot;
}

void TChangeHighlight::FreeFade(size_t slot)
{
    TFade& fade = Fades[slot];
    // Needs fade.Entry, so it comes before that is cleared.
    Slots[fade.Entry] = -1;
    fade.Entry = NoEntry;
    fade.NextFree = FirstFree;
    FirstFree = int32_t(slot);
}
