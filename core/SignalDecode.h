#pragma once

#include "core/Dbc.h"

#include <QtGlobal>

// Reads signals out of up to 8 data bytes; missing bytes count as zero. Allocates nothing.

// The signal's bits, unsigned, as they stand in the frame.
quint64 ExtractSignalBits(const TDbcSignal& signal, const uchar* data, int size);
// The bits as an integer: sign-extended for signed signals.
qint64 SignalRawSigned(const TDbcSignal& signal, quint64 bits);
// raw * factor + offset; float and double signals reinterpret their bits first.
double SignalPhysicalValue(const TDbcSignal& signal, quint64 bits);
// False for a multiplexed signal whose multiplexer value is not in the frame.
bool SignalPresent(const TDbcMessage& message, const TDbcSignal& signal, const uchar* data, int size);
