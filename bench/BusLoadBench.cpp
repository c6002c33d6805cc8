// The bus load's work per received frame: its bits with the real stuff bits.
#include "bus/BusLoad.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Standard frames of eight bytes with changing data, every sixteenth extended.
std::vector<TCanMsg> Traffic()
{
    std::vector<TCanMsg> frames(1024);
    uint32_t seed = 26;
    for (size_t i = 0; i < frames.size(); ++i) {
        TCanMsg& frame = frames[i];
        const bool extended = i % 16 == 15;
        frame.Id = extended ? 0x18FEF100 + uint32_t(i % 7) : 0x100 + uint32_t(i % 40) * 8;
        frame.Flags = (extended ? DriverFlags::Extended : 0) | 8;
        for (uint8_t& byte : frame.Data) {
            seed = seed * 1103515245 + 12345;
            byte = uint8_t(seed >> 16);
        }
    }
    return frames;
}

void BM_CountFrame(benchmark::State& state)
{
    const std::vector<TCanMsg> frames = Traffic();
    TBusLoadMeter meter;
    meter.Start(500'000, 0);
    size_t i = 0;
    for (auto _ : state) {
        meter.Count(frames[i++ % frames.size()]);
        benchmark::ClobberMemory();
    }
    meter.Advance(1000);
    benchmark::DoNotOptimize(meter.PeakPercent());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CountFrame);

} // namespace

BENCHMARK_MAIN();
