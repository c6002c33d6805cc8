/*
 * Checks the four built-in picture lists and the logo for size, pixel ratio and visible content.
 * One table gives each list's factory with the count and picture size it must have, and every
 * parameterized test builds a fresh list from its row, so no state passes between tests. Pixmap is
 * the yardstick: what Icon and Draw produce is compared with it pixel by pixel.
 */
#include "ui/ImageList.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

struct ListCase {
    const char* Name;
    TImageList (*Make)();
    int Count;
    QSize Size;
};

const ListCase Lists[] = {
    {"Tool", MakeToolImages, 11, QSize(32, 32)},
    {"Button", MakeButtonImages, 13, QSize(16, 16)},
    {"Checker", MakeCheckerImages, 8, QSize(12, 12)},
    {"Usb", MakeUsbImages, 3, QSize(24, 16)},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ListCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ListCase& list, std::ostream* out)
{
    *out << list.Name;
}

// Both values are exact in binary, so the ratios can be compared with EXPECT_EQ.
const qreal Ratios[] = {1.0, 2.0};

bool HasVisiblePixel(const QImage& image)
{
    // A null image has no rows, so it falls through to false, like a fully transparent one.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > 0)
                return true;
    return false;
}

QImage Premultiplied(const QPixmap& pixmap)
{
    // QImage equality needs equal formats, so both sides of a comparison pass through here.
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class ImageListTest : public testing::TestWithParam<ListCase> {};

TEST_P(ImageListTest, HasItsCountAndSize)
{
    const TImageList list = GetParam().Make();
    EXPECT_EQ(list.Count(), GetParam().Count);
    EXPECT_EQ(list.Size(), GetParam().Size);
}

TEST_P(ImageListTest, EveryPictureRendersAtOneAndTwoTimesScale)
{
    const TImageList list = GetParam().Make();
    for (int index = 0; index < list.Count(); ++index) {
        for (qreal ratio : Ratios) {
            SCOPED_TRACE(testing::Message() << "picture " << index << " at " << ratio << "x");
            const QPixmap pixmap = list.Pixmap(index, ratio);
            // Pixmap sizes count device pixels: a 24x16 picture is 48x32 at 2x.
            EXPECT_EQ(pixmap.size(), list.Size() * ratio);
            EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
            EXPECT_TRUE(HasVisiblePixel(pixmap.toImage()));
        }
    }
}

TEST_P(ImageListTest, IconHoldsARenderedPixmapForEachScale)
{
    const TImageList list = GetParam().Make();
    for (int index = 0; index < list.Count(); ++index) {
        const QIcon icon = list.Icon(index);
        for (qreal ratio : Ratios) {
            SCOPED_TRACE(testing::Message() << "picture " << index << " at " << ratio << "x");
            const QPixmap fromIcon = icon.pixmap(list.Size(), ratio);
            // Same pixels as the direct rendering: never a scaled copy.
            EXPECT_EQ(Premultiplied(fromIcon), Premultiplied(list.Pixmap(index, ratio)));
        }
    }
}

TEST_P(ImageListTest, DrawUsesThePaintersPixelRatio)
{
    const TImageList list = GetParam().Make();
    const QPoint at(3, 5);
    for (qreal ratio : Ratios) {
        for (int index = 0; index < list.Count(); ++index) {
            SCOPED_TRACE(testing::Message() << "picture " << index << " at " << ratio << "x");
            // The largest picture, 32x32 at (3, 5), ends at (35, 37) and so fits into 40x40
            // logical pixels.
            QImage target(QSize(40, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
            target.setDevicePixelRatio(ratio);
            target.fill(Qt::transparent);
            {
                // The block ends the painter before the target's pixels are read.
                QPainter painter(&target);
                list.Draw(painter, at.x(), at.y(), index);
            }
            // copy() takes device pixels: at 2x the point (3, 5) becomes (6, 10).
            const QRect drawn(at * ratio, list.Size() * ratio);
            QImage expected = Premultiplied(list.Pixmap(index, ratio));
            expected.setDevicePixelRatio(1.0);
            EXPECT_EQ(target.copy(drawn), expected);
        }
    }
}

TEST_P(ImageListTest, IndexOutsideTheListGivesNothing)
{
    const TImageList list = GetParam().Make();
    // The nearest indexes on either side: with 11 pictures, -1 and 11, where 10 is still valid.
    for (int index : {-1, list.Count()}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(list.Icon(index).isNull());
        EXPECT_TRUE(list.Pixmap(index).isNull());
        QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        {
            QPainter painter(&target);
            list.Draw(painter, 0, 0, index);
        }
        EXPECT_FALSE(HasVisiblePixel(target));
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, ImageListTest, testing::ValuesIn(Lists),
                         [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.Name); });

TEST(ImageResources, AreLinkedIntoTheProgram)
{
    // The list is dropped. The lookups follow a factory call, so they don't show that the
    // resources are there without one.
    MakeToolImages();
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/tool/00.svg")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/logo.svg")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/telvarin.svg")));
}

TEST(Logo, RendersAtOneAndTwoTimesScale)
{
    for (qreal ratio : Ratios) {
        SCOPED_TRACE(ratio);
        const QPixmap logo = MakeLogo(ratio);
        EXPECT_EQ(logo.size(), QSize(160, 120) * ratio);
        EXPECT_EQ(logo.devicePixelRatio(), ratio);
        EXPECT_TRUE(HasVisiblePixel(logo.toImage()));
    }
}

} // namespace
