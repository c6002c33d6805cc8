#include "instruments/DataLog.h"
#include "instruments/GaugeScale.h"
#include "instruments/LampBits.h"
#include "instruments/PlotRows.h"
#include "instruments/SampleStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <string>
#include <sys/resource.h>

namespace {

// --- the gauge's scale

TEST(GaugeScale, SizeTypes)
{
    const struct {
        int SizeType;
        int Pixels, LineWidth, FontPoints;
    } cases[] = {{0, 150, 1, 8}, {1, 250, 2, 8}, {2, 400, 4, 14}, {3, 250, 2, 8}, {-1, 250, 2, 8}};
    for (const auto& c : cases) {
        const TGaugeSize size = GaugeSizeFor(c.SizeType);
        EXPECT_EQ(size.Pixels, c.Pixels) << c.SizeType;
        EXPECT_EQ(size.LineWidth, c.LineWidth) << c.SizeType;
        EXPECT_EQ(size.FontPoints, c.FontPoints) << c.SizeType;
    }
}

TEST(GaugeScale, RangeBoundsOutsideTheScaleAreIgnored)
{
    TGaugeScale scale;   // 0..100, bounds 30 and 70
    scale.SetIndMinimum(-1);
    scale.SetIndMaximum(101);
    EXPECT_EQ(scale.IndMinimum(), 30);
    EXPECT_EQ(scale.IndMaximum(), 70);
    scale.SetIndMinimum(0);
    scale.SetIndMaximum(100);
    EXPECT_EQ(scale.IndMinimum(), 0);
    EXPECT_EQ(scale.IndMaximum(), 100);
    // The check is against the scale of the moment: set the scale first.
    scale.ScaleMin = -50;
    scale.SetIndMinimum(-50);
    EXPECT_EQ(scale.IndMinimum(), -50);
    // The minimum bound may lie above the maximum, and the maximum below the minimum.
    scale.SetIndMinimum(90);
    scale.SetIndMaximum(-40);
    EXPECT_EQ(scale.IndMinimum(), 90);
    EXPECT_EQ(scale.IndMaximum(), -40);
}

// The default bands 30/70 of 0..100 on a signal's range, and bounds at other places.
TEST(GaugeScale, RangeBoundsKeepTheirPlaceOnANewScale)
{
    const struct {
        int32_t Bound, OldMin, OldMax, NewMin, NewMax, Moved;
    } cases[] = {
        {30, 0, 100, 0, 8000, 2400},
        {70, 0, 100, 0, 8000, 5600},
        {70, 0, 100, -40, 215, 139},          // -40 + 0.7 * 255 = 138.5, rounded away from zero
        {0, 0, 100, -40, 215, -40},
        {100, 0, 100, 0, 251, 251},
        {50, 0, 100, 100, 0, 50},             // a new scale running backwards keeps the share too
        {-10, 0, 100, 0, 1000, -100},         // outside the old scale stays outside by its share
        {30, 50, 50, 0, 8000, 30},            // the old scale has no range: no share to keep
        {100, 0, 100, INT32_MIN, INT32_MAX, INT32_MAX},
        {0, 0, 100, INT32_MIN, INT32_MAX, INT32_MIN},
        {INT32_MAX, 0, 1, 0, 100, INT32_MAX}, // held within 32 bits
        {INT32_MIN, 0, 1, 0, 100, INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoundOnNewScale(c.Bound, c.OldMin, c.OldMax, c.NewMin, c.NewMax), c.Moved)
            << c.Bound << " of " << c.OldMin << ".." << c.OldMax << " on " << c.NewMin << ".." << c.NewMax;
}

TEST(GaugeScale, NeedleHeldAtTheEndsOfTheArc)
{
    TGaugeScale scale;
    ASSERT_TRUE(scale.HasNeedle());
    EXPECT_DOUBLE_EQ(scale.ArcFraction(0), 0);
    EXPECT_DOUBLE_EQ(scale.ArcFraction(25), 0.25);
    EXPECT_DOUBLE_EQ(scale.ArcFraction(258), 1);
    EXPECT_DOUBLE_EQ(scale.ArcFraction(-5), 0);
    scale.ScaleMin = INT32_MIN;
    scale.ScaleMax = INT32_MAX;
    EXPECT_DOUBLE_EQ(scale.ArcFraction(INT32_MAX), 1);
    EXPECT_NEAR(scale.ArcFraction(0), 0.5, 1e-9);
    scale.ScaleMax = scale.ScaleMin;
    EXPECT_FALSE(scale.HasNeedle());
    // A maximum below the minimum, just below and as far below as it goes.
    scale.ScaleMin = 0;
    scale.ScaleMax = -1;
    EXPECT_FALSE(scale.HasNeedle());
    scale.ScaleMin = INT32_MAX;
    scale.ScaleMax = INT32_MIN;
    EXPECT_FALSE(scale.HasNeedle());
}

TEST(GaugeScale, MainTickLabelsInIntegerArithmetic)
{
    TGaugeScale scale;
    scale.ScaleMax = 1000;
    scale.NumberMainTicks = 3;
    EXPECT_EQ(scale.MainTickValue(0), 0);
    EXPECT_EQ(scale.MainTickValue(1), 333);
    EXPECT_EQ(scale.MainTickValue(2), 666);
    EXPECT_EQ(scale.MainTickValue(3), 1000);
    // A range wider than 32 bits is still labelled right.
    scale.ScaleMin = INT32_MIN;
    scale.ScaleMax = INT32_MAX;
    scale.NumberMainTicks = 2;
    EXPECT_EQ(scale.MainTickValue(1), -1);
    EXPECT_EQ(scale.MainTickValue(2), INT32_MAX);
    // Truncation towards zero, as integer division does.
    scale.ScaleMin = 0;
    scale.ScaleMax = -10;
    scale.NumberMainTicks = 3;
    EXPECT_EQ(scale.MainTickValue(1), -3);
}

TEST(GaugeScale, TickCountsThatCannotBeDrawn)
{
    const struct {
        int32_t Main, Sub;
        int DrawnMain, DrawnSub;
    } cases[] = {
        {10, 5, 10, 5}, {10, 1, 10, 0}, {10, 0, 10, 0}, {10, -3, 10, 0},
        {0, 5, 0, 0}, {-2, 5, 0, 0}, {100, 10, 100, 10}, {101, 5, 0, 0},
        {100, 11, 100, 0}, {1, 1000, 1, 1000}, {1, INT32_MAX, 1, 0}, {INT32_MAX, 2, 0, 0},
    };
    for (const auto& c : cases) {
        TGaugeScale scale;
        scale.NumberMainTicks = c.Main;
        scale.NumberSubTicks = c.Sub;
        EXPECT_EQ(scale.DrawnMainTicks(), c.DrawnMain) << c.Main << "/" << c.Sub;
        EXPECT_EQ(scale.DrawnSubTicks(), c.DrawnSub) << c.Main << "/" << c.Sub;
    }
}

TEST(GaugeScale, Bands)
{
    TGaugeScale scale;
    EXPECT_FALSE(scale.Band(TGaugeBand::Min));
    EXPECT_FALSE(scale.Band(TGaugeBand::Mid));
    EXPECT_FALSE(scale.Band(TGaugeBand::Max));
    scale.ShowIndicatorMin = scale.ShowIndicatorMid = scale.ShowIndicatorMax = true;
    const auto low = scale.Band(TGaugeBand::Min);
    const auto mid = scale.Band(TGaugeBand::Mid);
    const auto high = scale.Band(TGaugeBand::Max);
    ASSERT_TRUE(low && mid && high);
    EXPECT_DOUBLE_EQ(low->From, 0);
    EXPECT_DOUBLE_EQ(low->To, 0.3);
    EXPECT_DOUBLE_EQ(mid->From, 0.3);
    EXPECT_DOUBLE_EQ(mid->To, 0.7);
    EXPECT_DOUBLE_EQ(high->From, 0.7);
    EXPECT_DOUBLE_EQ(high->To, 1);

    // Equal bounds: no middle band; the outer two still meet there.
    scale.SetIndMinimum(50);
    scale.SetIndMaximum(50);
    EXPECT_FALSE(scale.Band(TGaugeBand::Mid));
    EXPECT_TRUE(scale.Band(TGaugeBand::Min));
    EXPECT_TRUE(scale.Band(TGaugeBand::Max));
    // Bounds crossed: no middle band either; the outer bands overlap as configured.
    scale.SetIndMinimum(80);
    scale.SetIndMaximum(20);
    EXPECT_FALSE(scale.Band(TGaugeBand::Mid));
    EXPECT_DOUBLE_EQ(scale.Band(TGaugeBand::Min)->To, 0.8);
    EXPECT_DOUBLE_EQ(scale.Band(TGaugeBand::Max)->From, 0.2);
    // A bound left outside by a later change of the scale is held at the arc's end.
    scale.ScaleMin = 90;
    EXPECT_FALSE(scale.Band(TGaugeBand::Min));
    EXPECT_DOUBLE_EQ(scale.Band(TGaugeBand::Max)->From, 0);
    // No range, no bands.
    scale.ScaleMax = 90;
    EXPECT_FALSE(scale.Band(TGaugeBand::Max));
}

// --- the oscillogram's samples

TEST(SampleStore, GrowsByChunksWithoutMovingSamples)
{
    TSampleStore store;
    EXPECT_EQ(store.Count(), 0u);
    ASSERT_TRUE(store.Append({-1, 7}));
    const TSample* first = &store[0];
    for (uint32_t i = 1; i < 5000; ++i)
        ASSERT_TRUE(store.Append({int32_t(i * 3), i}));
    EXPECT_EQ(store.Count(), 5000u);
    EXPECT_EQ(&store[0], first);
    EXPECT_EQ(store[0].Value, -1);
    EXPECT_EQ(store[0].Time, 7u);
    EXPECT_EQ(store[4999].Value, 14997);
    EXPECT_EQ(store[1024].Time, 1024u);
    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
    ASSERT_TRUE(store.Append({5, 6}));
    EXPECT_EQ(store[0].Value, 5);
}

// Fails every chunk after the first `chunks`.
// Samples of one scale read wrongly under another: a new scale empties the store, the
// same one keeps it.
TEST(SampleStore, ANewScaleEmptiesTheStore)
{
    TSampleStore store;
    EXPECT_EQ(store.Scale(), 1);
    store.Append({1, 0});
    store.SetDecimals(0);
    EXPECT_EQ(store.Count(), 1u);
    store.SetDecimals(2);
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.Scale(), 100);
    store.Append({1234, 0});
    store.SetDecimals(2);
    EXPECT_EQ(store.Count(), 1u);
    store.Clear();   // "Daten löschen" keeps the scale
    EXPECT_EQ(store.Decimals(), 2);
    EXPECT_EQ(DecimalScale(MaxSampleDecimals), 1'000'000);
}

class TShortOfMemorySamples : public TSampleStore {
public:
    explicit TShortOfMemorySamples(int chunks) : ChunksLeft(chunks) {}

protected:
    TChunk AllocateChunk() override
    {
        if (ChunksLeft-- <= 0)
            throw std::bad_alloc();
        return TSampleStore::AllocateChunk();
    }

private:
    int ChunksLeft;
};

TEST(SampleStore, NoMemoryForAChunkRefusesTheSampleAndKeepsTheRest)
{
    TShortOfMemorySamples store(1);
    for (uint32_t i = 0; i < TSampleStore::ChunkEntries; ++i)
        ASSERT_TRUE(store.Append({int32_t(i), i}));
    EXPECT_FALSE(store.Append({-5, 0}));
    EXPECT_EQ(store.Count(), TSampleStore::ChunkEntries);
    EXPECT_EQ(store[TSampleStore::ChunkEntries - 1].Value, int32_t(TSampleStore::ChunkEntries - 1));
}

// --- the plot's rows and grid

TEST(PlotRows, RowRule)
{
    const struct {
        int32_t Value, Min, Max;
        int64_t Row;
    } cases[] = {
        {0, 0, 10000, 100},          // the minimum on the bottom row
        {10000, 0, 10000, -1},       // the maximum just above the top row
        {2000, 0, 10000, 80},        // 20.2 rounds to 20
        {50, 0, 202, 75},            // 25.0
        {1, 0, 202, 100},            // 0.5 rounds to the even 0
        {3, 0, 202, 98},             // 1.5 rounds to the even 2
        {5, 0, 202, 98},             // 2.5 rounds to the even 2
        {-10000, 0, 10000, 201},     // below the scale: under the plot
        {0, 10000, 0, -1},           // max below min: upside down
        {10000, 10000, 0, 100},
        {INT32_MAX, INT32_MIN, INT32_MAX, -1},   // no 32-bit overflow in value - min
        {INT32_MIN, INT32_MIN, INT32_MAX, 100},
        {INT32_MAX, 0, 1, 100 - int64_t(INT32_MAX) * 101},
    };
    for (const auto& c : cases) {
        const auto row = Plot::Row(c.Value, c.Min, c.Max);
        ASSERT_TRUE(row) << c.Value;
        EXPECT_EQ(*row, c.Row) << c.Value << " on " << c.Min << ".." << c.Max;
    }
    EXPECT_FALSE(Plot::Row(5, 7, 7));
}

// A signal's samples count in 1/scale of the bounds' whole units.
TEST(PlotRows, ScaledSamplesOnWholeBounds)
{
    const struct {
        int32_t Value, Min, Max, Scale;
        int64_t Row;
    } cases[] = {
        {1234, 12, 13, 100, 66},    // 12.34: 34.34 rows up; rounded to 12 it would lie on row 100
        {-500, -1, 1, 1000, 75},    // -0.5: 25.25 rows up
        {1300, 12, 13, 100, -1},    // the maximum just above the top row
        {INT32_MIN, INT32_MIN, INT32_MAX, 1'000'000, 50},   // no 64-bit overflow in the scaled bounds
    };
    for (const auto& c : cases) {
        const auto row = Plot::Row(c.Value, c.Min, c.Max, c.Scale);
        ASSERT_TRUE(row) << c.Value;
        EXPECT_EQ(*row, c.Row) << c.Value << " on " << c.Min << ".." << c.Max << " at " << c.Scale;
    }
}

TEST(PlotRows, RoundHalfEven)
{
    const struct {
        double Value;
        int64_t Rounded;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {20.2, 20}, {20.7, 21}, {-20.7, -21}, {3, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(Plot::RoundHalfEven(c.Value), c.Rounded) << c.Value;
}

TEST(PlotRows, GridColumnsMoveOneColumnPerSample)
{
    for (int x = 0; x < Plot::GridWidth; ++x)
        EXPECT_EQ(Plot::IsGridColumn(x), x % 10 == 9) << x;
    EXPECT_EQ(Plot::GridOffset(0), 0);
    EXPECT_EQ(Plot::GridOffset(7), 7);
    EXPECT_EQ(Plot::GridOffset(10), 0);
    EXPECT_EQ(Plot::GridOffset(401), 1);
}

TEST(PlotRows, SegmentsCutToThePlot)
{
    // Inside: the exact end points.
    auto segment = Plot::Segment(399, 20, 80);
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->X0, 398);
    EXPECT_EQ(segment->Y0, 20);
    EXPECT_EQ(segment->X1, 399);
    EXPECT_EQ(segment->Y1, 80);
    // Far above the plot to its bottom: only the part from row -1 on is kept.
    segment = Plot::Segment(10, -1'000'000'000'000, 100);
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->Y0, -1);
    EXPECT_EQ(segment->X0, 10);
    EXPECT_EQ(segment->X1, 10);
    EXPECT_EQ(segment->Y1, 100);
    // Both ends beyond, on opposite sides: crosses the whole plot.
    segment = Plot::Segment(5, -1010, 1111);
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->Y0, -1);
    EXPECT_EQ(segment->Y1, 101);
    EXPECT_EQ(segment->X0, 4);   // 4.48
    EXPECT_EQ(segment->X1, 5);   // 4.52
    // Wholly outside.
    EXPECT_FALSE(Plot::Segment(5, -20, -2));
    EXPECT_FALSE(Plot::Segment(5, 300, 300));
    EXPECT_TRUE(Plot::Segment(5, 101, 101));
}

