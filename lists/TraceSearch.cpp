/*
 * Turns a search text into a test for frames and walks the shown rows of a trace with it. Parse
 * does the costly part once: it builds a frame filter, or collects the keys of the messages whose
 * names hold the text, and Matches needs nothing else. A name search therefore keeps the keys
 * found then, whatever is loaded into the database later. The time functions work in microseconds,
 * so a parsed time compares directly with TraceTimeUs.
 */
#include "lists/TraceSearch.h"

#include "databases/SignalDatabase.h"

#include <algorithm>

namespace {

constexpr uint32_t ExtendedKey = 0x80000000u;

// Keeps a standard and an extended message of the same number apart: $100 stays 0x100, extended it
// becomes 0x80000100.
uint32_t MessageKey(uint32_t id, bool extended)
{
    return extended ? id | ExtendedKey : id;
}

bool NameHolds(const TDbcMessage& message, const QString& text)
{
    if (message.Name.contains(text, Qt::CaseInsensitive))
        return true;
    return std::any_of(message.Signals.begin(), message.Signals.end(),
                       [&text](const TDbcSignal& signal) { return signal.Name.contains(text, Qt::CaseInsensitive); });
}

} // namespace

std::optional<TTraceSearch> TTraceSearch::Parse(TKind kind, const QString& text, const TSignalDatabase& database, QString* error)
{
    const QString trimmed = text.trimmed();
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (trimmed.isEmpty())
        return fail(QStringLiteral("Es fehlt, wonach gesucht werden soll."));
    TTraceSearch search;
    search.SearchKind = kind;
    search.SearchText = trimmed;
    if (kind == TKind::Frames) {
        std::optional<TFrameFilter> filter = TFrameFilter::Parse(trimmed, error);
        if (!filter)
            return std::nullopt;
        search.Filter = std::move(*filter);
        return search;
    }
    if (database.IsEmpty())
        return fail(QStringLiteral("Namen können erst gesucht werden, wenn eine Datenbank geladen ist."));
    for (const TDbcMessage* message : database.Messages())
        if (NameHolds(*message, trimmed))
            search.Messages.push_back(MessageKey(message->Id, message->Extended));
    // The binary search in Matches needs ascending keys. When no name holds the text the list is
    // empty: a valid search that finds nothing.
    std::sort(search.Messages.begin(), search.Messages.end());
    return search;
}

// An error frame has no identifier or data: it matches only where "Fehler" is asked for.
bool TTraceSearch::Matches(const TCanMessage& frame) const
{
    const bool errorFrame = frame.Flags & ErrorFlag;
    if (SearchKind == TKind::Names)
        return !errorFrame && std::binary_search(Messages.begin(), Messages.end(), MessageKey(frame.Id, frame.Flags & ExtendedFlag));
    return errorFrame ? Filter.NamesErrorFrames() : Filter.Keeps(frame);
}

std::optional<size_t> TTraceSearch::FindRow(const TEntryStore& trace, const TShownEntries& shown, size_t row, bool forward) const
{
    const size_t rows = shown.Count(trace.Count());
    if (rows == 0)
        return std::nullopt;
    // A row beyond the end counts as the last one, so a forward search from there begins at row 0.
    row = std::min(row, rows - 1);
    for (size_t step = 1; step <= rows; ++step) {
        // Adding rows first keeps the unsigned subtraction from wrapping. With 5 rows, backwards
        // from row 1, the order is 0, 4, 3, 2, 1.
        const size_t candidate = forward ? (row + step) % rows : (row + rows - step) % rows;
        if (Matches(trace[shown.Entry(candidate)]))
            return candidate;
    }
    return std::nullopt;
}

std::optional<int64_t> ParseTraceTime(const QString& text, QString* error)
{
    const QString trimmed = text.trimmed();
    int64_t ms = 0;
    int64_t us = 0;
    int digits = 0;
    int decimals = -1;   // none before a point or comma
    bool valid = !trimmed.isEmpty();
    for (const QChar c : trimmed) {
        if ((c == u'.' || c == u',') && decimals < 0) {
            decimals = 0;
        } else if (c.isDigit() && decimals < 0 && digits < 10) {
            // Ten digits at most, so ms cannot overflow before its range is checked below.
            ms = ms * 10 + c.digitValue();
            ++digits;
        } else if (c.isDigit() && decimals >= 0 && decimals < 3) {
            us = us * 10 + c.digitValue();
            ++decimals;
        } else {
            valid = false;
            break;
        }
    }
    // One digit on either side of the point is enough: ",5" passes, "," alone does not. Ten digits
    // can still exceed 32 bits, so 4294967296 is refused.
    valid = valid && (digits > 0 || decimals > 0) && ms <= UINT32_MAX;
    if (!valid) {
        if (error)
            *error = QStringLiteral("„%1“ ist keine Zeit in ms wie in der Spalte „Zeitst.“ (z. B. 1234 oder 1234,5).").arg(trimmed);
        return std::nullopt;
    }
    // Fills up to three decimals: "1234,5" leaves us at 5 with one decimal, two rounds make it
    // 500, and the result is 1234500.
    for (int i = std::max(decimals, 0); i < 3; ++i)
        us *= 10;
    return ms * 1000 + us;
}

std::optional<size_t> FirstRowAtOrAfter(const TEntryStore& trace, const TShownEntries& shown, int64_t timeUs)
{
    const size_t rows = shown.Count(trace.Count());
    // Goes row by row from the top, so the times need not ascend: the first row that reaches
    // timeUs wins, even if later rows lie before it.
    for (size_t row = 0; row < rows; ++row)
        if (TraceTimeUs(trace[shown.Entry(row)]) >= timeUs)
            return row;
    return std::nullopt;
}
