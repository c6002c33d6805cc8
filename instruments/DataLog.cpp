#include "instruments/DataLog.h"

#include "core/FileSave.h"

#include <charconv>

namespace DataLog {

size_t FormatLine(const TSample& sample, char* out)
{
    char* const end = out + MaxLineLength;
    char* next = std::to_chars(out, end, sample.Time).ptr;
    *next++ = ';';
    next = std::to_chars(next, end, uint32_t(sample.Value)).ptr;
    *next++ = '\r';
    *next++ = '\n';
    return size_t(next - out);
}

} // namespace DataLog

bool DataLog::Save(const QString& path, const TSampleStore& samples, QString* errorText)
{
    TFileSave file(path);
    const bool saved = file.Open()
        && Write(samples, [&](const char* data, size_t size) { return file.Write(data, qint64(size)); })
        && file.Commit();
    if (!saved && errorText)
        *errorText = file.ErrorText();
    return saved;
}
