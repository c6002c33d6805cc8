// Reading a large DBC file and decoding the signals of frames with it.
#include "databases/Dbc.h"
#include "databases/SignalDecode.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

// 1,000 messages of 10 signals each, both byte orders, with comments, value texts and cycle times.
QString LargeDbcText()
{
    QString text = QStringLiteral("VERSION \"\"\n\nNS_ :\n\tCM_\n\tVAL_\n\nBS_:\n\nBU_: Motor Anzeige\n\n");
    QString tail;
    for (int m = 0; m < 1000; ++m) {
        const int id = 0x100 + m;
        text += QStringLiteral("BO_ %1 Nachricht_%2: 8 Motor\n").arg(id).arg(m);
        for (int s = 0; s < 10; ++s) {
            const bool intel = s % 2 == 0;
            const int start = intel ? s * 6 : s * 6 + 5;
            text += QStringLiteral(" SG_ Signal_%1 : %2|6@%3%4 (0.1,-40) [-40|100] \"km/h\" Anzeige\n")
                        .arg(s).arg(start).arg(intel ? 1 : 0).arg(QChar(s % 3 == 0 ? u'-' : u'+'));
        }
        text += u'\n';
        tail += QStringLiteral("CM_ BO_ %1 \"Nachricht %2\nzweite Zeile\";\n").arg(id).arg(m);
        tail += QStringLiteral("BA_ \"GenMsgCycleTime\" BO_ %1 100;\n").arg(id);
        tail += QStringLiteral("VAL_ %1 Signal_0 0 \"aus\" 1 \"ein\" ;\n").arg(id);
    }
    return text + tail;
}

qsizetype SignalCount(const TDbcDatabase& database)
{
    qsizetype count = 0;
    for (const TDbcMessage& message : database.Messages)
        count += message.Signals.size();
    return count;
}

void BM_ReadLargeDbc(benchmark::State& state)
{
    const QString text = LargeDbcText();
    qsizetype signalCount = 0;
    for (auto _ : state) {
        TDbcDatabase database;
        QString error;
        if (!ParseDbcText(text, QStringLiteral("gross.dbc"), database, error))
            state.SkipWithError(qPrintable(error));
        signalCount = SignalCount(database);
    }
    state.counters["signals"] = double(signalCount);
}
BENCHMARK(BM_ReadLargeDbc)->Unit(benchmark::kMillisecond);

// A comment whose quote is never closed, then `kilobytes` KB of ordinary messages: the
// reader looks for the closing quote to the end of the file, once over each line.
QString StrayQuoteDbcText(qsizetype kilobytes)
{
    QString text = QStringLiteral("CM_ \"x\n");
    for (int m = 0; text.size() < kilobytes * 1024; ++m) {
        text += QStringLiteral("BO_ %1 Nachricht_%1: 8 Motor\n").arg(m);
        for (int s = 0; s < 4; ++s)
            text += QStringLiteral(" SG_ Signal_%1 : %2|8@1+ (0.1,-40) [-40|100] \"km/h\" Anzeige\n").arg(s).arg(s * 8);
    }
    return text;
}

// Bytes per second stay the same at every size when the time grows linearly.
void BM_RefuseStrayQuote(benchmark::State& state)
{
    const QString text = StrayQuoteDbcText(state.range(0));
    for (auto _ : state) {
        TDbcDatabase database;
        QString error;
        if (ParseDbcText(text, QStringLiteral("kaputt.dbc"), database, error))
            state.SkipWithError("the open quote was not refused");
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetComplexityN(text.size());
}
BENCHMARK(BM_RefuseStrayQuote)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Bytes handed out by the allocator, large blocks (mapped on their own) included.
double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// What a loaded database keeps on the heap (names, units, comments, value texts included),
// per signal: the allocator's bytes in use while it lives, less those before reading.
void BM_LoadedDatabaseMemory(benchmark::State& state)
{
    const QString text = LargeDbcText();
    QString error;
    {
        TDbcDatabase warmUp;   // the reader's patterns are made once, on first use
        ParseDbcText(text, QStringLiteral("gross.dbc"), warmUp, error);
    }
    double bytesPerSignal = 0.0;
    for (auto _ : state) {
        const double before = HeapInUse();
        TDbcDatabase database;
        if (!ParseDbcText(text, QStringLiteral("gross.dbc"), database, error))
            state.SkipWithError(qPrintable(error));
        bytesPerSignal = (HeapInUse() - before) / double(SignalCount(database));
    }
    state.counters["bytes_per_signal"] = bytesPerSignal;
}
BENCHMARK(BM_LoadedDatabaseMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeSignals(benchmark::State& state)
{
    TDbcDatabase database;
    QString error;
    ParseDbcText(LargeDbcText(), QStringLiteral("gross.dbc"), database, error);
    const TDbcMessage& message = database.Messages.first();
    const uchar data[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    for (auto _ : state) {
        for (const TDbcSignal& signal : message.Signals)
            benchmark::DoNotOptimize(SignalPhysicalValue(signal, ExtractSignalBits(signal, data, 8)));
    }
    state.SetItemsProcessed(state.iterations() * message.Signals.size());
}
BENCHMARK(BM_DecodeSignals);

} // namespace

BENCHMARK_MAIN();
