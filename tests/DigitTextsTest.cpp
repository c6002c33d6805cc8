/*
 * Holds TDigitTexts against Qt's own text layout, pixel by pixel. Each text is painted twice on
 * equal white pictures, once by Draw and once as a QStaticText, and the images have to be
 * identical. Draw's return value is checked with the picture: true goes with the finished text,
 * false with an untouched picture.
 */
#include "lists/DigitTexts.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <gtest/gtest.h>

namespace {

// Size, format and background are fixed, so two pictures differ only by what draw painted.
QImage Picture(const std::function<void(QPainter&)>& draw)
{
    QImage image(160, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter);
    return image;
}

} // namespace

// Drawn glyph by glyph, a text of decimal or hexadecimal digits looks exactly as the
// laid-out line centred in the cell does, in the grid's font and in others (some of which
// kern pairs of these characters), whatever the cell's height.
TEST(DigitTextsTest, LooksLikeTheLaidOutText)
{
    const QFont fonts[] = {QApplication::font(), QFont(QStringLiteral("Monospace"), 9),
                           QFont(QStringLiteral("Serif"), 11), QFont(QStringLiteral("Sans Serif"), 7)};
    // The empty string counts as drawable too: Draw has to return true and leave the cell white.
    const QString texts[] = {QStringLiteral("0"), QStringLiteral("12345.678"), QStringLiteral("00:12:34.567"),
                             QStringLiteral("-"), QStringLiteral("1 2  3"), QStringLiteral("$7FF"),
                             QStringLiteral("$1ABCDEF0"), QStringLiteral("$A7 $FF $0D"), QStringLiteral("AAC A.A-"), QString()};
    for (const QFont& font : fonts) {
        const TDigitTexts digits(font);
        // The heights differ by one pixel, so the halved space above the line differs by half a
        // pixel and the rounding is tested as well.
        for (const QRect area : {QRect(3, 2, 120, 15), QRect(5, 1, 90, 16)}) {
            for (const QString& text : texts) {
                SCOPED_TRACE(QStringLiteral("%1 %2pt: \"%3\" in %4 px").arg(font.family()).arg(font.pointSize())
                                 .arg(text).arg(area.height()).toStdString());
                bool drawn = false;
                const QImage glyphByGlyph = Picture([&](QPainter& painter) { drawn = digits.Draw(painter, area, text); });
                const QImage laidOut = Picture([&](QPainter& painter) {
                    painter.setFont(font);
                    QStaticText line(text);
                    // Lays the line out in this font before its height is read; size() would
                    // otherwise measure it in the default font.
                    line.prepare(QTransform(), font);
                    painter.drawStaticText(QPointF(area.left(), area.top() + (area.height() - line.size().height()) / 2), line);
                });
                EXPECT_TRUE(drawn);
                EXPECT_EQ(glyphByGlyph, laidOut);
            }
        }
    }
}

TEST(DigitTextsTest, LeavesOtherTextsToTheLayout)
{
    const TDigitTexts digits(QApplication::font());
    // Lower-case hex, a comma and a degree sign are refused for their characters; the 41 ones can
    // be refused for their length alone.
    for (const QString& text : {QStringLiteral("7ff"), QStringLiteral("12,5"), QStringLiteral("1\u00B0"),
                                QString(41, QLatin1Char('1'))}) {
        // Starts as true so that the false has to come from Draw.
        bool drawn = true;
        const QImage picture = Picture([&](QPainter& painter) { drawn = digits.Draw(painter, QRect(3, 2, 120, 15), text); });
        EXPECT_FALSE(drawn) << text.toStdString();
        EXPECT_EQ(picture, Picture([](QPainter&) {})) << text.toStdString();
    }
}
