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

void BM_Dispatch(benchmark::State& state)
{
    auto main = MakeBenchMainForm();
    for (int i = 0; i < state.range(0); ++i)
        main->MdiArea()->addSubWindow(new TReadingForm(*main))->show();

    constexpr int BatchSize = 256;   // what a busy adapter hands over at once
    std::vector<TCanMsg> batch(BatchSize);
    for (int i = 0; i < BatchSize; ++i) {
        batch[i].Id = 0x100 + i;
        batch[i].Flags = 8;
        batch[i].TimeSec = i;
        for (int b = 0; b < 8; ++b)
            batch[i].Data[b] = static_cast<uint8_t>(i + b);
    }
    for (auto _ : state)
        main->CanDriverCanRxDEvent(0, batch.data(), BatchSize);
    state.SetItemsProcessed(state.iterations() * BatchSize);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * BatchSize, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Dispatch)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace
