// Frames per second through the main window's receive event.
#include "bench/BenchMainForm.h"
#include "ui/EmpfangPrototyp.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <benchmark/benchmark.h>

namespace {

// Reads every byte of every frame, as an instrument does.
class TReadingForm : public TEmpfangPrototypForm {
public:
    using TEmpfangPrototypForm::TEmpfangPrototypForm;
    QSize DesignedSize() const override { return QSize(100, 100); }
    void ReceiveMessage(const TCanMessage& message, bool&) override
    {
        for (uint8_t byte : message.Data)
            Sum += byte;
        Sum += message.Id;
    }
    uint64_t Sum = 0;
};

// range(0) receiving windows, batches of range(1) frames.
void BM_Dispatch(benchmark::State& state)
{
    auto main = MakeBenchMainForm();
    for (int i = 0; i < state.range(0); ++i)
        main->MdiArea()->addSubWindow(new TReadingForm(*main))->show();

    const int batchSize = int(state.range(1));
    std::vector<TCanMsg> batch(static_cast<size_t>(batchSize));
    for (int i = 0; i < batchSize; ++i) {
        batch[i].Id = 0x100 + i;
        batch[i].Flags = 8;
        batch[i].TimeSec = i;
        for (int b = 0; b < 8; ++b)
            batch[i].Data[b] = static_cast<uint8_t>(i + b);
    }
    for (auto _ : state)
        main->CanDriverCanRxDEvent(0, batch.data(), batchSize);
    state.SetItemsProcessed(state.iterations() * batchSize);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * batchSize, benchmark::Counter::kIsRate);
}
// 256: what a busy adapter hands over at once; 9: what 8,771 frames/s bring in a millisecond.
BENCHMARK(BM_Dispatch)->Args({0, 256})->Args({3, 256})->Args({3, 9})->Unit(benchmark::kMicrosecond);

} // namespace
