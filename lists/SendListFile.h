#pragma once

#include "lists/SendList.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// The "CAN-Sendeliste" file: a header line, then one line per row; fields separated by
// ";", lines ended by CR LF, numbers unsigned decimal whatever the display radix.

// The whole file. The Auto switch is never saved, so a loaded list starts with it off.
QByteArray WriteSendList(const std::vector<TSendRow>& rows);

// One row as a line of the file, without its line end; `withAuto` keeps the Auto switch,
// which the file never holds.
QString SendRowLine(const TSendRow& row, bool withAuto);
// A line as the file's rows are read, or none where a field is no integer.
std::optional<TSendRow> ReadSendRow(QStringView line);

struct TSendListContent {
    std::vector<TSendRow> Rows;           // every row read before a bad field
    std::optional<QString> BadValue;      // the first field that is no integer; it ends the load
};

// Reads a file's bytes (UTF-8, or Windows-1252 where they are not valid UTF-8). The first
// line is skipped. A field is a 32-bit integer: decimal up to 4294967295, or what the
// settings integer rule takes (a sign, hexadecimal after "$", "0x" or "x"); an empty field
// is 0.
TSendListContent ReadSendList(const QByteArray& file);

// The message for a field that is no integer; a long one is cut to a few dozen characters.
QString BadValueMessage(const QString& bad);
