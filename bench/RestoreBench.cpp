// Starting with a settings file of many child windows: the main window is created and
// shown (which restores the windows, at most 256) and the event loop runs until they are
// painted. QT_QPA_PLATFORM=xcb measures it on an X server (xvfb-run) instead of offscreen.
#include "bench/BenchMainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

const char* const Kinds[] = {"TEmpfangForm", "TWertAnzeigeForm", "TAnalogInstrumentForm", "TOszillogrammForm",
                            "TBitIndikatorForm"};
constexpr int Mixed = int(std::size(Kinds));

// `count` sections of one kind, or of all kinds taking turns; every window at a place of
// its own, as windows moved about by hand are.
QByteArray SettingsWithWindows(int count, int kind)
{
    QByteArray text = "[Allgemein]\nLizenz=0\n";
    for (int n = 0; n < count; ++n)
        text += "[MDIFormular" + QByteArray::number(n) + "]\nTyp=" + Kinds[kind == Mixed ? n % Mixed : kind] + "\nXPos="
                + QByteArray::number(n * 3 % 1200) + "\nYPos=" + QByteArray::number(n * 2 % 700) + "\n";
    return text;
}

void BM_RestoreChildWindows(benchmark::State& state)
{
    const QByteArray settings = SettingsWithWindows(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        QFile file(BenchSettingsPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size()) {
            state.SkipWithError("settings file not written");
            return;
        }
        file.close();
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<TMainForm> main = MakeBenchMainForm();
        main->show();
        QCoreApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.counters["windows"] = double(main->ChildWindows().size());
    }
}
BENCHMARK(BM_RestoreChildWindows)
    ->ArgsProduct({{64, 256, 2000}, {0, 1, 2, 3, 4, Mixed}})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
