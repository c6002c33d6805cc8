#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// What of a list changed since its grid last showed it: a range of whole rows, and some
// fields of single rows. Beyond MaxFieldChanges single changes between two refreshes
// (some thousand frames a second), further ones become whole rows.
class TListChanges {
public:
    static constexpr size_t MaxFieldChanges = 1024;

    TListChanges() { FieldChanges.reserve(MaxFieldChanges); }

    void Rows(size_t first, size_t last)
    {
        First = std::min(First, first);
        Last = std::max(Last, last);
    }
    // `fields`: a bit for each field the row shows anew.
    void Fields(size_t row, uint16_t fields)
    {
        if (fields == 0)
            return;
        if (FieldChanges.size() < MaxFieldChanges)
            FieldChanges.emplace_back(row, fields);
        else
            Rows(row, row);
    }
    // Hands out what changed, whole rows first, then the fields of each other row at once
    // in the order of the rows, and forgets it.
    template <typename TRowsFunction, typename TFieldsFunction>
    void Take(TRowsFunction rows, TFieldsFunction fields)
    {
        if (First <= Last)
            rows(First, Last);
        std::sort(FieldChanges.begin(), FieldChanges.end());
        for (size_t i = 0; i < FieldChanges.size();) {
            const size_t row = FieldChanges[i].first;
            uint16_t changed = 0;
            for (; i < FieldChanges.size() && FieldChanges[i].first == row; ++i)
                changed |= FieldChanges[i].second;
            if (row < First || row > Last)
                fields(row, changed);
        }
        Clear();
    }
    void Clear()
    {
        First = SIZE_MAX;
        Last = 0;
        FieldChanges.clear();
    }

private:
    size_t First = SIZE_MAX;   // First > Last: no whole row
    size_t Last = 0;
    std::vector<std::pair<size_t, uint16_t>> FieldChanges;
};
