#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Which entries of a list a filter shows, as grid rows in the entries' order, without
// copying the entries: the shown entries below Tail by index, and every entry from Tail
// on, since what a list takes in passes its filter. Unfiltered, Tail is 0: every entry
// shows in its own row and nothing is held.
class TShownEntries {
public:
    void ShowAll()
    {
        Shown.clear();
        Shown.shrink_to_fit();
        Tail = 0;
    }
    // `shows(entry)` tells for each of `entries` entries whether it shows.
    template <typename TShows>
    void Rebuild(size_t entries, TShows shows)
    {
        Shown.clear();
        for (size_t entry = 0; entry < entries; ++entry)
            if (shows(entry))
                Shown.push_back(entry);
        Tail = entries;
    }

    size_t Count(size_t entries) const { return Shown.size() + (entries - Tail); }
    size_t Entry(size_t row) const { return row < Shown.size() ? Shown[row] : Tail + (row - Shown.size()); }
    bool Shows(size_t entry) const { return entry >= Tail || std::binary_search(Shown.begin(), Shown.end(), entry); }
    // The entry's row, or where it shows not, the row of the next entry that does.
    size_t RowFrom(size_t entry) const
    {
        if (entry >= Tail)
            return Shown.size() + (entry - Tail);
        return size_t(std::lower_bound(Shown.begin(), Shown.end(), entry) - Shown.begin());
    }

    // A shown entry was inserted at `entry`: those from there on move down by one.
    void Inserted(size_t entry)
    {
        if (entry >= Tail)
            return;
        const auto place = std::lower_bound(Shown.begin(), Shown.end(), entry);
        for (auto moved = place; moved != Shown.end(); ++moved)
            ++*moved;
        Shown.insert(place, entry);
        ++Tail;
    }
    // A hidden entry shows from now on.
    void Show(size_t entry)
    {
        if (!Shows(entry))
            Shown.insert(std::lower_bound(Shown.begin(), Shown.end(), entry), entry);
    }

private:
    std::vector<size_t> Shown;   // ascending, all below Tail
    size_t Tail = 0;
};
