#pragma once

#include <QByteArray>
#include <QString>

// 8-bit text files are UTF-8; files made on Windows may be Windows-1252 instead,
// which shows as text that is not valid UTF-8.
QString DecodeEightBitText(const QByteArray& bytes);
