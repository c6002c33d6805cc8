// The signal table of a 1,000,000-frame recording: decoded in the process, and by the
// command line "Telvarin --signale" to /dev/null.
#include "bench/AllocationCount.h"
#include "bench/CandumpLogFile.h"
#include "bench/RunTelvarin.h"
#include "databases/SignalDatabase.h"
#include "app/SignalExport.h"
#include "traces/TraceFormat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int64_t Frames = 1'000'000;

// The simulator's units at their cycle times (10, 20, 100, 500, 1000 ms, a remote frame each
// second): 164 frames a second, about four signals each; the bytes change from frame to frame.
TCanMsg SimulatorFrame(int64_t i)
{
    static constexpr struct {
        uint32_t Id;
        uint32_t Flags;
    } Units[] = {{0x100, 8}, {0x1A0, 4}, {0x300, 1}, {0x320, 3}, {0x18FEF100, DriverFlags::Extended | 8}, {0x3F0, DriverFlags::Remote}};
    // The six units share 164 slots a second: 100 + 50 + 10 + 2 + 1 + 1. A unit's frames lie
    // together rather than interleaved: i = 319 gives slot 155, hence unit 2 (0x300, one byte). A
    // changed cycle time needs both the bounds below and this divisor changed.
    const int64_t slot = i % 164;
    const int unit = slot < 100 ? 0 : slot < 150 ? 1 : slot < 160 ? 2 : slot < 162 ? 3 : slot < 163 ? 4 : 5;
    TCanMsg frame;
    frame.Id = Units[unit].Id;
    frame.Flags = Units[unit].Flags;
    // All eight bytes are filled whatever the unit's length; the cast keeps the low eight bits, so
    // i = 7, b = 0 gives 259, stored as 3.
    for (int b = 0; b < 8; ++b)
        frame.Data[b] = uint8_t(i * 37 + b * 11);
    // 6098 us is one second divided by 164, rounded up, so frame 164 falls at 1,000,072 us after
    // the start: TimeSec 1,700,000,001 and TimeUSec 72.
    const int64_t us = 1'700'000'000'000'000 + i * 6098;
    frame.TimeSec = uint32_t(us / 1'000'000);
    frame.TimeUSec = uint32_t(us % 1'000'000);
    return frame;
}

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// The first call writes the million frames, later calls only return the path. Both benchmarks call
// it before their timed loop starts, so the writing isn't measured.
const QString& Recording()
{
    static const QString path = [] {
        const QString name = Folder().filePath("million.log");
        WriteCandumpLog(name, Frames, SimulatorFrame);
        return name;
    }();
    return path;
}

void BM_SignalTableToDevNull(benchmark::State& state)
{
    TSignalDatabase database;
    QString error;
    QStringList notes;
    if (!database.AddFile(QStringLiteral(TELVARIN_EXAMPLE_DBC), error, notes)) {
        state.SkipWithError("example database not readable");
        return;
    }
    std::FILE* devNull = std::fopen("/dev/null", "wb");
    const QString& path = Recording();
    int64_t lines = 0;
    int64_t allocations = 0;
    for (auto _ : state) {
        QString error;
        const std::unique_ptr<TTraceReader> reader = OpenTrace(path, error);
        if (!reader) {
            state.SkipWithError("recording not readable");
            break;
        }
        // Reader and table are made anew in each iteration because Write reads the recording
        // through to its end.
        TSignalExport table(database);
        // The count brackets Write alone: opening the recording and building the table add to the
        // time but not to the allocations.
        const int64_t before = Allocations.load();
        table.Write(*reader, [devNull](const char* data, size_t size) { return std::fwrite(data, 1, size, devNull) == size; });
        allocations += Allocations.load() - before;
        lines += table.LineCount();
    }
    std::fclose(devNull);
    state.SetItemsProcessed(state.iterations() * Frames);
    state.counters["lines"] = double(lines) / double(state.iterations());
    state.counters["lines_per_s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations() * Frames);
}
BENCHMARK(BM_SignalTableToDevNull)->Unit(benchmark::kMillisecond);

// The whole command line, start of the program included, with its output to /dev/null.
void BM_CommandLineToDevNull(benchmark::State& state)
{
    RunTelvarinToDevNull(state, {QStringLiteral("--signale"), QStringLiteral(TELVARIN_EXAMPLE_DBC), Recording()}, Frames);
}
// The work happens in a child process, so this process's CPU time would say little; wall time is
// what counts.
BENCHMARK(BM_CommandLineToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
