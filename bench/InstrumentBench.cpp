// Cost of the instruments: painting each display once, and memory per recorded sample.
#include "app/ImageList.h"
#include "instruments/GaugeDial.h"
#include "instruments/LampColumn.h"
#include "instruments/OszillogrammPlot.h"
#include "instruments/SampleStore.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>
#include <malloc.h>

namespace {

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// One paint of a dial whose needle moved: the face comes from its picture.
void BM_DialPaint(benchmark::State& state)
{
    TGaugeDial dial;
    dial.SetGaugeSize(GaugeSizeFor(int(state.range(0))));
    TGaugeScale scale;
    scale.ShowIndicatorMin = scale.ShowIndicatorMid = scale.ShowIndicatorMax = true;
    dial.SetScale(scale);
    QImage screen(dial.size(), QImage::Format_ARGB32_Premultiplied);
    dial.render(&screen);
    float position = 0;
    for (auto _ : state) {
        dial.SetPosition(position = position > 100 ? 0 : position + 1.5f);
        dial.render(&screen);
        benchmark::DoNotOptimize(screen.bits());
    }
}
BENCHMARK(BM_DialPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One paint of a full plot of 400 samples after a new sample.
void BM_PlotPaint(benchmark::State& state)
{
    TSampleStore samples;
    TOszillogrammPlot plot(samples);
    QImage screen(plot.size(), QImage::Format_ARGB32_Premultiplied);
    uint32_t time = 0;
    for (; time < 1000; ++time)
        samples.Append({int32_t(5000 + 4000 * std::sin(time / 30.0)), time});
    for (auto _ : state) {
        samples.Append({int32_t(5000 + 4000 * std::sin(time / 30.0)), time});
        ++time;
        plot.render(&screen);
        benchmark::DoNotOptimize(screen.bits());
    }
}
BENCHMARK(BM_PlotPaint)->Unit(benchmark::kMicrosecond);

// One paint of a column of 16 lamps after a new reading.
void BM_LampPaint(benchmark::State& state)
{
    const TImageList checker = MakeCheckerImages();
    TLampColumn column(checker);
    QStringList names;
    for (int i = 0; i < 16; ++i)
        names << QStringLiteral("Bit %1").arg(i);
    column.SetNames(names);
    QImage screen(column.size(), QImage::Format_ARGB32_Premultiplied);
    int32_t reading = 0;
    for (auto _ : state) {
        column.SetReading(reading += 0x1235);
        column.render(&screen);
        benchmark::DoNotOptimize(screen.bits());
    }
}
BENCHMARK(BM_LampPaint)->Unit(benchmark::kMicrosecond);

// Heap taken per recorded sample at ten million samples.
void BM_BytesPerSample(benchmark::State& state)
{
    constexpr size_t Samples = 10'000'000;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        TSampleStore store;
        for (size_t i = 0; i < Samples; ++i)
            store.Append({int32_t(i), uint32_t(i)});
        state.counters["B/sample"] = double(HeapInUse() - before) / Samples;
    }
}
BENCHMARK(BM_BytesPerSample)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
