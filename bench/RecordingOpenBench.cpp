// Ten million frames opened at once into one "Protokoll" and one "ID Liste", against the
// time the converter takes to read the same file: the time to open and the bytes each frame
// keeps. The files are written once, by the first run of each format.
#include "app/Hauptfenster.h"
#include "app/RecordingOpen.h"
#include "bench/BenchMainForm.h"
#include "bench/BusFrames.h"
#include "lists/Empfang.h"
#include "traces/TraceFormat.h"
#include "traces/TraceSave.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QRadioButton>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

constexpr int64_t Frames = 10'000'000;

QString TracePath(const TTraceFormatInfo& format)
{
    return BenchFolder().filePath(QStringLiteral("ten-million.") + QLatin1String(format.Extension));
}

bool EnsureTrace(const TTraceFormatInfo& format)
{
    // An existing file is taken as it is, whatever it holds, so a change to Frames or BusFrame
    // shows only once the old file is gone.
    if (QFile::exists(TracePath(format)))
        return true;
    TTraceSave save(TracePath(format), format);
    bool written = save.Open();
    for (int64_t i = 0; i < Frames && written; ++i)
        written = save.Write(BusFrame(i));
    return written && save.Commit();
}

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // glibc counts large blocks that it maps separately in hblkhd and not in uordblks, so growing
    // lists need the sum.
    return info.uordblks + info.hblkhd;
}

// What the converter does before it writes: every frame of the file read.
void ConvertRead(benchmark::State& state, const TTraceFormatInfo& format)
{
    if (!EnsureTrace(format)) {
        state.SkipWithError("trace not writable");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        QString error;
        const std::unique_ptr<TTraceReader> reader = OpenTrace(TracePath(format), error);
        TCanMsg frame;
        int64_t timeUs;
        // A reader that could not be opened ends the loop at once and shows as a "frames" counter
        // of 0.
        while (reader && reader->Next(frame, timeUs))
            ++frames;
    }
    state.counters["frames"] = double(frames) / double(state.iterations());
}

// "Aufzeichnung öffnen..." until the last frame is in both lists.
void Open(benchmark::State& state, const TTraceFormatInfo& format)
{
    if (!EnsureTrace(format)) {
        state.SkipWithError("trace not writable");
        return;
    }
    std::unique_ptr<TMainForm> main = MakeBenchMainForm();
    main->resize(1280, 1024);
    main->show();
    auto* trace = qobject_cast<TEmpfangForm*>(main->OpenChildWindow(QStringLiteral("TEmpfangForm")));
    // Only this window is switched to "Protokoll"; the second stays in the mode it opens in.
    trace->ProtokollRadio->click();
    auto* ids = qobject_cast<TEmpfangForm*>(main->OpenChildWindow(QStringLiteral("TEmpfangForm")));
    main->MdiArea()->tileSubWindows();
    QCoreApplication::processEvents();
    // The cast is unchecked and relies on MakeBenchMainForm giving the form a TScriptedPrompts.
    auto& prompts = static_cast<TScriptedPrompts&>(main->Prompts());
    double bytesPerFrame = 0;
    for (auto _ : state) {
        // Both lists are emptied before heapBefore is taken; frames left from an earlier pass
        // would make the growth look too small.
        trace->ListeLeeren();
        ids->ListeLeeren();
        malloc_trim(0);
        const size_t heapBefore = HeapInUse();
        prompts.FileNames = {TracePath(format)};
        main->actAufzeichnungOeffnen->trigger();
        // The reading advances while events are processed; WaitForMoreEvents sleeps between them
        // instead of spinning.
        while (main->OpenedRecording().Reading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The growth covers both windows but is divided by the frames of one: 400,000,000 bytes
        // over 10,000,000 entries would give 40 for the two lists together.
        bytesPerFrame = double(HeapInUse() - heapBefore) / double(trace->EntryCount());
        state.PauseTiming();
        if (trace->EntryCount() != size_t(Frames))
            state.SkipWithError("not every frame in the trace");
        main->actVerbinden->trigger();
        state.ResumeTiming();
    }
    state.counters["frames"] = double(trace->EntryCount());
    state.counters["ids"] = double(ids->EntryCount());
    state.counters["B/frame"] = bytesPerFrame;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which chooses its platform plugin on construction; a value
    // set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const TTraceFormat kind : {TTraceFormat::Candump, TTraceFormat::Blf}) {
        const TTraceFormatInfo& format = TraceFormatInfo(kind);
        const std::string name = format.Extension;
        // std::cref stores a reference, so the object TraceFormatInfo returns must outlive this
        // loop, until RunSpecifiedBenchmarks has finished. One iteration is fixed because a single
        // pass already handles ten million frames.
        benchmark::RegisterBenchmark(("BM_ConvertRead/" + name).c_str(), ConvertRead, std::cref(format))
            ->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark(("BM_Open/" + name).c_str(), Open, std::cref(format))
            ->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
