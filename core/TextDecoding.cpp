#include "core/TextDecoding.h"

#include <QStringDecoder>

QString DecodeEightBitText(const QByteArray& bytes)
{
    // Stateless: a sequence cut off at the end is an error, not left waiting for more.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder windows1252("windows-1252");
    return windows1252(bytes);
}
