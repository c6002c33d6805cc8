#pragma once

#include "databases/Dbc.h"

#include <QString>
#include <cstdint>

// How a series turns its readings into the 32-bit keys its store keeps and back. A signal of
// up to 32 bits keeps its raw bits (the instrument core is asked for them), so a value comes
// back as exactly the double the signal table writes; keys follow the raw value's order
// (signed, unsigned, float). A longer signal keeps its physical value as a float. A term's
// whole number is its own key.
class TSampleCoding {
public:
    enum class TKind { Term, Signed, Unsigned, Float, Physical };

    TSampleCoding() = default;
    explicit TSampleCoding(const TDbcSignal& signal);

    TKind Kind() const { return CodingKind; }
    // The instrument core must give the signal's raw bits rather than its physical value.
    bool RawBits() const { return CodingKind != TKind::Term && CodingKind != TKind::Physical; }
    // Keys decode under this coding as under `other`.
    bool SameAs(const TSampleCoding& other) const;

    int32_t Key(double reading) const;
    double Value(int32_t key) const;
    // The value as the screen shows it: with the signal's decimals and unit, or its value text.
    QString ValueText(int32_t key) const;
    // The signal's value text for the key, or an empty text.
    QString ValueName(int32_t key) const;
    // Values grow with keys; false for a negative factor.
    bool Rising() const { return Signal.Factor >= 0; }

private:
    quint64 Bits(int32_t key) const;

    TKind CodingKind = TKind::Term;
    TDbcSignal Signal;
};
