#include "instruments/GaugeDial.h"
#include "instruments/LampColumn.h"
#include "instruments/OszillogrammPlot.h"
#include "instruments/SampleStore.h"
#include "ui/ImageList.h"

#include <QImage>
#include <gtest/gtest.h>
#include <set>

namespace {

QImage Rendered(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    widget.render(&image);
    return image;
}

bool IsDark(QColor color)
{
    return color.red() < 80 && color.green() < 80 && color.blue() < 80;
}

bool IsNear(QColor color, QColor wanted, int tolerance = 40)
{
    return std::abs(color.red() - wanted.red()) <= tolerance && std::abs(color.green() - wanted.green()) <= tolerance
        && std::abs(color.blue() - wanted.blue()) <= tolerance;
}

// --- the dial

class GaugeDialTest : public ::testing::Test {
protected:
    TGaugeDial Dial;

    QColor At(double fraction, double radius)
    {
        const QImage image = Rendered(Dial);
        return image.pixelColor(Dial.ArcPoint(fraction, radius).toPoint());
    }
    // In the middle of the band ring, where no tick stands at these fractions.
    QColor BandAt(double fraction) { return At(fraction, Dial.TickRadius() - TGaugeDial::SubTickLength / 2.0); }
    QColor NeedleAt(double fraction) { return At(fraction, Dial.TickRadius() * 0.6); }
};

TEST_F(GaugeDialTest, NewDialAndTheNeedleAtBothEnds)
{
    EXPECT_EQ(Dial.size(), QSize(250, 250));
    EXPECT_TRUE(IsDark(NeedleAt(0)));
    EXPECT_FALSE(IsDark(NeedleAt(1)));
    EXPECT_FALSE(IsDark(NeedleAt(0.5)));
    Dial.SetPosition(258);   // beyond the end of the scale
    EXPECT_TRUE(IsDark(NeedleAt(1)));
    EXPECT_FALSE(IsDark(NeedleAt(0)));
    Dial.SetPosition(50);    // the top
    EXPECT_TRUE(IsDark(NeedleAt(0.5)));
    Dial.SetPosition(-1e9f);
    EXPECT_TRUE(IsDark(NeedleAt(0)));
}

TEST_F(GaugeDialTest, NoNeedleWithoutARange)
{
    TGaugeScale scale;
    scale.ScaleMax = 0;
    Dial.SetScale(scale);
    for (double fraction : {0.0, 0.5, 1.0})
        EXPECT_FALSE(IsDark(NeedleAt(fraction))) << fraction;
    scale.ScaleMax = -100;
    Dial.SetScale(scale);
    EXPECT_FALSE(IsDark(NeedleAt(0)));
}

TEST_F(GaugeDialTest, LargeSize)
{
    Dial.SetGaugeSize(GaugeSizeFor(2));
    EXPECT_EQ(Dial.size(), QSize(400, 400));
    EXPECT_TRUE(IsDark(NeedleAt(0)));
    // The needle is 4 pixels wide near its middle: dark a pixel beside its axis too.
    const QImage image = Rendered(Dial);
    const QPointF axis = Dial.ArcPoint(0, Dial.TickRadius() * 0.5);
    const QPointF across(std::sqrt(0.5), std::sqrt(0.5));   // square to the needle at 225 degrees
    EXPECT_TRUE(IsDark(image.pixelColor((axis + 1.5 * across).toPoint())));
    EXPECT_TRUE(IsDark(image.pixelColor((axis - 1.5 * across).toPoint())));
}

TEST_F(GaugeDialTest, FaceColourAndBands)
{
    const QColor green(0, 128, 0), yellow(255, 255, 0), red(255, 0, 0);
    EXPECT_TRUE(IsNear(BandAt(0.15), Qt::white));   // no bands after creation
    TGaugeScale scale;
    scale.ShowIndicatorMin = scale.ShowIndicatorMid = scale.ShowIndicatorMax = true;
    Dial.SetScale(scale);
    EXPECT_TRUE(IsNear(BandAt(0.15), green));
    EXPECT_TRUE(IsNear(BandAt(0.51), yellow));
    EXPECT_TRUE(IsNear(BandAt(0.85), red));

    Dial.SetFaceColor(QColor(30, 60, 200));
    EXPECT_TRUE(IsNear(At(0.5, 30), QColor(30, 60, 200)));
    Dial.SetBandColor(TGaugeBand::Max, QColor(255, 0, 255));
    EXPECT_TRUE(IsNear(BandAt(0.85), QColor(255, 0, 255)));
}

TEST_F(GaugeDialTest, EqualBoundsDrawNoMiddleBand)
{
    TGaugeScale scale;
    scale.ShowIndicatorMid = true;
    scale.SetIndMinimum(50);
    scale.SetIndMaximum(50);
    Dial.SetScale(scale);
    EXPECT_TRUE(IsNear(BandAt(0.49), Qt::white));
    EXPECT_TRUE(IsNear(BandAt(0.51), Qt::white));
}

TEST_F(GaugeDialTest, ARejectedBoundLeavesTheBandAsItWas)
{
    TGaugeScale scale;
    scale.ShowIndicatorMin = true;
    scale.SetIndMinimum(-10);   // below the scale: ignored, the band still ends at 30
    Dial.SetScale(scale);
    EXPECT_TRUE(IsNear(BandAt(0.25), QColor(0, 128, 0)));
    EXPECT_TRUE(IsNear(BandAt(0.33), Qt::white));
    EXPECT_TRUE(IsNear(BandAt(0.05), QColor(0, 128, 0)));
}

// --- the oscillogram's plot

class OszillogrammPlotTest : public ::testing::Test {
protected:
    TSampleStore Samples;
    TOszillogrammPlot Plot{Samples};

