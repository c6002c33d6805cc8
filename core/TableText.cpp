/*
 * Builds table fields: a microsecond count becomes seconds in the caller's buffer, which the
 * returned view points into, and text becomes UTF-8, quoted where needed.
 */
#include "core/TableText.h"

#include <charconv>
#include <iterator>

std::string_view WriteSecondsText(int64_t timeUs, char (&buffer)[32])
{
    char* next = std::to_chars(buffer, std::end(buffer), timeUs / 1'000'000).ptr;
    *next++ = '.';
    int micro = int(timeUs % 1'000'000);
    // Filled from the right, so leading zeros stay: 250 becomes "000250".
    for (int i = 5; i >= 0; --i, micro /= 10)
        next[i] = char('0' + micro % 10);
    return {buffer, size_t(next + 6 - buffer)};
}

std::string TableField(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string field(utf8.constData(), size_t(utf8.size()));
    if (field.find_first_of(";\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}
