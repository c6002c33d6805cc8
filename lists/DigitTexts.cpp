#include "lists/DigitTexts.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QString>
#include <cmath>
#include <string_view>

namespace {
constexpr char16_t Characters[] = u"0123456789 .:-";
}

TDigitTexts::TDigitTexts(const QFont& font)
    : Raw(QRawFont::fromFont(font))
{
    if (!Raw.isValid())
        return;
    const QFontMetricsF metrics(font);
    LineHeight = std::ceil(metrics.height());
    Ascent = metrics.ascent();
    for (const char16_t c : std::u16string_view(Characters)) {
        quint32 glyph = 0;
        int count = 1;
        if (!Raw.glyphIndexesForChars(reinterpret_cast<const QChar*>(&c), 1, &glyph, &count) || glyph == 0)
            return;   // a fallback font would draw it
        QPointF advance;
        Raw.advancesForGlyphIndexes(&glyph, &advance, 1);
        Glyphs[c] = glyph;
        Advances[c] = advance.x();
    }
    // A pair the font kerns would stand differently in a laid-out text.
    for (const char16_t a : std::u16string_view(Characters))
        for (const char16_t b : std::u16string_view(Characters)) {
            const QString pair = QString(QChar(a)) + QChar(b);
            if (std::abs(metrics.horizontalAdvance(pair) - Advances[a] - Advances[b]) > 1.0 / 64)
                return;
        }
    Usable = true;
}

bool TDigitTexts::Draw(QPainter& painter, const QRect& area, const QString& text) const
{
    if (!Usable || text.size() > MaxLength)
        return false;
    std::array<quint32, MaxLength> glyphs;
    std::array<QPointF, MaxLength> positions;
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= Glyphs.size() || Glyphs[c] == 0)
            return false;
        glyphs[i] = Glyphs[c];
        positions[i] = QPointF(x, 0);
        x += Advances[c];
    }
    QGlyphRun run;
    run.setRawFont(Raw);
    run.setRawData(glyphs.data(), positions.data(), int(text.size()));
    painter.drawGlyphRun(QPointF(area.left(), area.top() + (area.height() - LineHeight) / 2 + Ascent), run);
    return true;
}
