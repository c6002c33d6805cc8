#include "core/TextDecoding.h"

#include <QStringDecoder>
#include <algorithm>

namespace {

bool DecodeUtf8(QByteArrayView bytes, QString& text)
{
    // Stateless: a sequence cut off at the end is an error, not left waiting for more.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8(bytes);
    return !utf8.hasError();
}

// How many bytes at the end form the start of a UTF-8 sequence that its lead byte
// announces longer; 0 when the bytes do not end so.
qsizetype CutSequenceLength(QByteArrayView bytes)
{
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const uchar byte = uchar(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;   // a continuation byte
        qsizetype length = 0;   // what the lead byte announces
        if (byte >= 0xC2 && byte <= 0xDF)
            length = 2;
        else if (byte >= 0xE0 && byte <= 0xEF)
            length = 3;
        else if (byte >= 0xF0 && byte <= 0xF4)
            length = 4;
        return length > back ? back : 0;
    }
    return 0;
}

bool HasNonAscii(QByteArrayView bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char byte) { return uchar(byte) >= 0x80; });
}

} // namespace

QString DecodeEightBitText(const QByteArray& bytes, bool* lastCharacterCut)
{
    if (lastCharacterCut)
        *lastCharacterCut = false;
    QString text;
    if (DecodeUtf8(bytes, text))
        return text;
    // Only where the rest shows UTF-8 characters: a Windows-1252 file whose one
    // non-ASCII byte comes last (an "Ä") stays Windows-1252.
    const QByteArrayView rest = QByteArrayView(bytes).chopped(CutSequenceLength(bytes));
    if (rest.size() < bytes.size() && HasNonAscii(rest) && DecodeUtf8(rest, text)) {
        if (lastCharacterCut)
            *lastCharacterCut = true;
        return text;
    }
    QStringDecoder windows1252("windows-1252");
    return windows1252(bytes);
}
