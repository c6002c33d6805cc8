// Cost of the signal graphs: filling the store, decimating 10 M samples into 1920 pixel
// columns, painting a plot of 10 M samples 1920 x 400 pixels, a zoom step over 100 M
// samples, and the bytes a sample costs.
#include "instruments/graphs/GraphDecimation.h"
#include "instruments/graphs/GraphView.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

// A signal sampled every 100 µs: a slow wave with noise, as a speed or a temperature.
std::unique_ptr<TGraphSamples> MakeSamples(int64_t count)
{
    auto samples = std::make_unique<TGraphSamples>();
    uint32_t noise = 1;
    for (int64_t i = 0; i < count; ++i) {
        noise = noise * 1664525u + 1013904223u;
        samples->Append(i * 100, int32_t(10'000 * std::sin(double(i) * 1e-5)) + int32_t(noise >> 26));
    }
    return samples;
}

const TGraphSamples& Samples(int64_t count)
{
    static std::unique_ptr<TGraphSamples> made;
    if (!made || made->Count() != count)
        made = MakeSamples(count);
    return *made;
}

void BM_Append(benchmark::State& state)
{
    for (auto _ : state) {
        auto samples = MakeSamples(1'000'000);
        benchmark::DoNotOptimize(samples->Count());
    }
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond);

// The whole series and a tenth of it across 1920 columns, as a redraw decimates them.
void BM_Redraw10M(benchmark::State& state)
{
    const TGraphSamples& samples = Samples(10'000'000);
    const int64_t span = samples.At(samples.Count() - 1).TimeUs / state.range(0);
    TDecimation out;
    for (auto _ : state) {
        Decimate(samples, {span / 3, double(span) / 1920, 1920}, out);
        benchmark::DoNotOptimize(out.Columns.data());
    }
    state.counters["Bytes/Wert"] = double(samples.Bytes()) / double(samples.Count());
}
BENCHMARK(BM_Redraw10M)->Arg(1)->Arg(10)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The whole redraw: decimation and painting of the plot, its axes and legend.
void BM_PaintPlot10M(benchmark::State& state)
{
    static const TSignalDatabase none;
    TGraphModel model;
    TGraphSeries& series = model.Add(TGraphSource::OfTerm(0x100, QStringLiteral("d0")), 0, none);
    const TGraphSamples& made = Samples(10'000'000);
    for (int64_t i = 0; i < made.Count(); ++i)
        series.Samples().Append(made.At(i).TimeUs, made.At(i).Key);
    model.OriginUs = 0;
    model.ShowAll();
    TGraphView view(model, nullptr);
    view.resize(1920, 400);
    view.resize(1920 + 1920 - view.PlotRect(0).width(), 400 + 400 - view.PlotRect(0).height());
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["Breite"] = view.PlotRect(0).width();
}
BENCHMARK(BM_PaintPlot10M)->Unit(benchmark::kMillisecond);

// A live beat's paint: three series of ten seconds at 137 readings a second each, as a
// 8,771 frames/s bus of 64 identifiers gives them, in a window 1330 x 260.
void BM_PaintLive(benchmark::State& state)
{
    static const TSignalDatabase none;
    TGraphModel model;
    for (int s = 0; s < 3; ++s) {
        TGraphSeries& series = model.Add(TGraphSource::OfTerm(0x100 + s, QStringLiteral("d0")), s / 2, none);
        for (int64_t i = 0; i < 1370; ++i)
            series.Samples().Append(i * 7300, int32_t(1000 * std::sin(i * 0.01 + s)));
    }
    model.OriginUs = 0;
    model.ShowAll();
    TGraphView view(model, nullptr);
    view.resize(1330, 230);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintLive)->Unit(benchmark::kMillisecond);

// One wheel step out over a whole recording of 100 M samples.
void BM_ZoomStep100M(benchmark::State& state)
{
    const TGraphSamples& samples = Samples(100'000'000);
    const int64_t span = samples.At(samples.Count() - 1).TimeUs;
    TDecimation out;
    double zoom = 0.8;
    for (auto _ : state) {
        Decimate(samples, {0, double(span) * zoom / 1920, 1920}, out);
        benchmark::DoNotOptimize(out.Columns.data());
        zoom = zoom >= 1 ? 0.8 : zoom * 1.25;
    }
    state.counters["Bytes/Wert"] = double(samples.Bytes()) / double(samples.Count());
}
BENCHMARK(BM_ZoomStep100M)->Unit(benchmark::kMillisecond);

} // namespace
