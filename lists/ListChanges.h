#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// What of a list changed since its grid last showed it: a range of whole rows, and some
// fields of single rows. More single changes than a refresh can use become whole rows:
// at a high frame rate nearly every row changes, and that many small repaints cost more
// than the rows.
class TListChanges {
public:
    static constexpr size_t MaxFieldChanges = 64;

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
    // Hands out what changed, whole rows first, and forgets it. Fields of rows within the
    // range are left out.
    template <typename TRowsFunction, typename TFieldsFunction>
    void Take(TRowsFunction rows, TFieldsFunction fields)
    {
        if (First <= Last)
            rows(First, Last);
        for (const auto& [row, changed] : FieldChanges)
            if (row < First || row > Last)
                fields(row, changed);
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