// --- the data log

std::string LogText(const TSampleStore& store)
{
    std::string text;
    EXPECT_TRUE(DataLog::Write(store, [&](const char* data, size_t size) {
        text.append(data, size);
        return true;
    }));
    return text;
}

TEST(DataLog, HeaderAndUnsignedLines)
{
    TSampleStore store;
    EXPECT_EQ(LogText(store), "Zeitstempel;Datenwert\r\n");
    store.Append({258, 10});
    store.Append({-1, 4294967295u});
    store.Append({INT32_MIN, 0});
    EXPECT_EQ(LogText(store), "Zeitstempel;Datenwert\r\n"
                              "10;258\r\n"
                              "4294967295;4294967295\r\n"
                              "0;2147483648\r\n");
}

// A signal's values with exactly their decimals and a point, signed.
TEST(DataLog, SignalLinesWithTheirDecimals)
{
    const struct {
        int32_t Value;
        int Decimals;
        const char* Line;
    } cases[] = {
        {1234, 2, "7;12.34\r\n"},
        {-1234, 2, "7;-12.34\r\n"},
        {5, 2, "7;0.05\r\n"},
        {-5, 3, "7;-0.005\r\n"},
        {0, 1, "7;0.0\r\n"},
        {1'000'000, 6, "7;1.000000\r\n"},
        {INT32_MAX, 6, "7;2147.483647\r\n"},
        {INT32_MIN, 6, "7;-2147.483648\r\n"},
        {INT32_MIN, 1, "7;-214748364.8\r\n"},
        {-1, 0, "7;4294967295\r\n"},   // a term's value as before
    };
    for (const auto& c : cases) {
        char line[DataLog::MaxLineLength];
        const size_t length = DataLog::FormatLine({c.Value, 7}, c.Decimals, line);
        EXPECT_EQ(std::string(line, length), c.Line) << c.Value << " with " << c.Decimals;
    }
    // The longest line of all fits.
    char line[DataLog::MaxLineLength];
    EXPECT_EQ(DataLog::FormatLine({INT32_MIN, UINT32_MAX}, 1, line), DataLog::MaxLineLength);

    TSampleStore store;
    store.SetDecimals(2);
    store.Append({1234, 1000});
    store.Append({-7, 1010});
    EXPECT_EQ(LogText(store), "Zeitstempel;Datenwert\r\n"
                              "1000;12.34\r\n"
                              "1010;-0.07\r\n");
}

