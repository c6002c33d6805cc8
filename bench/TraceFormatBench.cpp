// Reading and writing ten million frames in each trace format that has a writer: the
// converter's and the replay's work per frame, and the memory it takes.
#include "bench/BusFrames.h"
#include "bench/PeakRss.h"
#include "traces/TraceFormat.h"
#include "traces/TraceSave.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int64_t Frames = 10'000'000;

// Made on the first call and removed with its files when the process ends, so a trace outlives the
// benchmark that wrote it.
QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

QString TracePath(const TTraceFormatInfo& format)
{
    return Folder().filePath(QStringLiteral("ten-million.") + QLatin1String(format.Extension));
}

void WriteTrace(benchmark::State& state, const TTraceFormatInfo& format)
{
    for (auto _ : state) {
        TTraceSave save(TracePath(format), format);
        // A failure at opening or at any frame ends the loop at once and also keeps Commit from
        // being called.
        bool written = save.Open();
        for (int64_t i = 0; i < Frames && written; ++i)
            written = save.Write(BusFrame(i));
        if (!written || !save.Commit()) {
            state.SkipWithError("trace not writable");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Frames);
    state.SetBytesProcessed(QFile(TracePath(format)).size() * state.iterations());
}

// Runs after WriteTrace of the same format, which leaves the file.
void ReadTrace(benchmark::State& state, const TTraceFormatInfo& format)
{
    // A peak never falls, so the growth shows only what reading adds above the highest use so far,
    // the writing before it included; a read that stays below that reports 0.
    const long rssBefore = PeakRssKiB();
    int64_t frames = 0;
    for (auto _ : state) {
        QString error;
        const std::unique_ptr<TTraceReader> reader = OpenTrace(TracePath(format), error);
        if (!reader) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        TCanMsg frame;
        int64_t timeUs;
        while (reader->Next(frame, timeUs))
            ++frames;
        benchmark::DoNotOptimize(frame);
    }
    // Counts the frames really read, so a trace that ends early shows as fewer than 10,000,000 in
    // "frames".
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(QFile(TracePath(format)).size() * state.iterations());
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["peak_rss_growth_KiB"] = double(PeakRssKiB() - rssBefore);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const TTraceFormatInfo& format : TraceFormats()) {
        // Without a writer there would be no file to read either, so both benchmarks are left out.
        if (!format.MakeWriter)
            continue;
        const std::string name = format.Extension;
        // Registering only stores the call; it runs after this loop, so the entry behind std::cref
        // must still exist then. Write is registered before Read because the reader needs its
        // file.
        benchmark::RegisterBenchmark(("BM_Write/" + name).c_str(), WriteTrace, std::cref(format))
            ->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark(("BM_Read/" + name).c_str(), ReadTrace, std::cref(format))
            ->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
