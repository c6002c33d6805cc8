#include "instruments/DataLog.h"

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
