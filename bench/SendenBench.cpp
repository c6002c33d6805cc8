// Cost of one scheduler tick of the send list, the tick rate the tick thread reaches, and
// how well cyclic rows keep their intervals on the simulator's bus.
#include "app/Hauptfenster.h"
#include "bus/SimulatorBackend.h"
#include "lists/SendListFile.h"
#include "lists/Senden.h"
#include "lists/TimerThread.h"
#include "tests/ManualClock.h"
#include "tests/ScriptedPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>

namespace {

// An adapter that takes every frame and keeps none.
class TDiscardingDevice : public TCanDevice {
public:
    bool Open(int) override { return true; }
    void Start(bool) override { emit StatusChanged(DeviceStatus::Pack(DeviceStatus::CanRunning, DeviceStatus::Ok)); }
    void Reset() override {}
    TTransmitResult Transmit(const TCanMsg& frame) override
    {
        benchmark::DoNotOptimize(frame.Id);
        return TTransmitResult::Taken;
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

// Connected to the one adapter of `backend` at bit-rate index `baudIdx`, not listen-only.
// Settings in a folder of its own; no prompt ever waits for a person.
std::unique_ptr<TMainForm> MakeConnectedMainForm(const QTemporaryDir& folder, std::unique_ptr<TCanBackend> backend,
                                                 int baudIdx = 3)
{
    std::vector<std::unique_ptr<TCanBackend>> backends;
    backends.push_back(std::move(backend));
    TMainFormContext context;
    context.Driver = std::make_unique<TCanDriver>(std::move(backends));
    context.Prompts = std::make_unique<TScriptedPrompts>();
    context.SettingsPath = folder.filePath(QStringLiteral("Telvarin.ini"));
    context.ProgramDir = folder.path();
    auto main = std::make_unique<TMainForm>(std::move(context));
    main->Settings().ListenOnly = false;
    main->Settings().BaudIdx = baudIdx;
    main->actVerbinden->trigger();
    return main;
}

// 1000 Auto rows, a tick every millisecond of the bench's clock. Interval 1000 with
// staggered countdowns: one row due per tick. Interval 0: every row due on every tick.
void BM_AutoSendenTick(benchmark::State& state)
{
    constexpr int RowCount = 1000;
    const auto interval = static_cast<uint32_t>(state.range(0));
    const QTemporaryDir folder;
    auto main = MakeConnectedMainForm(folder, std::make_unique<TDiscardingBackend>());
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
    TManualClock now;
    senden->SetClock(now);
    senden->GeneralChecker->setChecked(true);
    senden->AutoSendenTick();   // every row starts running
    const uint64_t sentBefore = main->TxCount;
    for (auto _ : state) {
        now.Us += 1000;
        senden->AutoSendenTick();
    }
    senden->GeneralChecker->setChecked(false);
    state.counters["frames/tick"] = double(main->TxCount - sentBefore) / double(state.iterations());
}
BENCHMARK(BM_AutoSendenTick)->ArgName("interval")->Arg(1000)->Arg(0)->Unit(benchmark::kMicrosecond);

// Handles ticks as the send window does.
class TTickCounter : public QObject {
public:
    TTimerThread* Thread = nullptr;
    int64_t Ticks = 0;

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == WM_TIMERTICK && Thread) {
            Thread->TakeTick();
            ++Ticks;
        }
    }
};

// Ticks posted over two seconds of wall time.
void BM_TickThreadRate(benchmark::State& state)
{
    for (auto _ : state) {
        TTickCounter counter;
        TTimerThread thread(&counter);
        counter.Thread = &thread;
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        counter.Thread = nullptr;
        QCoreApplication::sendPostedEvents(&counter, WM_TIMERTICK);
        state.counters["ticks/s"] = double(counter.Ticks) / seconds;
        state.counters["mean period us"] = seconds * 1e6 / double(counter.Ticks);
    }
}
BENCHMARK(BM_TickThreadRate)->Iterations(1)->Unit(benchmark::kMillisecond);

// Gaps between the bus times of one identifier's frames, in milliseconds.
struct TGaps {
    int64_t FirstUs = -1;
    int64_t LastUs = -1;
    int64_t Count = 0;
    double SumSquares = 0;
    double Largest = 0;

