// Cost of one scheduler tick of the send list, and the tick rate the tick thread reaches.
#include "app/Hauptfenster.h"
#include "lists/Senden.h"
#include "lists/TimerThread.h"
#include "tests/ScriptedPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// An adapter that takes every frame and keeps none.
class TDiscardingDevice : public TCanDevice {
public:
    bool Open(int) override { return true; }
    void Start(bool) override { emit StatusChanged(DeviceStatus::Pack(DeviceStatus::CanRunning, DeviceStatus::Ok)); }
    void Reset() override {}
    bool Transmit(const TCanMsg& frame) override
    {
        benchmark::DoNotOptimize(frame.Id);
        return true;
    }
    void Close() override {}
};

class TDiscardingBackend : public TCanBackend {
public:
    bool ListDevices(QVector<TAdapterInfo>& devices) override
    {
        devices.push_back({QStringLiteral("BENCH001"), QStringLiteral("Verwerfer")});
        return true;
    }
    std::unique_ptr<TCanDevice> CreateDevice(const QString&) override { return std::make_unique<TDiscardingDevice>(); }
};

// Settings in a folder of its own; no prompt ever waits for a person.
std::unique_ptr<TMainForm> MakeConnectedMainForm(const QTemporaryDir& folder)
{
    std::vector<std::unique_ptr<TCanBackend>> backends;
    backends.push_back(std::make_unique<TDiscardingBackend>());
    TMainFormContext context;
    context.Driver = std::make_unique<TCanDriver>(std::move(backends));
    context.Prompts = std::make_unique<TScriptedPrompts>();
    context.SettingsPath = folder.filePath(QStringLiteral("Telvarin.ini"));
    context.ProgramDir = folder.path();
    auto main = std::make_unique<TMainForm>(std::move(context));
    main->Settings().ListenOnly = false;
    main->actVerbinden->trigger();
    return main;
}

// 1000 Auto rows. Interval 1000 with staggered countdowns: one row due per tick.
// Interval 0: every row due on every tick.
void BM_AutoSendenTick(benchmark::State& state)
{
    constexpr int RowCount = 1000;
    const auto interval = static_cast<uint32_t>(state.range(0));
    const QTemporaryDir folder;
    auto main = MakeConnectedMainForm(folder);
    auto* senden = qobject_cast<TSendenForm*>(main->OpenChildWindow(QStringLiteral("TSendenForm")));
    while (senden->Rows().size() < RowCount)
        senden->HinzufuegenBtnClick();
    for (int i = 0; i < RowCount; ++i) {
        TSendRow& row = senden->Rows()[i];
        row.Id = 0x100 + i;
        row.Dlc = 8;
        row.Flags = SendFlags::Auto;
        row.Interval = interval;
        row.Countdown = interval ? uint32_t(i) % interval : 0;
    }
    senden->GeneralChecker->setChecked(true);
    const int sentBefore = main->TxCount;
    for (auto _ : state)
        senden->AutoSendenTick();
    senden->GeneralChecker->setChecked(false);
    state.counters["frames/tick"] = double(main->TxCount - sentBefore) / double(state.iterations());
}
BENCHMARK(BM_AutoSendenTick)->ArgName("interval")->Arg(1000)->Arg(0)->Unit(benchmark::kMicrosecond);

class TTickCounter : public QObject {
public:
    int64_t Ticks = 0;

protected:
    void customEvent(QEvent* event) override { Ticks += event->type() == WM_TIMERTICK; }
};

// Ticks posted over two seconds of wall time.
void BM_TickThreadRate(benchmark::State& state)
{
    for (auto _ : state) {
        TTickCounter counter;
        TTimerThread thread(&counter);
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        QCoreApplication::sendPostedEvents(&counter, WM_TIMERTICK);
        state.counters["ticks/s"] = double(counter.Ticks) / seconds;
        state.counters["mean period us"] = seconds * 1e6 / double(counter.Ticks);
    }
}
BENCHMARK(BM_TickThreadRate)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
