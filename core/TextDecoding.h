#pragma once

#include <QByteArray>
#include <QString>

// 8-bit text files are UTF-8; files made on Windows may be Windows-1252 instead,
// which shows as text that is not valid UTF-8. A UTF-8 file cut off in the middle of
// its last character (a full disk, an interrupted copy) is still UTF-8: the cut
// character is dropped and `lastCharacterCut` says so. Reading it as Windows-1252
// would garble every other character, and the next save would keep them garbled.
QString DecodeEightBitText(const QByteArray& bytes, bool* lastCharacterCut = nullptr);
