#pragma once

#include <QStringList>

// The bit indicator's names from its state lines: every line whose key begins with "Bit"
// (any case) names bit n, n being the decimal number of the at most four characters
// after "Bit"; bits in between get empty names. A key without such a number is passed
// over. Without any name the one name "Bit 0".
QStringList BitNamesFromState(const QStringList& state);
// "Bit0=…", "Bit1=…" in bit order.
void SaveBitNames(const QStringList& names, QStringList& state);
