// Frames per second into the receive list, memory per stored frame, and the time to
// paint one screen of a very long trace.
#include "app/Hauptfenster.h"
#include "bench/BenchMainForm.h"
#include "lists/Empfang.h"
#include "tests/FakeBackend.h"
#include "tests/ScriptedPrompts.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <random>

namespace {

constexpr int BatchSize = 256;              // what a busy adapter hands over at once
constexpr size_t TraceLength = 10'000'000;

struct TBench {
    QTemporaryDir Folder;
    std::unique_ptr<TMainForm> Main;
    TEmpfangForm* List = nullptr;

    explicit TBench(TAnsicht view)
    {
        QFile settings(Folder.filePath("Telvarin.ini"));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[Allgemein]\nLizenz=0\n");
        settings.close();
        std::vector<std::unique_ptr<TCanBackend>> backends;
        backends.push_back(std::make_unique<TFakeBackend>());
        TMainFormContext context;
        context.Driver = std::make_unique<TCanDriver>(std::move(backends));
        context.Prompts = std::make_unique<TScriptedPrompts>();
        context.SettingsPath = settings.fileName();
        context.ProgramDir = Folder.path();
        Main = std::make_unique<TMainForm>(std::move(context));
        Main->resize(1280, 1024);
        Main->show();
        List = qobject_cast<TEmpfangForm*>(Main->OpenChildWindow(QStringLiteral("TEmpfangForm")));
        List->SubWindow()->showMaximized();
        if (view == TAnsicht::Protokoll)
            List->ProtokollRadio->click();
        QCoreApplication::processEvents();
    }
};

std::vector<TCanMsg> MakeBatch(uint32_t firstId, uint32_t idCount, uint32_t seed)
{
    std::vector<TCanMsg> batch(BatchSize);
    std::mt19937 random(seed);
    for (int i = 0; i < BatchSize; ++i) {
        batch[i].Id = firstId + random() % idCount;
        batch[i].Flags = 8;
        batch[i].TimeSec = uint32_t(i);
        for (int b = 0; b < 8; ++b)
            batch[i].Data[b] = uint8_t(i + b);
    }
    return batch;
}

void SetFrameCounters(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * BatchSize);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * BatchSize, benchmark::Counter::kIsRate);
}

