#pragma once

#include "databases/Dbc.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>

// Reads signals out of up to 8 data bytes; missing bytes count as zero. Allocates nothing.

// The signal's bits, unsigned, as they stand in the frame.
quint64 ExtractSignalBits(const TDbcSignal& signal, const uchar* data, int size);
// The bits as an integer: sign-extended for signed signals.
qint64 SignalRawSigned(const TDbcSignal& signal, quint64 bits);
// The bits as a number: float and double signals reinterpret them, integers are sign-extended.
double SignalRawValue(const TDbcSignal& signal, quint64 bits);
// raw * factor + offset; float and double signals reinterpret their bits first.
double SignalPhysicalValue(const TDbcSignal& signal, quint64 bits);
// False for a multiplexed signal whose multiplexer value is not in the frame.
bool SignalPresent(const TDbcMessage& message, const TDbcSignal& signal, const uchar* data, int size);

// The value description of the raw value, or null.
const TDbcValueText* FindValueText(const TDbcSignal& signal, quint64 bits);
// Decimals that factor and offset need, at most 9: 0.1 -> 1, 0.0625 -> 4, 2 -> 0; 9 for float signals.
int SignalDecimals(const TDbcSignal& signal);
// On screen: the physical value with the decimals factor and offset give (at most six; a
// float signal's own fraction to six), a decimal comma and its unit, or the value
// description. Files and the command line write ShortestNumberText instead.
QString SignalValueText(const TDbcSignal& signal, quint64 bits);
// The shortest text that reads back to the same double, with a decimal point.
QString ShortestNumberText(double value);
// The same text as ShortestNumberText, written into `out` (room for MaxShortestNumberLength
// characters) without allocating; returns its length.
constexpr size_t MaxShortestNumberLength = 32;
size_t WriteShortestNumber(char* out, double value);
