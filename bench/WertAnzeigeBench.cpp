// A value display fed through the main window's receive event: every frame carries its
// identifier and is evaluated with the default term.
#include "bench/BenchMainForm.h"
#include "instruments/SevenSegmentDisplay.h"
#include "instruments/WertAnzeige.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

std::vector<TCanMsg> Batch(int size, int first)
{
    std::vector<TCanMsg> batch(size);
    for (int i = 0; i < size; ++i) {
        batch[i].Id = 0x100;
        batch[i].Flags = 8;
        batch[i].Data[0] = uint8_t((first + i) >> 8);
        batch[i].Data[1] = uint8_t(first + i);
    }
    return batch;
}

// Counts the paints of one widget.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

void BM_WertAnzeigeDispatch(benchmark::State& state)
{
    auto main = MakeBenchMainForm();
    main->show();
    auto* display = qobject_cast<TWertAnzeigeForm*>(main->OpenChildWindow(QStringLiteral("TWertAnzeigeForm")));
    display->Core.MessageId = 0x100;
    constexpr int BatchSize = 256;
    const std::vector<TCanMsg> batch = Batch(BatchSize, 1);
    for (auto _ : state)
        main->CanDriverCanRxDEvent(0, batch.data(), BatchSize);
    state.SetItemsProcessed(state.iterations() * BatchSize);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * BatchSize, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WertAnzeigeDispatch)->Unit(benchmark::kMicrosecond);

// 21,000 frames per second in batches of 105 every 5 ms for one second, with the event
// loop running as in the program: how often the display paints, and whether it ends on
// the newest reading.
void BM_WertAnzeigePaintsAtScreenRate(benchmark::State& state)
{
    auto main = MakeBenchMainForm();
    main->show();
    auto* display = qobject_cast<TWertAnzeigeForm*>(main->OpenChildWindow(QStringLiteral("TWertAnzeigeForm")));
    display->Core.MessageId = 0x100;
    TPaintCounter counter;
    display->LEDDisplay->installEventFilter(&counter);
    QCoreApplication::processEvents();
    constexpr int BatchSize = 105;
    int paints = 0;
    int batches = 0;
    bool newest = true;
    for (auto _ : state) {
        counter.Paints = 0;
        int next = 1;
        QElapsedTimer clock;
        clock.start();
        for (int tick = 1; tick <= 200; ++tick) {
            const std::vector<TCanMsg> batch = Batch(BatchSize, next);
            next += BatchSize;
            main->CanDriverCanRxDEvent(0, batch.data(), BatchSize);
            ++batches;
            while (clock.elapsed() < tick * 5)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        while (clock.elapsed() < 1000 + 40)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        paints += counter.Paints;
        newest = newest && display->LEDDisplay->Value() == ((next - 1) & 0xFFFF);
    }
    state.counters["paints/s"] = double(paints) / double(state.iterations());
    state.counters["frames/s fed"] = double(batches) * BatchSize / double(state.iterations());
    state.counters["newest shown"] = newest ? 1 : 0;
}
BENCHMARK(BM_WertAnzeigePaintsAtScreenRate)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