// Through the main window's receive event into a "Protokoll" list; the list is emptied
// (untimed) every ten million frames. Arg 1: the grid is brought up to date after
// every batch, as the event loop does between two batches.
void BM_ProtokollFrames(benchmark::State& state)
{
    TBench bench(TAnsicht::Protokoll);
    const bool gridUpdates = state.range(0) != 0;
    std::vector<std::vector<TCanMsg>> batches;
    for (uint32_t seed = 0; seed < 16; ++seed)
        batches.push_back(MakeBatch(0x100, 64, seed));
    size_t next = 0;
    for (auto _ : state) {
        bench.Main->CanDriverCanRxDEvent(0, batches[next++ % batches.size()].data(), BatchSize);
        if (gridUpdates)
            QCoreApplication::processEvents();
        if (bench.List->EntryCount() >= TraceLength) {
            state.PauseTiming();
            bench.List->ListeLeeren();
            state.ResumeTiming();
        }
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_ProtokollFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Into an "ID Liste" that holds 2,048 identifiers (standard and extended numbers mixed).
void BM_IdListeFrames(benchmark::State& state)
{
    TBench bench(TAnsicht::IdListe);
    const bool gridUpdates = state.range(0) != 0;
    std::vector<TCanMsg> all;
    for (uint32_t id = 0; id < 2048; ++id) {
        TCanMsg frame;
        frame.Id = id % 2 ? id : 0x1000000 + id * 977;
        frame.Flags = 8;
        all.push_back(frame);
    }
    bench.Main->CanDriverCanRxDEvent(0, all.data(), int(all.size()));
    std::vector<std::vector<TCanMsg>> batches;
    std::mt19937 random(1);
    for (int b = 0; b < 16; ++b) {
        std::vector<TCanMsg> batch(BatchSize);
        for (TCanMsg& frame : batch) {
            frame = all[random() % all.size()];
            frame.TimeSec = uint32_t(b);
        }
        batches.push_back(std::move(batch));
    }
    size_t next = 0;
    for (auto _ : state) {
        bench.Main->CanDriverCanRxDEvent(0, batches[next++ % batches.size()].data(), BatchSize);
        if (gridUpdates)
            QCoreApplication::processEvents();
    }
    if (bench.List->EntryCount() != 2048)
        state.SkipWithError("the list does not hold 2048 identifiers");
    SetFrameCounters(state);
}
BENCHMARK(BM_IdListeFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

size_t ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return size_t(statm.readAll().split(' ').value(1).toULongLong()) * 4096;
}

// Eight frames a millisecond, dated as an adapter dates them.
TCanMessage TraceFrame(size_t i)
{
    TCanMessage message;
    message.Id = uint32_t(i % 2048);
    message.TimeUs = 1797566400'000000 + int64_t(i) * 125;
    message.Time = uint32_t(message.TimeUs / 1000);
    message.Dlc = 8;
    return message;
}

// Memory taken per stored frame at ten million frames: by the trace storage alone, and by
// a whole "Protokoll" list with its grid brought up to date.
void BM_BytesPerFrame(benchmark::State& state)
{
    for (auto _ : state) {
        const size_t heapBefore = HeapInUse();
        size_t heapAfter = 0;
        {
            TEntryStore store;
            for (size_t i = 0; i < TraceLength; ++i)
                store.Append(TraceFrame(i));
            heapAfter = HeapInUse();
        }
        state.counters["store B/frame"] = double(heapAfter - heapBefore) / TraceLength;

        TBench bench(TAnsicht::Protokoll);
        QCoreApplication::processEvents();
        const size_t listHeapBefore = HeapInUse();
        const size_t residentBefore = ResidentBytes();
        bool keep = true;
        for (size_t i = 0; i < TraceLength; ++i)
            bench.List->ReceiveMessage(TraceFrame(i), keep);
        QCoreApplication::processEvents();
        state.counters["list B/frame"] = double(HeapInUse() - listHeapBefore) / TraceLength;
        state.counters["list RSS B/frame"] = double(ResidentBytes() - residentBefore) / TraceLength;
    }
}
BENCHMARK(BM_BytesPerFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// One full paint of a maximised list's grid holding ten million frames, at the start and
// at the end of the trace.
void BM_PaintScreen(benchmark::State& state)
{
    TBench bench(TAnsicht::Protokoll);
    bool keep = true;
    for (size_t i = 0; i < TraceLength; ++i)
        bench.List->ReceiveMessage(TraceFrame(i), keep);
    QCoreApplication::processEvents();
    QWidget* viewport = bench.List->NachrichtenGrid->viewport();
    if (state.range(0) != 0)
        bench.List->NachrichtenGrid->scrollToBottom();
    QCoreApplication::processEvents();
    QImage screen(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        viewport->render(&screen);
        benchmark::DoNotOptimize(screen.bits());
    }
    state.counters["rows"] = double(viewport->height()) / TMessageGrid::DefaultRowHeight;
    state.counters["width"] = viewport->width();
}
BENCHMARK(BM_PaintScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One screen refresh of a maximised "Protokoll" list that holds ten million frames and
// takes in another batch: the grid grows by the batch and is painted once.
void BM_GridUpdateAtTenMillion(benchmark::State& state)
{
    TBench bench(TAnsicht::Protokoll);
    bool keep = true;
    size_t next = 0;
    for (; next < TraceLength; ++next)
        bench.List->ReceiveMessage(TraceFrame(next), keep);
    QCoreApplication::processEvents();
    QWidget* viewport = bench.List->NachrichtenGrid->viewport();
    QImage screen(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (int i = 0; i < BatchSize; ++i)
            bench.List->ReceiveMessage(TraceFrame(next++), keep);
        emit bench.Main->RefreshClock().Tick();
        viewport->render(&screen);
        benchmark::DoNotOptimize(screen.bits());
    }
    if (bench.List->NachrichtenGrid->RowCount() != int(next) + 1)
        state.SkipWithError("the grid did not follow the list");
}
BENCHMARK(BM_GridUpdateAtTenMillion)->Unit(benchmark::kMillisecond);

// One screen beat as a user sees the simulator: a main window with an "ID Liste" and a
// "Protokoll" side by side, six new frames of six identifiers since the last beat; the
// beat brings them onto both grids and the window paints (offscreen). Arg: frames
// before the measured beats, so the trace is scrolled far down.
void BM_ScreenBeatTwoLists(benchmark::State& state)
{
    std::unique_ptr<TMainForm> main = MakeBenchMainForm();
    main->resize(1380, 860);
    main->show();
    TEmpfangForm* lists[2];
    for (int i = 0; i < 2; ++i) {
        lists[i] = qobject_cast<TEmpfangForm*>(main->OpenChildWindow(QStringLiteral("TEmpfangForm")));
        lists[i]->SubWindow()->setGeometry(i * 670, 0, 660, 560);
    }
    lists[1]->ProtokollRadio->click();
    QCoreApplication::processEvents();
    const uint32_t ids[] = {0x100, 0x1A0, 0x300, 0x320, 0x3F0, 0x101};
    uint32_t time = 0;
    std::vector<TCanMsg> batch(std::size(ids));
    const auto nextBatch = [&] {
        for (size_t i = 0; i < batch.size(); ++i) {
            batch[i].Id = ids[i];
            batch[i].Flags = 8;
            batch[i].TimeSec = time / 1000;
            batch[i].TimeUSec = (time % 1000) * 1000;
            batch[i].Data[0] = uint8_t(time);
            batch[i].Data[7] = uint8_t(time >> 8);
            time += 7;
        }
        main->CanDriverCanRxDEvent(0, batch.data(), int(batch.size()));
    };
    for (int64_t i = 0; i < state.range(0); i += int64_t(batch.size()))
        nextBatch();
    emit main->RefreshClock().Tick();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        nextBatch();
        emit main->RefreshClock().Tick();
        QCoreApplication::processEvents();   // the window paints
    }
}
BENCHMARK(BM_ScreenBeatTwoLists)->Arg(0)->Arg(100'000)->Unit(benchmark::kMicrosecond);

} // namespace
