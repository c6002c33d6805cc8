/*
 * Formats samples as text in a caller's buffer and saves the whole log through TFileSave. Integer
 * arithmetic makes the digits, so no floating-point rounding enters the text.
 */
#include "instruments/DataLog.h"

#include "core/FileSave.h"

#include <charconv>

namespace DataLog {

namespace {

// value / 10^decimals with exactly `decimals` digits after the point.
char* WriteFixed(char* next, char* end, int32_t value, int decimals)
{
    if (value < 0)
        *next++ = '-';
    // Negating as unsigned also works for -2147483648, whose magnitude does not fit int32_t.
    const uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    const auto unit = uint32_t(DecimalScale(decimals));
    next = std::to_chars(next, end, magnitude / unit).ptr;
    *next++ = '.';
    uint32_t fraction = magnitude % unit;
    // Filling from the last digit keeps leading zeros: -1205 with two decimals has the fraction 5
    // and gives "-12.05".
    for (int digit = decimals - 1; digit >= 0; --digit) {
        next[digit] = char('0' + fraction % 10);
        fraction /= 10;
    }
    return next + decimals;
}

} // namespace

size_t FormatLine(const TSample& sample, int decimals, char* out)
{
    char* const end = out + MaxLineLength;
    char* next = std::to_chars(out, end, sample.Time).ptr;
    *next++ = ';';
    if (decimals == 0)
        next = std::to_chars(next, end, uint32_t(sample.Value)).ptr;
    else
        next = WriteFixed(next, end, sample.Value, decimals);
    *next++ = '\r';
    *next++ = '\n';
    return size_t(next - out);
}

} // namespace DataLog

bool DataLog::Save(const QString& path, const TSampleStore& samples, QString* errorText)
{
    TFileSave file(path);
    // Each step runs only if the one before succeeded, so a failed write is not committed.
    const bool saved = file.Open()
        && Write(samples, [&](const char* data, size_t size) { return file.Write(data, qint64(size)); })
        && file.Commit();
    if (!saved && errorText)
        *errorText = file.ErrorText();
    return saved;
}
