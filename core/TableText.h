#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

// The fields of the program's semicolon-separated tables.

// Seconds with six decimals ("12.000250"), written into `buffer`.
std::string_view WriteSecondsText(int64_t timeUs, char (&buffer)[32]);
// A text field in UTF-8: quoted when it holds a separator, quote or line break, quotes doubled.
std::string TableField(const QString& text);
