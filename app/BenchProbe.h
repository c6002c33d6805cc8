#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <utility>

class TCanDriver;
struct TCanMsg;

// Counters for the bus bench (bench/bus/), switched on by the environment variable
// TELVARIN_BENCH naming a report file; TELVARIN_BENCH_QUIT_MS ends the program after
// that many milliseconds. Counts received frames and batches, paints of the message
// grids' cells and of all widgets (by kind of widget and its parent, with the pixels
// painted), and how late a 10 ms timer fired once frames had started to arrive: the
// longest time the window could not have reacted to input, until the key Pause ends that
// measurement. TELVARIN_BENCH_STALL=0 leaves that timer out. TELVARIN_BENCH_HOLD_MS holds the
// window's thread that long, once, TELVARIN_BENCH_HOLD_AT_MS (3000) after the first batch, as a
// busy handler would. The report also gives the longest gap between two reads of the adapter
// on the driver's reading thread while frames flow, and how often a frame's sequence number (the first four data bytes the
// bench's sender writes) did not follow the one before.
class TBenchProbe : public QObject {
    Q_OBJECT
public:
    // Nothing when the variable is not set.
    static TBenchProbe* StartFromEnvironment(TCanDriver& driver, QObject* parent);

    TBenchProbe(const QString& reportPath, TCanDriver& driver, QObject* parent);
    ~TBenchProbe() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnBatch(const TCanMsg* frames, int count);
    void CheckOrder(const TCanMsg* frames, int count);
    void OnTick();
    void WriteReport();

    QString ReportPath;
    TCanDriver& Driver;
    QTimer Tick;
    QElapsedTimer SinceTick;
    QElapsedTimer SinceFirstBatch;
    int64_t Frames = 0;
    int64_t Batches = 0;
    int64_t LastBatchWallMs = 0;
    int64_t GridPaints = 0;
    int64_t Paints = 0;
    struct TPaintCount {
        int64_t Paints = 0;
        int64_t Pixels = 0;
    };
    // By the classes of the widget and its parent (null: none); named only for the report.
    using TPaintKind = std::pair<const QMetaObject*, const QMetaObject*>;
    QHash<TPaintKind, TPaintCount> PaintsByKind;
    int64_t MaxLateMs = 0;
    int64_t MaxLateAtMs = 0;   // when, after the first batch
    int64_t MaxReadGapUs = 0;
    int64_t HoldMs = 0;
    int64_t HoldAtMs = 3000;
    std::optional<uint32_t> LastSequence;
    int64_t OrderBreaks = 0;
    bool TickEnabled = true;
    bool StallEnded = false;
    bool Reported = false;
};
