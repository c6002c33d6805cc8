// Writing a candump log through live recording, and replaying one through the driver
// (reading every format: bench_trace_formats).
#include "bench/BusFrames.h"
#include "bench/CandumpLogFile.h"
#include "bus/CanDriver.h"
#include "traces/CanRecorder.h"
#include "traces/ReplayDevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// One second of a full bus: 200 batches of 105 frames, as the reception delivers them.
void BM_RecordFullBusSecond(benchmark::State& state)
{
    constexpr int Batches = 200;
    constexpr int PerBatch = 105;
    std::vector<TCanMsg> second;
    for (int64_t i = 0; i < Batches * PerBatch; ++i)
        second.push_back(BusFrame(i));
    TCanRecorder recorder;
    if (!recorder.Start(Folder().filePath("recorded.log"))) {
        state.SkipWithError("cannot record");
        return;
    }
    for (auto _ : state)
        for (int b = 0; b < Batches; ++b)
            recorder.Record(second.data() + b * PerBatch, PerBatch);
    recorder.Stop();
    state.SetItemsProcessed(state.iterations() * Batches * PerBatch);
    state.counters["cpu_ns_per_frame"] = benchmark::Counter(double(state.iterations() * Batches * PerBatch),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                            benchmark::Counter::kIs1000);
}
BENCHMARK(BM_RecordFullBusSecond)->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Two seconds of a full 1 Mbit/s bus (21,000 frames per second) replayed through the
// driver: how long after the recorded two seconds the last frame arrives, and the CPU
// the replay costs per frame.
void BM_ReplayFullBusTwoSeconds(benchmark::State& state)
{
    constexpr int64_t Frames = 42'000;
    const QString path = Folder().filePath("two-seconds.log");
    if (!WriteCandumpLog(path, Frames, BusFrame)) {
        state.SkipWithError("cannot write the log");
        return;
    }
    const double recordedSeconds = double((Frames - 1) * 48) / 1e6;
    double lagMs = 0, cpuNsPerFrame = 0, batches = 0;
    for (auto _ : state) {
        TCanDriver driver({});
        int64_t received = 0;
        int batchCount = 0;
        QEventLoop loop;
        QObject::connect(&driver, &TCanDriver::CanRxDEvent, [&](int, const TCanMsg*, int count) {
            received += count;
            ++batchCount;
            if (received >= Frames)
                loop.quit();
        });
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
        const double cpuBefore = ProcessCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        driver.ReplayOpen(std::make_unique<TReplayDevice>(path, TMonotonicClock::System()));
        driver.CanSetMode(0, CanMode::ListenOnlyStart, CanMode::ClearAll);
        loop.exec();
        lagMs = double(clock.nsecsElapsed()) / 1e6 - recordedSeconds * 1000;
        cpuNsPerFrame = (ProcessCpuSeconds() - cpuBefore) * 1e9 / double(Frames);
        batches = batchCount;
        driver.DriverClose();
    }
    state.counters["lag_ms"] = lagMs;
    state.counters["cpu_ns_per_frame"] = cpuNsPerFrame;
    state.counters["batches"] = batches;
}
BENCHMARK(BM_ReplayFullBusTwoSeconds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);   // the recorder's flush timer needs one
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
