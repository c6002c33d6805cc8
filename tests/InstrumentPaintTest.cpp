/*
 * Exercises four instrument widgets: a gauge dial, a scrolling sample plot, a column of bit lamps
 * and a seven-segment display. Some tests render a widget into an image and probe chosen pixels
 * for colour. Others attach a TRepaintFollower, change a value, call the widget's Update method,
 * let the event loop deliver the paint, and check which region was touched. Those tests end by
 * comparing the accumulated partial repaints with a fresh widget set directly to the final state,
 * so a stale or missing pixel shows up as a difference.
 */
#include "instruments/GaugeDial.h"
#include "instruments/LampBits.h"
#include "instruments/LampColumn.h"
#include "instruments/OszillogrammPlot.h"
#include "instruments/SampleStore.h"
#include "instruments/SevenSegmentDisplay.h"
#include "ui/ImageList.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

namespace {

// The image has size times ratio device pixels, and its pixel ratio makes render() scale the
// widget up to fill them. A 250 by 250 widget at ratio 2 gives 500 by 500 pixels, while drawing
// code still works in widget coordinates.
QImage Rendered(QWidget& widget, qreal ratio = 1)
{
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    widget.render(&image);
    return image;
}

// Shows a widget and follows its repaints: each region the widget paints on screen is
// rendered again into pictures at pixel ratio 1 and 2 that began as whole paints, so they
// hold what the partial repaints leave, to be compared with a whole paint.
class TRepaintFollower : public QObject {
public:
    // The position here is also the index into Pictures, so Picture(1) is the picture at ratio 2.
    // ExpectSamePixels runs over exactly two indices and must change along with this list.
    static constexpr qreal Ratios[] = {1, 2};

