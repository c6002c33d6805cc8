/*
 * Writes the entries of a receive list to a file, either as semicolon-separated lines or as a
 * trace. The caller gives a count and a function that returns the entry at an index, so entries
 * are fetched one at a time. Both ways stop at the first failed write and commit only after the
 * last entry.
 */
#include "lists/CanLog.h"

#include "traces/CandumpLine.h"
#include "core/FileSave.h"
#include "traces/TraceSave.h"

#include <charconv>

const char CanLogHeader[] = "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r\n";

namespace {

void AppendNumber(QByteArray& out, uint32_t value)
{
    // Enough for the largest value, 4294967295, so to_chars cannot run out of room.
    char digits[10];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

void AppendField(QByteArray& out, uint32_t value)
{
    out.append(';');
    AppendNumber(out, value);
}

// Writes `header` and one line per entry in blocks of about a megabyte.
bool SaveLines(const QString& fileName, const char* header, size_t count,
               const std::function<void(QByteArray&, size_t)>& appendLine, QString* errorText)
{
    constexpr qsizetype BlockSize = 1 << 20;
    TFileSave file(fileName);
    const auto fail = [&] {
        if (errorText)
            *errorText = file.ErrorText();
        return false;
    };
    if (!file.Open())
        return fail();
    QByteArray block(header);
    // The extra 256 bytes hold the line that crosses the limit without a new allocation.
    block.reserve(BlockSize + 256);
    for (size_t index = 0; index < count; ++index) {
        appendLine(block, index);
        if (block.size() >= BlockSize) {
            if (!file.Write(block))
                return fail();   // the unfinished file is dropped with `file`
            // Unlike clear, this keeps the reserved memory for the next block.
            block.resize(0);
        }
    }
    // Writes the rest, which is just the header when count is 0.
    return (file.Write(block) && file.Commit()) || fail();
}

} // namespace

void AppendCanLogLine(QByteArray& out, const TCanMessage& entry, TAnsicht view)
{
    AppendNumber(out, entry.Id);
    AppendField(out, entry.Dlc);
    for (uint8_t byte : entry.Data)
        AppendField(out, byte);
    AppendField(out, (entry.Flags & RemoteFlag) ? 1 : 0);
    // Zeit and Interval: a time of 1500 ends the line in ;1500;;; while a mean of 100 gives
    // ;;100;; and no mean ;;0.
    if (view == TAnsicht::Protokoll) {
        AppendField(out, entry.Time);
        out.append(";;;");
    } else if (const auto mean = MeanInterval(entry)) {
        out.append(';');
        AppendField(out, *mean);
        out.append(";;");
    } else {
        out.append(";;0");
    }
    out.append("\r\n");
}

bool SaveCanLog(const QString& fileName, TAnsicht view, size_t count,
                const std::function<TCanMessage(size_t)>& entryAt, QString* errorText)
{
    return SaveLines(
        fileName, CanLogHeader, count,
        [&](QByteArray& block, size_t index) {
            // The CAN-Log has no form for an error frame.
            if (const TCanMessage entry = entryAt(index); !(entry.Flags & ErrorFlag))
                AppendCanLogLine(block, entry, view);
        },
        errorText);
}

bool SaveTrace(const QString& fileName, const TTraceFormatInfo& format, size_t count,
               const std::function<TCanMessage(size_t)>& entryAt, QString* errorText)
{
    TTraceSave file(fileName, format);
    bool saved = file.Open();
    // Error frames are passed on here, unlike in SaveCanLog.
    for (size_t index = 0; saved && index < count; ++index)
        saved = file.Write(DriverFrame(entryAt(index)));
    saved = saved && file.Commit();
    if (!saved && errorText)
        *errorText = file.ErrorText();
    return saved;
}