    // Columns of a row holding the trace colour.
    std::set<int> TraceColumns(const QImage& image, int row)
    {
        std::set<int> columns;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, row) == TOszillogrammPlot::TraceColor)
                columns.insert(x);
        return columns;
    }
    bool HasTrace(const QImage& image)
    {
        for (int y = 0; y < image.height(); ++y)
            if (!TraceColumns(image, y).empty())
                return true;
        return false;
    }
    void Add(int32_t value) { ASSERT_TRUE(Samples.Append({value, uint32_t(Samples.Count())})); }
};

TEST_F(OszillogrammPlotTest, GridAloneUntilTwoSamples)
{
    EXPECT_EQ(Plot.size(), QSize(400, 101));
    QImage image = Rendered(Plot);
    EXPECT_FALSE(HasTrace(image));
    EXPECT_EQ(image.pixelColor(9, 5), TOszillogrammPlot::GridColor);
    EXPECT_EQ(image.pixelColor(5, 10), TOszillogrammPlot::GridColor);
    EXPECT_EQ(image.pixelColor(5, 5), TOszillogrammPlot::Background);
    Add(2000);
    EXPECT_FALSE(HasTrace(Rendered(Plot)));
}

TEST_F(OszillogrammPlotTest, TheSecondSampleDrawsOneSegmentEndingInTheRightmostColumn)
{
    Add(2000);   // row 80
    Add(8000);   // 80.8 rounds to 81: row 19
    const QImage image = Rendered(Plot);
    EXPECT_EQ(TraceColumns(image, 80), std::set<int>{398});
    EXPECT_EQ(TraceColumns(image, 19), std::set<int>{399});
    for (int y = 0; y < 101; ++y)
        for (int x : TraceColumns(image, y))
            EXPECT_GE(x, 398) << y;
}

TEST_F(OszillogrammPlotTest, NewestFourHundredSamples)
{
    for (int i = 0; i < 401; ++i)
        Add(i == 0 ? 10000 : 2000);   // the oldest one far up, then a flat line on row 80
    const QImage image = Rendered(Plot);
    EXPECT_EQ(TraceColumns(image, 80).size(), 400u);
    for (int y = 0; y < 101; ++y)
        if (y != 80) {
            EXPECT_TRUE(TraceColumns(image, y).empty()) << y;
        }
}

