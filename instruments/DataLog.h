#pragma once

#include "instruments/SampleStore.h"

#include <cstddef>
#include <cstring>
#include <vector>

class QString;

// The oscillogram's data log: the header "Zeitstempel;Datenwert", then one line
// "time;value" per sample, oldest first, every line ending in CR LF. The time is an
// unsigned 32-bit decimal number. A term's value is one too (a negative value as its two's
// complement); a signal's value is its reading with the store's decimals after a decimal
// point, a negative one signed: "1234;-12.34".
namespace DataLog {

inline constexpr char Header[] = "Zeitstempel;Datenwert\r\n";
inline constexpr size_t MaxLineLength = 10 + 1 + 1 + 10 + 1 + 2;

// Writes the line of one sample, kept with `decimals` decimals, to `out`, which has room
// for MaxLineLength characters; gives its length.
size_t FormatLine(const TSample& sample, int decimals, char* out);

// Hands the whole log to `write(const char* data, size_t size) -> bool` in blocks of
// about 64 KiB, so a long recording needs no copy of its text in memory. Stops with
// false at the first failed write.
template <class TWrite>
bool Write(const TSampleStore& samples, TWrite&& write)
{
    constexpr size_t BlockSize = 65536;
    std::vector<char> block(BlockSize);
    size_t used = sizeof(Header) - 1;
    std::memcpy(block.data(), Header, used);
    for (size_t i = 0; i < samples.Count(); ++i) {
        if (used + MaxLineLength > BlockSize) {
            if (!write(block.data(), used))
                return false;
            used = 0;
        }
        used += FormatLine(samples[i], samples.Decimals(), block.data() + used);
    }
    return write(block.data(), used);
}

// Writes the log as the whole new file at `path`; false leaves an old file as it was and
// gives the system's reason in `errorText`.
bool Save(const QString& path, const TSampleStore& samples, QString* errorText);

} // namespace DataLog