    // The widget is held by reference and must outlive the follower. The order matters: the first
    // paints are settled while Pictures is still empty, then the whole pictures are taken, and
    // only then is the filter installed, so neither the exposure nor these renders count as
    // repaints.
    explicit TRepaintFollower(QWidget& widget)
        : Widget(widget)
    {
        Widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Widget));
        Settle();
        for (qreal ratio : Ratios)
            Pictures.push_back(Rendered(Widget, ratio));
        Widget.installEventFilter(this);
    }

    // Lets the repaints asked for happen, then follows them; gives the region they painted.
    QRegion Settle()
    {
        // Starting from an empty region makes the result cover only what was painted since the
        // previous call.
        Painted = QRegion();
        // update() merely posts a request, so nothing has been painted when a setter returns.
        // Delivering the posted events and then running the loop once brings the paint events
        // through eventFilter before Painted is read.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // render() puts the region's corner at the offset, and takes an empty one for all.
        Following = false;
        if (!Painted.isEmpty())
            for (QImage& picture : Pictures)
                Widget.render(&picture, Painted.boundingRect().topLeft(), Painted);
        // Until here the filter ignores paints, because render() sends the widget paint events of
        // its own, which would otherwise be added to the region being returned.
        Following = true;
        return Painted;
    }

    const QImage& Picture(int ratioIndex) const { return Pictures[ratioIndex]; }
    QImage OnScreen() const
    {
        // QImage comparison fails for differing formats or sizes, so the grab is brought to the
        // format Rendered uses. ExpectSamePixels compares it with a picture at ratio 1, which
        // presumes a screen of pixel ratio 1.
        return Widget.screen()->grabWindow(Widget.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

protected:
    // Returning false passes the event on, so the widget still paints itself. Several paint events
    // within one Settle are united into one region.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (Following && event->type() == QEvent::Paint)
            Painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QWidget& Widget;
    std::vector<QImage> Pictures;
    QRegion Painted;
    bool Following = true;
};

// What the partial repaints left equals a whole paint of `fresh`, on screen and at both ratios.
void ExpectSamePixels(const TRepaintFollower& follower, QWidget& fresh)
{
    EXPECT_TRUE(follower.OnScreen() == Rendered(fresh));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(follower.Picture(i) == Rendered(fresh, TRepaintFollower::Ratios[i]))
            << "ratio " << TRepaintFollower::Ratios[i];
}

// The rectangles of a QRegion do not overlap, so adding their areas counts each pixel once. The
// bounding rectangle would overstate a slanting or scattered region.
int64_t Area(const QRegion& region)
{
    int64_t pixels = 0;
    for (const QRect& rect : region)
        pixels += int64_t(rect.width()) * rect.height();
    return pixels;
}

// All three channels must be low, so a saturated colour is not mistaken for the needle: the green
// band (0, 128, 0) fails on its green channel alone.
bool IsDark(QColor color)
{
    return color.red() < 80 && color.green() < 80 && color.blue() < 80;
}

// The tolerance applies to each channel separately and leaves room for blended edges. White and
// the green band still stay far apart, differing by 255 in red.
bool IsNear(QColor color, QColor wanted, int tolerance = 40)
{
    return std::abs(color.red() - wanted.red()) <= tolerance && std::abs(color.green() - wanted.green()) <= tolerance
        && std::abs(color.blue() - wanted.blue()) <= tolerance;
}

// --- the dial

class GaugeDialTest : public ::testing::Test {
protected:
    TGaugeDial Dial;

    // Fraction runs along the scale from 0 at its start to 1 at its end, with 0.5 at the top. Each
    // call renders the dial anew, so it reflects setters called just before without needing a
    // repaint on screen.
    QColor At(double fraction, double radius)
    {
        const QImage image = Rendered(Dial);
        return image.pixelColor(Dial.ArcPoint(fraction, radius).toPoint());
    }
    // In the middle of the band ring, where no tick stands at these fractions.
    QColor BandAt(double fraction) { return At(fraction, Dial.TickRadius() - TGaugeDial::SubTickLength / 2.0); }
    // Six tenths of the way out to the ticks the needle crosses the plain face, so a dark pixel
    // here means the needle points at this fraction.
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
    // Far below the scale the needle rests at the start, just as 258 put it at the end.
    Dial.SetPosition(-1e9f);
    EXPECT_TRUE(IsDark(NeedleAt(0)));
}

TEST_F(GaugeDialTest, NoNeedleWithoutARange)
{
    TGaugeScale scale;
    // A range of zero offers no position to point at. The second half of the test covers an end
    // lying below the start, where no needle is drawn either.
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
    // Half way out to the ticks at fraction 0, the place where the needle of a new dial lies.
    const QPointF axis = Dial.ArcPoint(0, Dial.TickRadius() * 0.5);
    const QPointF across(std::sqrt(0.5), std::sqrt(0.5));   // square to the needle at 225 degrees
    // With a width of 4 the needle reaches 2 pixels to each side of its axis, so offsets of 1.5
    // both fall inside it.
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
    // 0.51 rather than 0.5 keeps the probe off the tick at the middle of the scale.
    EXPECT_TRUE(IsNear(BandAt(0.51), yellow));
    EXPECT_TRUE(IsNear(BandAt(0.85), red));

    Dial.SetFaceColor(QColor(30, 60, 200));
    // The needle still rests at 0, so this point towards the top shows bare face.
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
    // Probing on both sides of 50 catches a band that leaks either way from the shared bound, and
    // avoids the tick at 50 itself.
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
    // 0.25 and 0.33 straddle the end at 30, and 0.05 shows that the band still reaches back near
    // the start of the scale.
    EXPECT_TRUE(IsNear(BandAt(0.33), Qt::white));
    EXPECT_TRUE(IsNear(BandAt(0.05), QColor(0, 128, 0)));
}

TEST_F(GaugeDialTest, RepaintsOnlyWhereTheNeedleWasAndIs)
{
    Dial.SetGaugeSize(GaugeSizeFor(2));
    TRepaintFollower follower(Dial);
    // The values mix a small step (50 to 51), wide swings, and positions beyond both ends (-20 and
    // 120). Less than half of the dial's area may be painted each time, even when the needle
    // crosses from one side to the other.
    for (float value : {50.0f, 51.0f, 99.0f, -20.0f, 0.5f, 120.0f, 62.0f}) {
        Dial.SetPosition(value);
        Dial.UpdateNeedle();
        const QRegion painted = follower.Settle();
        EXPECT_FALSE(painted.isEmpty()) << value;
        EXPECT_LT(Area(painted), Area(Dial.rect()) / 2) << value;
    }
    Dial.UpdateNeedle();
    EXPECT_TRUE(follower.Settle().isEmpty());   // a needle that stands still costs nothing
    TGaugeDial fresh;
    fresh.SetGaugeSize(GaugeSizeFor(2));
    // Equals the last value of the loop; the two must stay in step for the comparison below.
    fresh.SetPosition(62);
    ExpectSamePixels(follower, fresh);
}

TEST_F(GaugeDialTest, AScaleWithoutNeedleClearsTheOldOne)
{
    TRepaintFollower follower(Dial);
    Dial.SetPosition(75);
    Dial.UpdateNeedle();
    // The needle at 75 has to be painted first, otherwise there would be nothing for the flat
    // scale to clear.
    follower.Settle();
    TGaugeScale flat;
    flat.ScaleMax = 0;
    Dial.SetScale(flat);
    Dial.UpdateNeedle();
    follower.Settle();
    TGaugeDial fresh;
    fresh.SetScale(flat);
    ExpectSamePixels(follower, fresh);
}

// --- the oscillogram's plot

class OszillogrammPlotTest : public ::testing::Test {
protected:
    // Declared before Plot, which is built on it, and therefore destroyed after it. The plot reads
    // this store when it paints, so samples added later show in the next render without any
    // further call.
    TSampleStore Samples;
    TOszillogrammPlot Plot{Samples};

    // Columns of a row holding the trace colour.
    std::set<int> TraceColumns(const QImage& image, int row)
    {
        // Only exact matches count, so a blended pixel would not be taken for trace. The set keeps
        // the columns unique and lets tests compare it with the expected ones directly.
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
    // The second field is the count before appending, hence the sample's index: 0, 1, 2 and so on.
    // The ASSERT leaves only this helper when it fails, not the test that called it.
    void Add(int32_t value) { ASSERT_TRUE(Samples.Append({value, uint32_t(Samples.Count())})); }
};

TEST_F(OszillogrammPlotTest, GridAloneUntilTwoSamples)
{
    EXPECT_EQ(Plot.size(), QSize(400, 101));
    QImage image = Rendered(Plot);
    EXPECT_FALSE(HasTrace(image));
    // Row 5 lies between the horizontal grid lines, so the colour can only come from column 9. The
    // next check does the same for row 10 at a column between the vertical lines.
    EXPECT_EQ(image.pixelColor(9, 5), TOszillogrammPlot::GridColor);
    EXPECT_EQ(image.pixelColor(5, 10), TOszillogrammPlot::GridColor);
    EXPECT_EQ(image.pixelColor(5, 5), TOszillogrammPlot::Background);
    // A segment needs two ends, so a single sample leaves the grid alone.
    Add(2000);
    EXPECT_FALSE(HasTrace(Rendered(Plot)));
}

TEST_F(OszillogrammPlotTest, TheSecondSampleDrawsOneSegmentEndingInTheRightmostColumn)
{
    // With the range 0 to 10000 over 101 rows, 2000 gives 20.2, rounded to 20 and counted up from
    // the bottom row 100.
    Add(2000);   // row 80
    Add(8000);   // 80.8 rounds to 81: row 19
    const QImage image = Rendered(Plot);
    EXPECT_EQ(TraceColumns(image, 80), std::set<int>{398});
    EXPECT_EQ(TraceColumns(image, 19), std::set<int>{399});
    // No trace may appear left of the two columns that the single segment joins.
    for (int y = 0; y < 101; ++y)
        for (int x : TraceColumns(image, y))
            EXPECT_GE(x, 398) << y;
}

TEST_F(OszillogrammPlotTest, NewestFourHundredSamples)
{
    // One sample more than the plot has columns. The oldest falls off the left edge, and its jump
    // down to row 80 must leave no trace in column 0, while the flat line still fills all 400
    // columns.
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
    // Each pass renders before it adds, so pass n sees exactly n samples. Running to 21 covers two
    // full periods of the grid and the start of a third.
    for (int n = 0; n <= 21; ++n) {
        const QImage image = Rendered(Plot);
        int first = -1;
        // Row 5 is not a horizontal grid line; on a row such as 10 every column would match at
        // once.
        for (int x = 0; x < 400 && first < 0; ++x)
            if (image.pixelColor(x, 5) == TOszillogrammPlot::GridColor)
                first = x;
        firstGridColumn.push_back(first);
        EXPECT_FALSE(HasTrace(image));
        Add(0);
    }
    // The first grid column moves left by one per sample and then wraps: 9 for n = 0, 6 for n = 3,
    // 0 for n = 9, and 9 again for n = 10.
    for (int n = 0; n <= 21; ++n)
        EXPECT_EQ(firstGridColumn[n], (9 - n % 10 + 10) % 10) << n;
}

TEST_F(OszillogrammPlotTest, EqualBoundsShowTheGridAlone)
{
    Plot.SetRange(500, 500);
    // Fifty samples would give 49 segments in a range with some height; bounds that coincide must
    // yield none.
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
    // The line crosses one column over millions of rows, so the part near its lower end that falls
    // within the plot lies wholly in column 399, from the bottom row to the top.
    EXPECT_EQ(TraceColumns(image, 100), std::set<int>{399});
    EXPECT_EQ(TraceColumns(image, 0), std::set<int>{399});
}

TEST_F(OszillogrammPlotTest, PicturePixelsAreThoseOfTheGridFillsAndOnePixelLines)
{
    // Jumps of every size, and values far off the scale at both ends.
    uint32_t state = 12345;
    for (int i = 0; i < 437; ++i) {
        // Unsigned arithmetic wraps around, so the sequence is well defined and the same on every
        // run.
        state = state * 1103515245u + 12345u;
        // The shifted state stays below 2^24 and is never negative, so ordinary values run from
        // -1000 to 10999, a little past both ends of the range 0 to 10000.
        const int32_t value = i % 50 == 7 ? INT32_MAX : i % 50 == 31 ? -2000000 : int32_t(state >> 8) % 12000 - 1000;
        Add(value);
    }
    // The same screen drawn through a painter: grid fills, then a one-pixel line per segment.
    QImage drawn(Plot.size(), QImage::Format_RGB32);
    QPainter painter(&drawn);
    painter.fillRect(drawn.rect(), TOszillogrammPlot::Background);
    // Before `::` only scopes and types are looked up, so Plot::Width is found although the
    // fixture has a member called Plot. The 437 samples put the grid at an offset of 7, not at its
    // starting place.
    for (int x = 0; x < Plot::Width; ++x)
        if (Plot::IsGridColumn(x + Plot::GridOffset(Samples.Count())))
            painter.fillRect(x, 0, 1, Plot::Height, TOszillogrammPlot::GridColor);
    for (int y = 0; y < Plot::Height; y += Plot::GridStep)
        painter.fillRect(0, y, Plot::Width, 1, TOszillogrammPlot::GridColor);
    // The trace is drawn after both sets of grid lines because it must cover them where they
    // cross.
    painter.setPen(QPen(TOszillogrammPlot::TraceColor, 1));
    const size_t count = Samples.Count();
    for (int x = 0; x < Plot::Width; ++x) {
        // Column x joins sample count - 400 + x to the one before it. With 437 samples, x = 0
        // reads samples 36 and 37, so the index cannot run below zero. Row gives an optional,
        // which holds a value here because the bounds 0 and 10000 differ.
        const int64_t from = *Plot::Row(Samples[count - Plot::Width + x - 1].Value, 0, 10000);
        const int64_t to = *Plot::Row(Samples[count - Plot::Width + x].Value, 0, 10000);
        // Segment gives nothing when no part of the line is to be drawn, for instance when there
        // is no visible piece.
        if (const auto segment = Plot::Segment(x, from, to))
            painter.drawLine(segment->X0, segment->Y0, segment->X1, segment->Y1);
    }
    painter.end();
    EXPECT_TRUE(Rendered(Plot) == drawn);

    // At pixel ratio 2 the painter draws: the trace is there too.
    const QImage twice = Rendered(Plot, 2);
    int traced = 0;
    for (int y = 0; y < twice.height(); ++y)
        for (int x = 0; x < twice.width(); ++x)
            traced += twice.pixelColor(x, y) == TOszillogrammPlot::TraceColor;
    // The picture is 800 device pixels wide, so the trace must average more than one pixel per
    // device column.
    EXPECT_GT(traced, 2 * 400);
}

TEST(OszillogrammPlotRuns, FillTheVeryPixelsOfAOnePixelLine)
{
    // Every segment the plot can draw: within a column or over two, rows cut to -1..Height.
    const QColor background(0, 0, 0);
    // Two column spans times 103 rows for each end, -1 to 101, make 21218 segments. The rows -1
    // and 101 stand for lines that leave the plot at the top or bottom.
    for (int columns = 0; columns <= 1; ++columns)
        for (int y0 = -1; y0 <= Plot::Height; ++y0)
            for (int y1 = -1; y1 <= Plot::Height; ++y1) {
                const Plot::TSegment segment{2 - columns, y0, 2, y1};
                // Four columns leave 0 and 3 free beside the segment's columns 1 and 2, so a stray
                // pixel on either side shows up in the comparison.
                QImage line(4, Plot::Height, QImage::Format_RGB32);
                QImage runs = line;
                line.fill(background);
                runs.fill(background);
                QPainter linePainter(&line);
                linePainter.setPen(QPen(TOszillogrammPlot::TraceColor, 1));
                linePainter.drawLine(segment.X0, segment.Y0, segment.X1, segment.Y1);
                linePainter.end();
                QPainter runPainter(&runs);
                const Plot::TColumnRuns columnRuns = Plot::ColumnRuns(segment);
                for (int i = 0; i < columnRuns.Count; ++i) {
                    const Plot::TColumnRun& run = columnRuns.Runs[i];
                    // Top and Bottom are both part of the run, hence the + 1: a run from 5 to 5 is
                    // one pixel high.
                    runPainter.fillRect(run.X, run.Top, 1, run.Bottom - run.Top + 1, TOszillogrammPlot::TraceColor);
                }
                runPainter.end();
                // ASSERT stops at the first mismatch, as one wrong rule could otherwise report
                // thousands of segments.
                ASSERT_TRUE(line == runs) << columns << " columns, " << y0 << " to " << y1;
            }
}

// --- the bit indicator's lamps

class LampColumnTest : public ::testing::Test {
protected:
    // Declared before Column, which is built on these images, so that they exist first and are
    // destroyed last.
    TImageList Checker = MakeCheckerImages();
    TLampColumn Column{Checker};

    bool LampLit(int bit)
    {
        // Lamps are 17 pixels apart from 11 down, and 7 more reaches the middle: bit 2 is probed
        // at (22, 52).
        const QColor centre = Rendered(Column).pixelColor(15 + 7, 11 + 17 * bit + 7);
        EXPECT_GT(centre.red(), 80) << "no lamp at bit " << bit;
        // Red sorts the pixel into three: up to 80 is no lamp and fails the test, 81 to 180 is a
        // dark lamp, and above 180 a lit one.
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
    // Height is 17 per lamp plus 16, here 3 * 17 + 16 = 67.
    EXPECT_EQ(Column.height(), 67);
    // 5 is 101 in binary, so bits 0 and 2 are lit and bit 1 stays dark.
    EXPECT_TRUE(LampLit(0));
    EXPECT_FALSE(LampLit(1));
    EXPECT_TRUE(LampLit(2));
}

TEST_F(LampColumnTest, NegativeReadingLightsBit31Only)
{
    QStringList names;
    // 34 names make more lamps than a reading has bits, so lamps 32 and 33 have no bit behind
    // them.
    for (int i = 0; i < 34; ++i)
        names << QString::number(i);
    Column.SetNames(names);
    Column.SetReading(INT32_MIN);
    EXPECT_TRUE(LampLit(31));
    EXPECT_FALSE(LampLit(30));
    // Extending the sign of INT32_MIN to more bits would light this lamp.
    EXPECT_FALSE(LampLit(32));
    Column.SetReading(-1);
    EXPECT_TRUE(LampLit(0));
    // With every bit of the reading set, a shift count that wrapped from 33 to 1 would light this
    // lamp.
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
    // Only the top 200 rows are rendered, as a picture of the whole column would be 169999 pixels
    // high.
    QImage top(162, 200, QImage::Format_RGB32);
    Column.render(&top, QPoint(), QRegion(0, 0, 162, 200));
}

TEST_F(LampColumnTest, RepaintsOnlyTheLampsThatChange)
{
    Column.SetNames({"Pumpe", "Ventil", "Lüfter", "Heizung", "Alarm"});
    Column.SetReading(0b00101);
    TRepaintFollower follower(Column);
    const QRect lampColumn(0, 0, Lamps::NameLeft() - 1, Column.height());
    for (int32_t reading : {0b00110, 0b10110, 0b10111, 0b00001}) {
        // Taken before SetReading replaces the old reading. From 00101 to 00110 the result is
        // 00011, so only lamps 0 and 1 may be painted.
        const int32_t changed = Column.Reading() ^ reading;
        Column.SetReading(reading);
        Column.UpdateChangedLamps();
        const QRegion painted = follower.Settle();
        for (int bit = 0; bit < 5; ++bit) {
            const QPoint lampMiddle(Lamps::LampLeft() + Lamps::Size / 2, int(Lamps::LampTop(bit)) + Lamps::Size / 2);
            EXPECT_EQ(painted.contains(lampMiddle), (changed >> bit & 1) != 0) << reading << " bit " << bit;
        }
        EXPECT_TRUE(lampColumn.contains(painted.boundingRect())) << reading;   // no name repainted
    }
    // The reading has not changed since the last call, so no lamp may be asked to repaint.
    Column.UpdateChangedLamps();
    EXPECT_TRUE(follower.Settle().isEmpty());

    TLampColumn fresh(Checker);
    fresh.SetNames(Column.Names());
    fresh.SetReading(0b00001);
    ExpectSamePixels(follower, fresh);
}

// --- the seven-segment display

class SevenSegmentDisplayTest : public ::testing::Test {
protected:
    TSevenSegmentDisplay Display;
    // The fixed size gives the digits the shape that the positions computed in the test rely on.
    void SetUp() override { Display.resize(209, 57); }
};

TEST_F(SevenSegmentDisplayTest, RepaintsOnlyTheDigitsThatChange)
{
    Display.SetValue(1234);
    TRepaintFollower follower(Display);
    // The middle of each position on the default shape: digits 28 wide, even gaps.
    const double gap = (Display.width() - SevenSegment::NumDigits * 28) / double(SevenSegment::NumDigits + 1);
    const auto middle = [&](int i) { return QPoint(int(gap + i * (28 + gap) + 14), Display.height() / 2); };
    struct TStep {
        int32_t Value;
        int Fraction;
        std::set<int> Changed;   // positions from the left
    };
    // Sets follow from comparing the texts place by place. -1245 with one fraction digit reads
    // -1245.0, which moves every character one place left, so all six change. Going on to 999990
    // keeps the 0 in the last place, so position 5 is left out.
    const TStep steps[] = {{1235, 0, {5}}, {1245, 0, {4}}, {1245, 0, {}}, {-1245, 0, {1}},
                           {-1245, 1, {0, 1, 2, 3, 4, 5}}, {999990, 0, {0, 1, 2, 3, 4}}};
    for (const TStep& step : steps) {
        Display.SetValue(step.Value);
        Display.SetFractionDigits(step.Fraction);
        // Called once both value and fraction are set, so that the digits are compared in their
        // final state and not half way between two steps.
        Display.UpdateChangedDigits();
        const QRegion painted = follower.Settle();
        for (int i = 0; i < SevenSegment::NumDigits; ++i)
            EXPECT_EQ(painted.contains(middle(i)), step.Changed.count(i) == 1) << step.Value << " position " << i;
    }
    Display.SetScaledValue(-5);   // "-0.05" over the same shape
    Display.SetFractionDigits(2);
    Display.SetColorLED(QColor(255, 40, 0));
    // The new colour affects every digit, including those whose character stays the same, so the
    // whole display is repainted here.
    Display.update();
    follower.Settle();
    Display.SetScaledValue(-7);
    // From -0.05 to -0.07 just the last digit differs, and it must match the neighbours painted
    // earlier in the new colour.
    Display.UpdateChangedDigits();
    follower.Settle();

    TSevenSegmentDisplay fresh;
    // SetUp sizes only the fixture's display, and the comparison needs pictures of equal size.
    fresh.resize(Display.size());
    fresh.SetScaledValue(-7);
    fresh.SetFractionDigits(2);
    fresh.SetColorLED(QColor(255, 40, 0));
    ExpectSamePixels(follower, fresh);
}

} // namespace