TEST_F(OszillogrammPlotTest, GridMovesOneColumnPerSampleAndRepeatsEveryTen)
{
    Plot.SetRange(100, 200);   // every sample of 0 lies below the plot
    std::vector<int> firstGridColumn;
    for (int n = 0; n <= 21; ++n) {
        const QImage image = Rendered(Plot);
        int first = -1;
        for (int x = 0; x < 400 && first < 0; ++x)
            if (image.pixelColor(x, 5) == TOszillogrammPlot::GridColor)
                first = x;
        firstGridColumn.push_back(first);
        EXPECT_FALSE(HasTrace(image));
        Add(0);
    }
    for (int n = 0; n <= 21; ++n)
        EXPECT_EQ(firstGridColumn[n], (9 - n % 10 + 10) % 10) << n;
}

TEST_F(OszillogrammPlotTest, EqualBoundsShowTheGridAlone)
{
    Plot.SetRange(500, 500);
    for (int i = 0; i < 50; ++i)
        Add(i * 10);
    EXPECT_FALSE(HasTrace(Rendered(Plot)));
}

TEST_F(OszillogrammPlotTest, AValueFarOffTheScaleStillDrawsItsVisiblePart)
{
    Add(INT32_MAX);   // about 10^10 rows above the plot
    Add(0);           // bottom row
    Plot.SetRange(0, 10000);
    const QImage image = Rendered(Plot);
    EXPECT_EQ(TraceColumns(image, 100), std::set<int>{399});
    EXPECT_EQ(TraceColumns(image, 0), std::set<int>{399});
}

// --- the bit indicator's lamps

class LampColumnTest : public ::testing::Test {
protected:
    TImageList Checker = MakeCheckerImages();
    TLampColumn Column{Checker};

    bool LampLit(int bit)
    {
        const QColor centre = Rendered(Column).pixelColor(15 + 7, 11 + 17 * bit + 7);
        EXPECT_GT(centre.red(), 80) << "no lamp at bit " << bit;
        return centre.red() > 180;
    }
};

TEST_F(LampColumnTest, OneDarkLamp)
{
    EXPECT_EQ(Column.size(), QSize(162, 33));
    EXPECT_FALSE(LampLit(0));
    Column.SetReading(1);
    EXPECT_TRUE(LampLit(0));
}

TEST_F(LampColumnTest, ThreeLampsForFive)
{
    Column.SetNames({"A", "B", "C"});
    Column.SetReading(5);
    EXPECT_EQ(Column.height(), 67);
    EXPECT_TRUE(LampLit(0));
    EXPECT_FALSE(LampLit(1));
    EXPECT_TRUE(LampLit(2));
}

TEST_F(LampColumnTest, NegativeReadingLightsBit31Only)
{
    QStringList names;
    for (int i = 0; i < 34; ++i)
        names << QString::number(i);
    Column.SetNames(names);
    Column.SetReading(INT32_MIN);
    EXPECT_TRUE(LampLit(31));
    EXPECT_FALSE(LampLit(30));
    EXPECT_FALSE(LampLit(32));
    Column.SetReading(-1);
    EXPECT_TRUE(LampLit(0));
    EXPECT_FALSE(LampLit(33));
}

TEST_F(LampColumnTest, HeightFollowsTheNames)
{
    Column.SetNames(QStringList(10, QStringLiteral("Pumpe")));
    EXPECT_EQ(Column.height(), 186);
    Column.SetNames({"Motor"});
    EXPECT_EQ(Column.height(), 33);
    Column.SetNames(QStringList(9999, QString()));   // many lamps: sized, and cheap to paint
    EXPECT_EQ(Column.height(), 17 * 9999 + 16);
    QImage top(162, 200, QImage::Format_RGB32);
    Column.render(&top, QPoint(), QRegion(0, 0, 162, 200));
}

} // namespace
