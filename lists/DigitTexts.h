#pragma once

#include <QRawFont>
#include <array>
#include <string_view>

class QFont;
class QPainter;
class QRect;
class QString;

// Draws texts made only of decimal and hexadecimal digits and a few signs glyph by
// glyph, without laying them out first: identifiers, data bytes, time stamps and
// counters are new in every row, and laying out a text costs more than drawing it. The
// font's kerning of each pair is measured once, so the picture is the one the laid-out
// text gives.
class TDigitTexts {
public:
    explicit TDigitTexts(const QFont& font);

    // Left aligned and centred in the height of `area`, as a laid-out text of one line
    // is; false, with nothing drawn, for a text it cannot draw.
    bool Draw(QPainter& painter, const QRect& area, const QString& text) const;

private:
    static constexpr std::u16string_view Characters = u"0123456789ABCDEF $.:-";
    static constexpr int MaxLength = 40;
    static constexpr size_t Count = Characters.size();

    QRawFont Raw;
    std::array<qint8, 128> Slot;   // by character code; -1: not one of ours
    std::array<quint32, Count> Glyphs{};
    std::array<qreal, Count> Advances{};
    std::array<std::array<qreal, Count>, Count> Kerning{};   // [left][right]
    qreal LineHeight = 0;   // as a laid-out line is high, whole pixels
    qreal Ascent = 0;
};
