// "Suchen" and "Gehe zu Zeit" over a trace of a million rows: a search that finds nothing
// walks every row, as the worst case of a key press.
#include "databases/SignalDatabase.h"
#include "lists/TraceSearch.h"

#include <benchmark/benchmark.h>

namespace {

constexpr size_t Rows = 1'000'000;

const TEntryStore& Trace()
{
    static TEntryStore trace;
    if (trace.Count() == 0) {
        for (size_t i = 0; i < Rows; ++i) {
            TCanMessage message;
            message.Id = 0x100 + uint32_t(i % 64);
            message.Dlc = 8;
            message.Data[0] = uint8_t(i);
            message.TimeUs = int64_t(i) * 1000;
            message.Time = uint32_t(i);
            trace.Append(message);
        }
    }
    return trace;
}

void BM_SearchFindingNothing(benchmark::State& state)
{
    const TSignalDatabase none;
    const TTraceSearch search = *TTraceSearch::Parse(TTraceSearch::TKind::Frames, QStringLiteral("$100-$1FF, D1=$EE"), none);
    const TShownEntries all;
    for (auto _ : state)
        benchmark::DoNotOptimize(search.FindRow(Trace(), all, 0, true));
    state.SetItemsProcessed(int64_t(state.iterations() * Rows));
}
BENCHMARK(BM_SearchFindingNothing)->Unit(benchmark::kMillisecond);

void BM_GoToTheLastTime(benchmark::State& state)
{
    const TShownEntries all;
    for (auto _ : state)
        benchmark::DoNotOptimize(FirstRowAtOrAfter(Trace(), all, int64_t(Rows - 1) * 1000));
    state.SetItemsProcessed(int64_t(state.iterations() * Rows));
}
BENCHMARK(BM_GoToTheLastTime)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
