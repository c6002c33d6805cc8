#pragma once

#include "core/CanMessage.h"

#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Which frames a receive list keeps, read from a text such as
// "$100-$1FF, !$123, $18FEF100/$1FFFF00, D0=$12": identifiers, ranges and masks
// ("id/mask" matches when the identifier's masked bits equal id's), "!" excludes, and
// data bytes "Dn=value" or "Dn=value/mask" that every kept frame must carry ("!Dn=..."
// that it must not). "Fehler" keeps error frames, alone only them; "!Fehler" keeps
// none. Numbers are read as typed numbers everywhere: "$" hexadecimal,
// "b" binary, else decimal. The text is read once; a frame is then tested without
// allocating. Standard and extended frames of the same number are alike, as in the
// identifier list.
class TFrameFilter {
public:
    // The filter the text gives, or none with the reason (German, naming the bad part).
    // An empty text keeps every frame.
    static std::optional<TFrameFilter> Parse(const QString& text, QString* error = nullptr);

    // An error frame has no identifier or data to filter by: only "!Fehler" leaves it out.
    bool Keeps(const TCanMessage& frame) const
    {
        if (frame.Flags & ErrorFlag)
            return !ErrorsExcluded;
        if (Included.Empty() ? ErrorsIncluded : !Included.Matches(frame.Id))
            return false;
        if (Excluded.Matches(frame.Id))
            return false;
        for (const TDataTest& test : DataTests)
            if (test.Matches(frame) == test.Negated)
                return false;
        return true;
    }
    // "Fehler" is one of the items.
    bool NamesErrorFrames() const { return ErrorsIncluded; }
    // No item at all: every frame is kept.
    bool KeepsAll() const
    {
        return Included.Empty() && Excluded.Empty() && DataTests.empty() && !ErrorsIncluded && !ErrorsExcluded;
    }

private:
    struct TIdRange {
        uint32_t First = 0;
        uint32_t Last = 0;
    };
    struct TIdMask {
        uint32_t Id = 0;   // masked already
        uint32_t Mask = 0;
    };
    // Ranges sorted by their start and merged where they touch or overlap.
    struct TIdSet {
        std::vector<TIdRange> Ranges;
        std::vector<TIdMask> Masks;

        bool Empty() const { return Ranges.empty() && Masks.empty(); }
        bool Matches(uint32_t id) const;
        void Normalise();
    };
    struct TDataTest {
        uint8_t Index = 0;
        uint8_t Value = 0;   // masked already
        uint8_t Mask = 0xFF;
        bool Negated = false;

        // A remote frame, and a frame too short for the byte, carry no such byte.
        bool Matches(const TCanMessage& frame) const
        {
            return !(frame.Flags & RemoteFlag) && Index < std::min<uint8_t>(frame.Dlc, 8)
                   && (frame.Data[Index] & Mask) == Value;
        }
    };

    bool ParseItem(QStringView item, QString* error);

    TIdSet Included;
    TIdSet Excluded;
    std::vector<TDataTest> DataTests;
    bool ErrorsIncluded = false;
    bool ErrorsExcluded = false;
};