    void Add(int64_t us)
    {
        if (LastUs >= 0) {
            const double gap = double(us - LastUs) / 1000.0;
            SumSquares += gap * gap;
            Largest = std::max(Largest, gap);
            ++Count;
        } else {
            FirstUs = us;
        }
        LastUs = us;
    }
    double Mean() const { return Count ? double(LastUs - FirstUs) / 1000.0 / double(Count) : 0; }
    double StdDev() const { return Count ? std::sqrt(std::max(0.0, SumSquares / double(Count) - Mean() * Mean())) : 0; }
};

// Keeps the window's thread busy for `ms`, as a long handler of the window would.
void HoldWindowThread(int ms)
{
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < ms) {
    }
}

// Three Auto rows at 1, 10 and 100 ms, sent for ten seconds through the simulator at
// 500 kbit/s with its own units on the bus. What comes back from the bus tells when each
// frame went out: the mean interval and its jitter (standard deviation, largest gap).
// held 1: the window's thread is kept busy for two seconds in the middle.
void BM_CyclicIntervals(benchmark::State& state)
{
    constexpr uint32_t Intervals[] = {1, 10, 100};
    constexpr int Seconds = 10;
    constexpr int HeldMs = 2000;
    const bool hold = state.range(0) != 0;
    for (auto _ : state) {
        const QTemporaryDir folder;
        const auto main = MakeConnectedMainForm(folder, std::make_unique<TSimulatorBackend>(), 6);

        std::map<uint32_t, TGaps> gaps;
        QObject::connect(&main->Driver(), &TCanDriver::CanRxDEvent, main.get(), [&](int, const TCanMsg* frames, int count) {
            for (int i = 0; i < count; ++i)
                if (frames[i].Id >= 0x700)
                    gaps[frames[i].Id].Add(int64_t(frames[i].TimeSec) * 1'000'000 + frames[i].TimeUSec);
        });
        auto* senden = qobject_cast<TSendenForm*>(main->OpenChildWindow(QStringLiteral("TSendenForm")));
        while (senden->Rows().size() < std::size(Intervals))
            senden->HinzufuegenBtnClick();
        for (std::size_t i = 0; i < std::size(Intervals); ++i) {
            TSendRow& row = senden->Rows()[i];
            row.Id = 0x700 + Intervals[i];
            row.Dlc = 8;
            row.Flags = SendFlags::Auto;
            row.Interval = Intervals[i];
        }
        senden->GeneralChecker->setChecked(true);
        QEventLoop loop;
        if (hold)
            QTimer::singleShot((Seconds * 1000 - HeldMs) / 2, &loop, [] { HoldWindowThread(HeldMs); });
        QTimer::singleShot(Seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        senden->GeneralChecker->setChecked(false);
        for (uint32_t interval : Intervals) {
            const TGaps& g = gaps[0x700 + interval];
            const std::string name = std::to_string(interval) + " ms ";
            state.counters[name + "mean"] = g.Mean();
            state.counters[name + "sd"] = g.StdDev();
            state.counters[name + "max"] = g.Largest;
            state.counters[name + "frames"] = double(g.Count + 1);
        }
        main->actVerbinden->trigger();
    }
}
BENCHMARK(BM_CyclicIntervals)->ArgName("held")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// Peak resident memory of the process so far, in bytes.
double PeakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
    return 0;
}

// Reading a send list: 16 MB of empty lines (one zero row each), a megabyte of ordinary
// rows, and one row whose second field is a megabyte of letters. The peak counter is the
// memory the read added at its highest per input byte (run this benchmark alone: the
// peak is the process's).
void BM_ReadSendList(benchmark::State& state)
{
    QByteArray file = "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval;Flag\r\n";
    switch (state.range(0)) {
    case 0:
        file += QByteArray(16 << 20, '\n');
        break;
    case 1:
        while (file.size() < (1 << 20))
            file += "1024;8;1;2;3;4;5;6;7;8;0;;1;4\r\n";
        break;
    default:
        file += "1;" + QByteArray(1 << 20, 'q') + "\r\n";
        break;
    }
    const double before = PeakResidentBytes();
    size_t rows = 0;
    for (auto _ : state) {
        const TSendListContent content = ReadSendList(file);
        rows = content.Rows.size();
    }
    state.counters["rows"] = double(rows);
    state.counters["peak bytes/input byte"] = (PeakResidentBytes() - before) / double(file.size());
    state.counters["row bytes/input byte"] = double(rows * sizeof(TSendRow)) / double(file.size());
}
BENCHMARK(BM_ReadSendList)->ArgName("file")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
