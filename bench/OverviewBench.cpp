// The overview of a 2,000,000-frame recording (candump and BLF) against the read the
// converter makes of it: in the process (the reader alone, then the overview), and both
// command lines, "Telvarin --uebersicht" to /dev/null and "Telvarin --konvertieren" into a
// candump log.
#include "app/TraceOverview.h"
#include "bench/AllocationCount.h"
#include "bench/CandumpLogFile.h"
#include "bench/RunTelvarin.h"
#include "databases/SignalDatabase.h"
#include "traces/TraceFormat.h"
#include "traces/TraceSave.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int64_t Frames = 2'000'000;

// 64 identifiers, a frame each millisecond, standard and extended, lengths 0 to 8.
TCanMsg BusFrame(int64_t i)
{
    TCanMsg frame;
    const uint32_t unit = uint32_t(i % 64);
    frame.Id = unit < 48 ? 0x100 + unit : 0x18FEF000 + unit;
    frame.Flags = (unit < 48 ? 0 : DriverFlags::Extended) | unit % 9;
    for (int b = 0; b < 8; ++b)
        frame.Data[b] = uint8_t(i * 37 + b * 11);
    SetFrameTime(frame, 1'700'000'000'000'000 + i * 1000);
    return frame;
}

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// The recording in candump (range 0) or BLF (range 1), written once.
const QString& Recording(int64_t format)
{
    static const QString candump = [] {
        const QString name = Folder().filePath("zwei-millionen.log");
        WriteCandumpLog(name, Frames, BusFrame);
        return name;
    }();
    static const QString blf = [] {
        const QString name = Folder().filePath("zwei-millionen.blf");
        TTraceSave save(name, TraceFormatInfo(TTraceFormat::Blf));
        bool written = save.Open();
        for (int64_t i = 0; written && i < Frames; ++i)
            written = save.Write(BusFrame(i));
        return written && save.Commit() ? name : QString();
    }();
    return format == 0 ? candump : blf;
}

std::unique_ptr<TTraceReader> OpenOrSkip(benchmark::State& state)
{
    QString error;
    std::unique_ptr<TTraceReader> reader = OpenTrace(Recording(state.range(0)), error);
    if (!reader)
        state.SkipWithError("recording not readable");
    return reader;
}

// What the converter reads: every frame, nothing done with it.
void BM_ReadOnly(benchmark::State& state)
{
    for (auto _ : state) {
        const std::unique_ptr<TTraceReader> reader = OpenOrSkip(state);
        if (!reader)
            break;
        TCanMsg frame;
        int64_t timeUs;
        int64_t frames = 0;
        while (reader->Next(frame, timeUs))
            ++frames;
        benchmark::DoNotOptimize(frames);
    }
    state.SetItemsProcessed(state.iterations() * Frames);
}
BENCHMARK(BM_ReadOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Overview(benchmark::State& state)
{
    const TSignalDatabase database;
    int64_t allocations = 0;
    for (auto _ : state) {
        const std::unique_ptr<TTraceReader> reader = OpenOrSkip(state);
        if (!reader)
            break;
        TTraceOverview overview;
        const int64_t before = Allocations.load();
        overview.Read(*reader);
        allocations += Allocations.load() - before;
        benchmark::DoNotOptimize(overview.Table(database));
    }
    state.SetItemsProcessed(state.iterations() * Frames);
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations() * Frames);
}
BENCHMARK(BM_Overview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OverviewCommandLine(benchmark::State& state)
{
    RunTelvarinToDevNull(state, {QStringLiteral("--uebersicht"), Recording(state.range(0))}, Frames);
}
BENCHMARK(BM_OverviewCommandLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertCommandLine(benchmark::State& state)
{
    RunTelvarinToDevNull(state, {QStringLiteral("--konvertieren"), Recording(state.range(0)), Folder().filePath("umgewandelt.log")}, Frames);
}
BENCHMARK(BM_ConvertCommandLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Recording(0);   // written before anything is timed
    Recording(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
