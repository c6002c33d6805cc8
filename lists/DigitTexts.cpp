/*
 * Measures a fixed set of characters once, then places each glyph of a text by adding up advances
 * and pair kerning. Slot leads from a character code to its index in the tables; it stays at -1
 * throughout if the constructor returns early, and Draw then refuses any text that is not empty.
 */
#include "lists/DigitTexts.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QString>
#include <cmath>

TDigitTexts::TDigitTexts(const QFont& font)
    : Raw(QRawFont::fromFont(font))
{
    Slot.fill(-1);
    if (!Raw.isValid())
        return;
    const QFontMetricsF metrics(font);
    LineHeight = std::ceil(metrics.height());
    Ascent = metrics.ascent();
    for (size_t i = 0; i < Count; ++i) {
        quint32 glyph = 0;
        int count = 1;
        if (!Raw.glyphIndexesForChars(reinterpret_cast<const QChar*>(&Characters[i]), 1, &glyph, &count) || glyph == 0)
            return;   // a fallback font would draw it
        QPointF advance;
        Raw.advancesForGlyphIndexes(&glyph, &advance, 1);
        Glyphs[i] = glyph;
        Advances[i] = advance.x();
    }
    for (size_t a = 0; a < Count; ++a)
        for (size_t b = 0; b < Count; ++b) {
            const QString pair = QString(QChar(Characters[a])) + QChar(Characters[b]);
            // With advances of 8 and 8 and a pair 15 wide the kerning is -1, so Draw puts the
            // second glyph at 7.
            Kerning[a][b] = metrics.horizontalAdvance(pair) - Advances[a] - Advances[b];
        }
    for (size_t i = 0; i < Count; ++i)
        Slot[Characters[i]] = qint8(i);   // only now: a font it cannot use draws nothing
}

bool TDigitTexts::Draw(QPainter& painter, const QRect& area, const QString& text) const
{
    if (text.size() > MaxLength)
        return false;
    std::array<quint32, MaxLength> glyphs;
    std::array<QPointF, MaxLength> positions;
    qreal x = 0;
    int previous = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const int slot = c < Slot.size() ? Slot[c] : -1;
        if (slot < 0)
            return false;
        if (previous >= 0)
            x += Advances[previous] + Kerning[previous][slot];
        glyphs[i] = Glyphs[slot];
        positions[i] = QPointF(x, 0);
        previous = slot;
    }
    QGlyphRun run;
    run.setRawFont(Raw);
    // setRawData keeps the pointers and copies nothing, so both arrays must live until the run is
    // drawn.
    run.setRawData(glyphs.data(), positions.data(), int(text.size()));
    painter.drawGlyphRun(QPointF(area.left(), area.top() + (area.height() - LineHeight) / 2 + Ascent), run);
    return true;
}
