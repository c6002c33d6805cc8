#pragma once

#include <QRawFont>
#include <array>

class QFont;
class QPainter;
class QRect;
class QString;

// Draws texts made only of digits and a few separators glyph by glyph, without laying
// them out first: time stamps and counters are new in every row, and laying out a text
// costs more than drawing it. Only where the font sets these characters side by side
// without kerning, so that the picture is the one the laid-out text gives.
class TDigitTexts {
public:
    explicit TDigitTexts(const QFont& font);

    // Left aligned and centred in the height of `area`, as a laid-out text of one line
    // is; false, with nothing drawn, for a text it cannot draw.
    bool Draw(QPainter& painter, const QRect& area, const QString& text) const;

private:
    static constexpr int MaxLength = 40;

    QRawFont Raw;
    std::array<quint32, 128> Glyphs{};   // by character code; 0: not one of ours
    std::array<qreal, 128> Advances{};
    qreal LineHeight = 0;                // as a laid-out line is high, whole pixels
    qreal Ascent = 0;
    bool Usable = false;
};
