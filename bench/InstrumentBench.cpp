// Cost of the instruments: frames through the dispatch into a gauge, an oscillogram and a
// bit indicator with painting included, the program's usual window mix, painting each
// display once, writing the oscillogram's data log, and memory per recorded sample.
#include "bench/BenchMainForm.h"
#include "instruments/AnalogInstrument.h"
#include "instruments/DataLog.h"
#include "instruments/BitIndikator.h"
#include "instruments/GaugeDial.h"
#include "instruments/LampColumn.h"
#include "instruments/Oszillogramm.h"
#include "instruments/OszillogrammPlot.h"
#include "instruments/SampleStore.h"
#include "lists/Empfang.h"
#include "ui/ImageList.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QImage>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>
#include <malloc.h>

namespace {

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

constexpr uint32_t WatchedId = 0x100;

// Frames that all carry the watched identifier, with changing data.
std::vector<TCanMsg> Batch(int size, int first)
{
    std::vector<TCanMsg> batch(size);
    for (int i = 0; i < size; ++i) {
        batch[i].Id = WatchedId;
        batch[i].Flags = 8;
        batch[i].TimeSec = uint32_t(first + i) / 1000;
        batch[i].Data[0] = uint8_t((first + i) >> 8);
        batch[i].Data[1] = uint8_t(first + i);
    }
    return batch;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A shown main window with a gauge, a recording oscillogram and a bit indicator of 16
// lamps, all watching WatchedId; `withLists` adds the receive lists of the usual mix
// ("ID Liste" and "Protokoll") and a value display; `onSignal` binds the instruments to a
// signal of a loaded database instead of their term.
struct TInstrumentBench {
    std::unique_ptr<TMainForm> Main = MakeBenchMainForm();
    TOszillogrammForm* Plot = nullptr;

    explicit TInstrumentBench(bool instruments, bool withLists = false, bool onSignal = false)
    {
        Main->resize(1280, 1024);
        Main->show();
        if (onSignal)
            LoadSignalDatabase();
        QStringList kinds;
        if (instruments)
            kinds << "TAnalogInstrumentForm" << "TOszillogrammForm" << "TBitIndikatorForm";
        if (withLists)
            kinds << "TWertAnzeigeForm" << "TEmpfangForm" << "TEmpfangForm";
        for (const QString& kind : kinds) {
            TChildForm* window = Main->OpenChildWindow(kind);
            if (auto* instrument = qobject_cast<TInstrumentForm*>(window)) {
                instrument->Core.MessageId = WatchedId;
                instrument->Core.Active = true;
                if (onSignal)
                    instrument->LoadState({"SignalNachricht=Motor", "Signal=Drehzahl"});
            }
            if (auto* plot = qobject_cast<TOszillogrammForm*>(window)) {
                plot->AktivChecker->setChecked(true);
                Plot = plot;
            }
            if (auto* bits = qobject_cast<TBitIndikatorForm*>(window)) {
                QStringList names;
                for (int i = 0; i < 16; ++i)
                    names << QStringLiteral("Bit %1").arg(i);
                bits->SetBitNames(names);
            }
        }
        if (withLists)
            qobject_cast<TEmpfangForm*>(Main->ChildWindows().value(0))->ProtokollRadio->click();
        QCoreApplication::processEvents();
    }

    // The watched identifier as a message whose first two bytes are one signal with a factor.
    void LoadSignalDatabase()
    {
        const QString path = Folder.filePath("bench.dbc");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("VERSION \"\"\n\nBU_: ECU\n\nBO_ 256 Motor: 8 ECU\n"
                   " SG_ Drehzahl : 7|16@0+ (0.25,0) [0|16383.75] \"U/min\" ECU\n");
        file.close();
        Main->LoadDatabases({path});
    }

    QTemporaryDir Folder;
};

// As fast as the dispatch goes, with an event-loop pass after every batch of 256 (where
// the coalesced repaints happen); what the windows keep is emptied (untimed) every ten
// million frames.
void RunFullSpeed(benchmark::State& state, TInstrumentBench& bench)
{
    constexpr int BatchSize = 256;
    std::vector<std::vector<TCanMsg>> batches;
    for (int b = 0; b < 16; ++b)
        batches.push_back(Batch(BatchSize, b * BatchSize));
    auto* protokoll = qobject_cast<TEmpfangForm*>(bench.Main->ChildWindows().value(0));
    size_t next = 0;
    for (auto _ : state) {
        bench.Main->CanDriverCanRxDEvent(0, batches[next++ % batches.size()].data(), BatchSize);
        QCoreApplication::processEvents();
        if (next % 40'000 == 0) {
            state.PauseTiming();
            if (protokoll)
                protokoll->ListeLeeren();
            if (bench.Plot)
                bench.Plot->ClearSamples();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * BatchSize);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * BatchSize, benchmark::Counter::kIsRate);
}

// Arg 0: no windows, 1: the three instruments on a term, 2: the three on a signal.
void BM_InstrumentsDispatch(benchmark::State& state)
{
    TInstrumentBench bench(state.range(0) != 0, false, state.range(0) == 2);
    RunFullSpeed(state, bench);
}
BENCHMARK(BM_InstrumentsDispatch)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The program's usual windows, two receive lists ("ID Liste", "Protokoll") and one
// instrument of each kind, all on one identifier.
void BM_StandardWindowMix(benchmark::State& state)
{
    TInstrumentBench bench(true, true);
    RunFullSpeed(state, bench);
}
BENCHMARK(BM_StandardWindowMix)->Unit(benchmark::kMicrosecond);

// 21,000 frames per second in real time, 105 every 5 ms for two seconds, with the event
// loop running between batches as in the program: CPU time of the GUI thread per second
// and per frame. Arg 0: no windows (the dispatch and the event loop alone), 1: the three
// instruments; their cost is the difference.
void BM_InstrumentsAt21000PerSecond(benchmark::State& state)
{
    TInstrumentBench bench(state.range(0) != 0);
    constexpr int BatchSize = 105;
    constexpr int Ticks = 400;
    double cpu = 0;
    double seconds = 0;
    int frames = 0;
    for (auto _ : state) {
        // A precise 5 ms timer delivers the batches; the loop sleeps in between as the
        // program's does.
        const double cpuBefore = ThreadCpuSeconds();
        QEventLoop loop;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(5);
        int tick = 0;
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
            const std::vector<TCanMsg> batch = Batch(BatchSize, frames);
            frames += BatchSize;
            bench.Main->CanDriverCanRxDEvent(0, batch.data(), BatchSize);
            if (++tick == Ticks)
                loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        ticker.start();
        loop.exec();
        cpu += ThreadCpuSeconds() - cpuBefore;
        seconds += double(clock.nsecsElapsed()) * 1e-9;
    }
    state.counters["CPU % of a core"] = 100 * cpu / seconds;
    state.counters["CPU us/frame"] = 1e6 * cpu / frames;
    state.counters["frames/s fed"] = frames / seconds;
}
BENCHMARK(BM_InstrumentsAt21000PerSecond)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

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

// The data log of a million samples written into its blocks: Arg the decimals kept, 0 for
// a term's whole numbers, 2 for a signal such as 12.34 V.
void BM_DataLogWrite(benchmark::State& state)
{
    constexpr int Samples = 1'000'000;
    TSampleStore store;
    store.SetDecimals(int(state.range(0)));
    for (int i = 0; i < Samples; ++i)
        store.Append({i % 200'000 * 9973 - 1'000'000'000, uint32_t(i)});   // signed values of every length
    for (auto _ : state) {
        size_t bytes = 0;
        DataLog::Write(store, [&bytes](const char* data, size_t size) {
            benchmark::DoNotOptimize(data);
            bytes += size;
            return true;
        });
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * Samples);
}
BENCHMARK(BM_DataLogWrite)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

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
