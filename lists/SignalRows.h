#pragma once

#include "databases/SignalDatabase.h"
#include "lists/IdList.h"
#include "lists/MessageWatch.h"
#include "lists/ShownEntries.h"

#include <cstddef>
#include <vector>

struct TSignalRow {
    size_t Entry = 0;                      // of the identifier list
    const TDbcMessage* Message = nullptr;
    int Signal = 0;                        // into Message->Signals
    bool operator==(const TSignalRow&) const = default;
};

// The rows of the "Signale" view: one for each signal that the last frame of an
// identifier carries, in the order of the identifiers and then of the database. A
// multiplexed signal has a row only while its multiplexer value is in the frame; a
// remote frame carries no signals.
class TSignalRows {
public:
    // Answers whether any row differs from before. An entry that `shown` hides has no rows.
    bool Build(const TIdList& ids, const TMessageWatch& watch, const TSignalDatabase& database,
               const TShownEntries& shown = TShownEntries());

    size_t Count() const { return Rows.size(); }
    const TSignalRow& operator[](size_t row) const { return Rows[row]; }
    // The entry's rows are FirstRow(entry) up to FirstRow(entry + 1), exclusive.
    size_t FirstRow(size_t entry) const { return FirstRows[entry]; }
    void Clear();

private:
    std::vector<TSignalRow> Rows;
    std::vector<size_t> FirstRows{0};
    std::vector<TSignalRow> Building;
};
