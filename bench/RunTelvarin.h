#pragma once

#include <QProcess>
#include <QStringList>
#include <benchmark/benchmark.h>

// The whole program built beside the bench (TELVARIN_BINARY), its start included, once per
// iteration with its standard output to /dev/null; `frames` it reads each time.
inline void RunTelvarinToDevNull(benchmark::State& state, const QStringList& arguments, int64_t frames)
{
    for (auto _ : state) {
        QProcess telvarin;
        telvarin.setStandardOutputFile(QProcess::nullDevice());
        telvarin.start(QStringLiteral(TELVARIN_BINARY), arguments);
        if (!telvarin.waitForFinished(-1) || telvarin.exitCode() != 0) {
            state.SkipWithError("Telvarin failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
