/*
 * Tests the calculations behind the graph window without opening one: sample storage, reduction to
 * pixel columns, axis ticks, the coding of values as 32-bit keys, and the model that joins them.
 * Received messages go into the model, which decodes them into series of time and key; drawing and
 * export read from there. Storage and reduction are compared with slow, plain versions on random
 * data. The random generators have fixed seeds, so a failure comes back in the next run. Times are
 * in microseconds throughout.
 */
#include "databases/SignalDecode.h"
#include "instruments/graphs/AxisTicks.h"
#include "instruments/graphs/GraphDecimation.h"
#include "instruments/graphs/GraphModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

// A random series: bursts and gaps of every size, one gap longer than a chunk's time span,
// values from a walk with single-sample spikes.
void FillRandom(TGraphSamples& samples, std::mt19937& random, int count)
{
    int64_t time = 1'000'000;
    int32_t value = 0;
    for (int i = 0; i < count; ++i) {
        const int gap = random() % 100;
        // Of 100 draws, 60 give steps below 100 µs, 38 steps below 20 ms, one repeats the time and
        // one jumps by 5000 s. That jump is more than 32 bits of microseconds can hold (about 4295
        // s).
        time += gap < 60 ? random() % 100 : gap < 98 ? random() % 20'000 : gap < 99 ? 0 : 5'000'000'000LL;
        value += int32_t(random() % 21) - 10;
        const bool spike = random() % 500 == 0;
        // The spike is added to the stored value alone and not to the walk, so the next sample is
        // back on the old course.
        ASSERT_TRUE(samples.Append(time, spike ? value + 100'000 * (random() % 2 ? 1 : -1) : value));
    }
}

// Copies the samples out one by one. Index 0 is the oldest sample still kept, also after a chunk
// was dropped.
std::vector<TGraphSample> AllOf(const TGraphSamples& samples)
{
    std::vector<TGraphSample> all;
    for (int64_t i = 0; i < samples.Count(); ++i)
        all.push_back(samples.At(i));
    return all;
}

// Every sample looked at one by one.
TDecimation BruteForce(const std::vector<TGraphSample>& all, const TColumnGrid& grid)
{
    TDecimation out;
    out.Columns.resize(size_t(grid.Columns));
    for (const TGraphSample& sample : all) {
        // Samples come in time order, so the last one to land here is the nearest before the view.
        if (sample.TimeUs < grid.Begin(0)) {
            out.Before = sample;
            continue;
        }
        // The view ends where the column after the last would begin, and that moment is already
        // outside. Just the first sample from there on is kept as After.
        if (sample.TimeUs >= grid.Begin(grid.Columns)) {
            if (!out.After)
                out.After = sample;
            continue;
        }
        int c = 0;
        // Columns include their start and exclude their end: a sample exactly at Begin(c + 1)
        // belongs to column c + 1.
        while (sample.TimeUs >= grid.Begin(c + 1))
            ++c;
        TGraphColumn& column = out.Columns[size_t(c)];
        // The first sample of a column sets all four values; without that, Min and Max would be
        // compared with the initial values of an empty column.
        if (!column.Filled)
            column = {true, sample.Key, sample.Key, sample.Key, sample.Key};
        column.Min = std::min(column.Min, sample.Key);
        column.Max = std::max(column.Max, sample.Key);
        column.Last = sample.Key;
    }
    return out;
}

// Stops at the first difference and reports where it was. An ASSERT leaves this function but not
// its caller, so the remaining rounds still run.
void ExpectSame(const TDecimation& got, const TDecimation& want, const std::string& where)
{
    ASSERT_EQ(got.Columns.size(), want.Columns.size()) << where;
    for (size_t c = 0; c < got.Columns.size(); ++c) {
        const TGraphColumn& g = got.Columns[c];
        const TGraphColumn& w = want.Columns[c];
        ASSERT_EQ(g.Filled, w.Filled) << where << " column " << c;
        // The keys of an empty column have no meaning and are not compared.
        if (w.Filled) {
            ASSERT_TRUE(g.First == w.First && g.Min == w.Min && g.Max == w.Max && g.Last == w.Last) << where << " column " << c;
        }
    }
    ASSERT_EQ(got.Before.has_value(), want.Before.has_value()) << where;
    if (want.Before) {
        ASSERT_EQ(got.Before->TimeUs, want.Before->TimeUs) << where;
    }
    ASSERT_EQ(got.After.has_value(), want.After.has_value()) << where;
    if (want.After) {
        ASSERT_EQ(got.After->TimeUs, want.After->TimeUs) << where;
    }
}

TEST(GraphDecimation, EqualsBruteForceAtEveryZoom)
{
    std::mt19937 random(7);
    TGraphSamples samples;
    FillRandom(samples, random, 30'000);
    samples.DropOldestChunk();   // indices now start after a dropped chunk
    const std::vector<TGraphSample> all = AllOf(samples);
    const int64_t first = all.front().TimeUs;
    const int64_t span = all.back().TimeUs - first;
    // Reused for all rounds on purpose: Decimate has to clear the columns and neighbours of the
    // round before.
    TDecimation got;
    for (int round = 0; round < 200; ++round) {
        // From a few microseconds per column to wider than everything, starting anywhere.
        const double zoom = std::pow(10.0, double(random() % 1200) / 100.0 - 1.0);
        // Adding 1 keeps the grid at one column or more, up to 400.
        const TColumnGrid grid{first - span / 10 + int64_t(random() % uint64_t(span + span / 5)), zoom, int(random() % 400) + 1};
        Decimate(samples, grid, got);
        ExpectSame(got, BruteForce(all, grid), "round " + std::to_string(round));
    }
}

// A single sample must not get lost, however many samples share its column, since the minimum of
// the column still has to show it.
TEST(GraphDecimation, ASingleSpikeStaysAtEveryZoom)
{
    // Takes in the very first and the very last sample, and two neighbours on either side of index
    // 4096.
    for (const int64_t spikeAt : {0, 1, 4095, 4096, 12'345, 39'999}) {
        TGraphSamples samples;
        for (int64_t i = 0; i < 40'000; ++i)
            samples.Append(i * 1000, i == spikeAt ? -5000 : 7);
        // The samples are 1000 µs apart, so 999, 1000 and 1001 test columns slightly narrower,
        // equal and slightly wider than that distance.
        for (const double usPerColumn : {1.0, 999.0, 1000.0, 1001.0, 20'833.0, 1e6, 1e9}) {
            TDecimation out;
            Decimate(samples, {-1000, usPerColumn, 1920}, out);
            const bool seen = std::any_of(out.Columns.begin(), out.Columns.end(),
                                          [](const TGraphColumn& c) { return c.Filled && c.Min == -5000; });
            // At 1 µs per column the view runs from -1000 to 920 µs and holds just the sample at
            // 0. Spikes further right must then not be seen, so the test also fails if one appears
            // where it shouldn't.
            const bool inView = spikeAt * 1000 < TColumnGrid{-1000, usPerColumn, 1920}.Begin(1920);
            EXPECT_EQ(seen, inView) << spikeAt << " at " << usPerColumn;
        }
    }
}

TEST(GraphSamples, RangeAndSearchEqualBruteForce)
{
    std::mt19937 random(11);
    TGraphSamples samples;
    FillRandom(samples, random, 20'000);
    // The second pass repeats the comparison after the oldest chunk is gone, when the indexes
    // start anew at a later sample.
    for (int drop = 0; drop < 2; ++drop) {
        const std::vector<TGraphSample> all = AllOf(samples);
        for (int round = 0; round < 300; ++round) {
            const int64_t a = random() % all.size();
            // Gives a range from a up to but not including b that holds one sample or more; b can
            // reach the end of the series.
            const int64_t b = a + 1 + random() % (all.size() - a);
            const auto [lo, hi] = std::minmax_element(all.begin() + a, all.begin() + b,
                                                      [](const auto& x, const auto& y) { return x.Key < y.Key; });
            const TKeyRange range = samples.Range(a, b);
            ASSERT_EQ(range.Min, lo->Key) << a << ".." << b;
            ASSERT_EQ(range.Max, hi->Key) << a << ".." << b;
            // Asks just before, at and just after a sample's time.
            const int64_t time = all[size_t(a)].TimeUs + int64_t(random() % 3) - 1;
            // Among samples of equal time the first one counts. Past the last sample the result is
            // the number of samples.
            const auto after = std::lower_bound(all.begin(), all.end(), time, [](const auto& s, int64_t t) { return s.TimeUs < t; });
            ASSERT_EQ(samples.FirstAtOrAfter(time), after - all.begin()) << time;
        }
        samples.DropOldestChunk();
    }
}

TEST(GraphSamples, KeepsTimesInOrderAndAtMostTwelveBytesASample)
{
    TGraphSamples samples;
    // A time that runs backwards is stored as the latest time so far: 4'000 after 5'000 becomes
    // 5'000. Searching by time depends on this order. The last case does the same after a jump too
    // large for 32 bits.
    const struct {
        int64_t Time;
        int64_t Stored;
    } cases[] = {{5'000, 5'000}, {4'000, 5'000}, {6'000, 6'000}, {6'000 + 5'000'000'000LL, 6'000 + 5'000'000'000LL}, {7'000, 6'000 + 5'000'000'000LL}};
    for (const auto& c : cases)
        samples.Append(c.Time, 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(samples.At(int64_t(i)).TimeUs, cases[i].Stored) << i;

    TGraphSamples many;
    for (int64_t i = 0; i < 1'000'000; ++i)
        many.Append(i * 100, int32_t(i));
    // An int64_t beside an int32_t would usually take 16 bytes with padding, so the limit of 12
    // rules out plain storage of TGraphSample.
    EXPECT_LE(double(many.Bytes()) / double(many.Count()), 12.0);
}

// The cursor takes the reading at or before its time.
TEST(GraphModel, CursorFindsTheSampleAtOrBefore)
{
    // The series reads a data byte through a term and needs no signal from a database.
    TSignalDatabase none;
    TGraphModel model;
    TGraphSeries& series = model.Add(TGraphSource::OfTerm(0x100, QStringLiteral("d0")), 0, none);
    std::vector<const TGraphSeries*> failures;
    // Two samples share the time 2000; the cursor must find the later one, with value 3.
    for (const auto& [time, value] : {std::pair{1000, 1}, {2000, 2}, {2000, 3}, {5000, 4}}) {
        TCanMessage message;
        message.Id = 0x100;
        message.Dlc = 1;
        message.Data[0] = uint8_t(value);
        message.TimeUs = time;
        model.Receive(message, failures);
    }
    // The stored values start at 1, so 0 is free to mean that no sample lies at or before the
    // time.
    const struct {
        int64_t Time;
        int Value;   // 0: none
    } cases[] = {{999, 0}, {1000, 1}, {1999, 1}, {2000, 3}, {4999, 3}, {5000, 4}, {1'000'000, 4}};
    for (const auto& c : cases) {
        const auto sample = TGraphModel::SampleAt(series, c.Time);
        EXPECT_EQ(sample ? sample->Key : 0, c.Value) << c.Time;
    }
}

TEST(AxisTicks, RoundGermanNumbers)
{
    // Ticks lie on round multiples inside the range: 11.3 to 14.1 with six ticks allowed gives
    // steps of 0.5 from 11,5 to 14,0. A range without width gives no ticks.
    const struct {
        double Lo, Hi;
        int MaxTicks;
        const char* Texts;
    } cases[] = {
        {0, 100, 10, "0 10 20 30 40 50 60 70 80 90 100"},
        {11.3, 14.1, 6, "11,5 12,0 12,5 13,0 13,5 14,0"},
        {-1.2, 1.2, 3, "-1 0 1"},
        {0.0013, 0.0061, 4, "0,002 0,004 0,006"},
        {-0.35, 0.05, 4, "-0,3 -0,2 -0,1 0,0"},
        {995, 1020, 2, "1000 1020"},
        {3600, 7200, 4, "4000 5000 6000 7000"},
        {5, 5, 4, ""},
    };
    for (const auto& c : cases) {
        const TAxisTicks ticks = AxisTicks(c.Lo, c.Hi, c.MaxTicks);
        QStringList texts;
        // All ticks of an axis share one number of decimals, hence "12,0" beside "11,5".
        for (double value : ticks.Values)
            texts << GermanNumber(value, ticks.Decimals);
        EXPECT_EQ(texts.join(QLatin1Char(' ')).toStdString(), c.Texts) << c.Lo << ".." << c.Hi;
        // One more than asked for is accepted: 0 to 100 in steps of 10 has ten intervals but
        // eleven ticks.
        EXPECT_LE(int(ticks.Values.size()), c.MaxTicks + 1);
    }
}

// Describes a signal by the properties that matter for the coding; the remaining fields keep their
// defaults.
TDbcSignal Signal(int length, bool isSigned, double factor, double offset, TDbcValueType type = TDbcValueType::Integer)
{
    TDbcSignal signal;
    signal.Name = QStringLiteral("S");
    signal.Length = length;
    signal.IsSigned = isSigned;
    signal.Factor = factor;
    signal.Offset = offset;
    signal.ValueType = type;
    return signal;
}

// The key of raw bits gives back the physical value the signal table writes, and keys sort
// as the values do (reversed for a negative factor).
TEST(SampleCoding, KeysGiveTheSignalTableValuesInOrder)
{
    // The order follows the raw value, not the bit pattern: with 12 signed bits, 0x800 is -2048
    // and 0xFFF is -1, so both come before 0. Scaled by 0.1 and shifted by -40, 0x800 stands for
    // -244.8. For the factor -0.5 the keys still rise while the values fall from 100 to 99.5 and
    // on.
    const struct {
        TDbcSignal Signal;
        std::vector<quint64> Bits;   // raw bits in rising order of the raw value
    } cases[] = {
        {Signal(12, true, 0.1, -40), {0x800, 0xFFF, 0, 1, 0x7FF}},
        {Signal(32, false, 0.001, 0), {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}},
        {Signal(32, true, 1, 0), {0x80000000, 0xFFFFFFFF, 0, 0x7FFFFFFF}},
        {Signal(16, false, -0.5, 100), {0, 1, 0xFFFF}},
        {Signal(32, false, 1, 0, TDbcValueType::Float), {0xC2F60000 /* -123 */, 0x80000000 /* -0 */, 0, 0x3F800000, 0x7F7FFFFF}},
    };
    for (const auto& c : cases) {
        const TSampleCoding coding(c.Signal);
        ASSERT_TRUE(coding.RawBits());
        std::optional<int32_t> previous;
        for (quint64 bits : c.Bits) {
            // The raw bits are passed as an unsigned number, even for signed and float signals.
            // The key is signed, so for 32 unsigned bits 0x80000000 must still come out above
            // 0x7FFFFFFF.
            const int32_t key = coding.Key(double(uint32_t(bits)));
            // Compared without tolerance, so that the graph and the signal table can't show
            // different numbers.
            EXPECT_EQ(coding.Value(key), SignalPhysicalValue(c.Signal, bits)) << c.Signal.Length << " " << bits;
            if (previous) {
                // Strictly less: even the float values -0 and 0 get different keys.
                EXPECT_LT(*previous, key) << bits;
            }
            previous = key;
        }
    }
    // 40 raw bits don't fit into a 32-bit key, so here the key is made from the value itself. The
    // order must hold for negative values too.
    const TSampleCoding wide(Signal(40, false, 1, 0));
    EXPECT_FALSE(wide.RawBits());
    EXPECT_LT(wide.Key(-2.5), wide.Key(-1.0));
    EXPECT_EQ(wide.Value(wide.Key(1e9)), 1e9);
}

// A little database for the model: one message with a speed and a gear.
class GraphModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        QStringList notes;
        ASSERT_TRUE(Database.AddFile(QStringLiteral(TELVARIN_EXAMPLE_DBC), error, notes)) << error.toStdString();
    }

    // Hands the model one message of eight bytes with the first two chosen. Failed series are
    // collected, as Receive requires, but not looked at.
    void Send(TGraphModel& model, uint32_t id, int64_t timeUs, uint8_t byte0, uint8_t byte1)
    {
        TCanMessage message;
        message.Id = id;
        message.Dlc = 8;
        message.Data[0] = byte0;
        message.Data[1] = byte1;
        message.TimeUs = timeUs;
        std::vector<const TGraphSeries*> failures;
        model.Receive(message, failures);
    }

    // Joins the blocks that the writer delivers into one text.
    static QByteArray Table(const TGraphModel& model)
    {
        QByteArray text;
        model.WriteVisibleTable([&text](const std::string& block) {
            text.append(block.data(), qsizetype(block.size()));
            return true;
        });
        return text;
    }

    TSignalDatabase Database;
};

// The limit counts the samples of all series together, and whole chunks are dropped to stay below
// it, whichever series holds the oldest.
TEST_F(GraphModelTest, DropsTheOldestFirstOnceTheLimitIsPassed)
{
    TGraphModel model;
    model.SampleLimit = 3 * TGraphSamples::ChunkLength;
    TGraphSeries& engine = model.Add(TGraphSource::OfSignal(QStringLiteral("Motor"), QStringLiteral("Drehzahl")), 0, Database);
    TGraphSeries& term = model.Add(TGraphSource::OfTerm(0x1A0, QStringLiteral("d1")), 1, Database);
    for (int64_t i = 0; i < 5 * TGraphSamples::ChunkLength; ++i) {
        Send(model, 0x100, i * 10, 0, 1);
        // The second series gets one sample for every four of the first, 5 µs later, so the
        // messages still arrive in time order.
        if (i % 4 == 0)
            Send(model, 0x1A0, i * 10 + 5, 0, 2);
    }
    EXPECT_LE(model.SampleCount(), model.SampleLimit);
    // Dropping goes chunk by chunk, so the count may fall short of the limit, but by less than one
    // chunk.
    EXPECT_GT(model.SampleCount(), model.SampleLimit - TGraphSamples::ChunkLength);
    EXPECT_EQ(model.SampleCount(), engine.Samples().Count() + term.Samples().Count());
    // Five chunks plus a quarter of that were sent, 6.25 chunks in all. Each of those samples must
    // be either kept or counted as dropped.
    EXPECT_EQ(model.DroppedSamples + model.SampleCount(), 5 * TGraphSamples::ChunkLength * 5 / 4);
    // What is left is the newest: both series reach back about as far.
    EXPECT_LT(std::abs(engine.Samples().At(0).TimeUs - term.Samples().At(0).TimeUs), 4 * 10 * TGraphSamples::ChunkLength);
}

TEST_F(GraphModelTest, TableOfTheViewInTimeOrderWithoutHiddenSeries)
{
    TGraphModel model;
    model.Add(TGraphSource::OfSignal(QStringLiteral("Fahrzeug"), QStringLiteral("Geschwindigkeit")), 0, Database);
    model.Add(TGraphSource::OfSignal(QStringLiteral("Motor"), QStringLiteral("Drehzahl")), 0, Database);
    // This series receives the same message as "Drehzahl", but hidden it must not add a row to the
    // table.
    model.Add(TGraphSource::OfTerm(0x100, QStringLiteral("d1")), 1, Database).Hidden = true;
    // The first byte is the high one: 0x1234 is 4660, shown as 46.6 with a factor of 0.01.
    Send(model, 0x1A0, 1'000'000, 0x12, 0x34);      // 46.6 km/h
    Send(model, 0x100, 1'500'250, 0x0B, 0xB8);      // 3000 1/min
    Send(model, 0x1A0, 2'000'000, 0x00, 0x05);
    Send(model, 0x1A0, 9'000'000, 0x00, 0x06);      // after the view
    // Start and length of the view. Both ends belong to it, as the rows at 1.0 and 2.0 s show.
    model.ShowTime(1'000'000, 1'000'000);
    EXPECT_EQ(Table(model).toStdString(), "Zeit;Signal;Wert;Einheit\r\n"
                                          "1.000000;Geschwindigkeit;46.6;km/h\r\n"
                                          "1.500250;Drehzahl;3000;1/min\r\n"
                                          "2.000000;Geschwindigkeit;0.05;km/h\r\n");
}

TEST_F(GraphModelTest, LayoutComesBackAndAMissingSignalKeepsItsPlace)
{
    TGraphModel model;
    model.Add(TGraphSource::OfSignal(QStringLiteral("Motor"), QStringLiteral("Drehzahl")), 0, Database);
    // The term holds spaces and a semicolon, which the saved text has to carry without being split
    // at them.
    model.Add(TGraphSource::OfTerm(0x123, QStringLiteral("(d0 << 8) + d1; x")), 1, Database).Hidden = true;
    // The database has no such signal. The series must still be saved and restored, so that it
    // keeps its plot and colour.
    model.Add(TGraphSource::OfSignal(QStringLiteral("Weg"), QStringLiteral("Fort")), 2, Database).Colour = 7;
    model.Axes[1] = {true, -2.5, 1e6};
    model.ZoomTime(0.5, 0);
    QStringList saved;
    model.SaveLayout(saved);

    TGraphModel restored;
    restored.LoadLayout(saved, Database);
    QStringList again;
    restored.SaveLayout(again);
    // Saving the restored model again compares everything the layout writes, without naming each
    // field.
    EXPECT_EQ(again, saved);
    ASSERT_EQ(restored.Series.size(), 3u);
    EXPECT_FALSE(restored.Series[0]->Missing());
    EXPECT_TRUE(restored.Series[2]->Missing());
    EXPECT_EQ(restored.Series[1]->Source().Term, QStringLiteral("(d0 << 8) + d1; x"));
}

TEST_F(GraphModelTest, MovingAndRemovingLeaveNoEmptyPlot)
{
    TGraphModel model;
    TGraphSeries& a = model.Add(TGraphSource::OfSignal(QStringLiteral("Motor"), QStringLiteral("Drehzahl")), 0, Database);
    TGraphSeries& b = model.Add(TGraphSource::OfSignal(QStringLiteral("Motor"), QStringLiteral("Last")), 1, Database);
    TGraphSeries& c = model.Add(TGraphSource::OfSignal(QStringLiteral("Fahrzeug"), QStringLiteral("Gang")), 2, Database);
    // A set drops equal values, so three entries mean three different colours.
    EXPECT_EQ(std::set({a.Colour, b.Colour, c.Colour}).size(), 3u);
    // b leaves plot 1 empty, so that plot goes away and c moves up from 2 to 1.
    model.Move(b, 0);
    EXPECT_EQ(model.PlotCount(), 2);
    EXPECT_EQ(c.Plot, 1);
    // The index one past the last plot opens a new one. b stays behind in plot 0, so nothing
    // closes up and there are three plots.
    model.Move(a, model.PlotCount());
    EXPECT_EQ(model.PlotCount(), 3);
    // Plot 1 is now empty and goes away, which moves a from 2 to 1.
    model.Remove(c);
    EXPECT_EQ(model.PlotCount(), 2);
    EXPECT_EQ(a.Plot, 1);
}

} // namespace