TEST(DataLog, LongRecordingInBlocksAndAFailedWrite)
{
    TSampleStore store;
    for (uint32_t i = 0; i < 100'000; ++i)
        store.Append({int32_t(i) - 50'000, i});
    std::string text;
    int blocks = 0;
    ASSERT_TRUE(DataLog::Write(store, [&](const char* data, size_t size) {
        ++blocks;
        EXPECT_LE(size, 65536u);
        text.append(data, size);
        return true;
    }));
    EXPECT_GT(blocks, 1);
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    EXPECT_EQ(lines, 100'001u);
    EXPECT_NE(text.find("\r\n99999;49999\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n0;4294917296\r\n"), std::string::npos);

    int writes = 0;
    EXPECT_FALSE(DataLog::Write(store, [&](const char*, size_t) { return ++writes < 2; }));
    EXPECT_EQ(writes, 2);
}

TEST(DataLog, SavedWholeOrNotAtAll)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath("daten.csv");
    TSampleStore store;
    for (uint32_t i = 0; i < 401; ++i)
        store.Append({int32_t(i) - 1, i * 10});
    QString error;
    ASSERT_TRUE(DataLog::Save(fileName, store, &error));
    QFile saved(fileName);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray content = saved.readAll();
    saved.close();
    EXPECT_EQ(content.count("\r\n"), 402);
    EXPECT_TRUE(content.startsWith("Zeitstempel;Datenwert\r\n0;4294967295\r\n10;0\r\n"));
    EXPECT_TRUE(content.endsWith("\r\n4000;399\r\n"));

    // A disk that fills up: writes beyond 4 KiB fail, and the old log stays as it was.
    for (uint32_t i = 0; i < 5000; ++i)
        store.Append({int32_t(i), i});
    rlimit limits{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limits), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = limits;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = DataLog::Save(fileName, store, &error);
    setrlimit(RLIMIT_FSIZE, &limits);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), content);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"daten.csv"}));

    error.clear();
    EXPECT_FALSE(DataLog::Save(folder.filePath("daten.csv/x.csv"), store, &error));
    EXPECT_FALSE(error.isEmpty());
}

// --- the bit indicator's lamps

TEST(LampBits, LitAndHeights)
{
    const struct {
        int32_t Reading;
        int64_t Bit;
        bool Lit;
    } cases[] = {{5, 0, true}, {5, 1, false}, {5, 2, true}, {-1, 31, true}, {INT32_MIN, 31, true},
                 {INT32_MIN, 30, false}, {-1, 32, false}, {-1, 1000, false}, {0x7FFFFFFF, 31, false}, {1, -1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(Lamps::Lit(c.Reading, c.Bit), c.Lit) << c.Reading << " bit " << c.Bit;
    EXPECT_EQ(Lamps::ClientHeight(1), 33);
    EXPECT_EQ(Lamps::ClientHeight(3), 67);
    EXPECT_EQ(Lamps::ClientHeight(10), 186);
    EXPECT_EQ(Lamps::LampLeft(), 15);
    EXPECT_EQ(Lamps::LampTop(0), 11);
    EXPECT_EQ(Lamps::LampTop(2), 45);
    EXPECT_EQ(Lamps::NameLeft(), 32);
    EXPECT_EQ(Lamps::NameTop(1), 27);
}

} // namespace
