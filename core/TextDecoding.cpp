#include "core/TextDecoding.h"

#include <QStringDecoder>

QString DecodeEightBitText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder windows1252("windows-1252");
    return windows1252(bytes);
}
