/*
 * Measures how the program copes with received frames and writes the figures as key=value text.
 * The driver's batch signal feeds the frame counters and the order check, an event filter on the
 * application counts paints and watches for the Pause key, and a timer measures its own lateness.
 * The first batch starts the timing; Pause ends the lateness and read gap measurements while
 * frames and paints go on being counted. The report is written once, at aboutToQuit or in the
 * destructor, whichever comes first.
 */
#include "app/BenchProbe.h"

#include "bus/CanDriver.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <map>

namespace {
constexpr int TickMs = 10;
}

TBenchProbe* TBenchProbe::StartFromEnvironment(TCanDriver& driver, QObject* parent)
{
    const QString path = qEnvironmentVariable("TELVARIN_BENCH");
    if (path.isEmpty())
        return nullptr;
    auto* probe = new TBenchProbe(path, driver, parent);
    bool ok = false;
    const int quitMs = qEnvironmentVariableIntValue("TELVARIN_BENCH_QUIT_MS", &ok);
    // A missing, unreadable, zero or negative value arms no timer, and the program runs until it
    // is closed.
    if (ok && quitMs > 0)
        QTimer::singleShot(quitMs, QCoreApplication::instance(), &QCoreApplication::quit);
    return probe;
}

TBenchProbe::TBenchProbe(const QString& reportPath, TCanDriver& driver, QObject* parent)
    : QObject(parent), ReportPath(reportPath), Driver(driver)
{
    connect(&driver, &TCanDriver::CanRxDEvent, this, [this](int, const TCanMsg* frames, int count) { OnBatch(frames, count); });
    HoldMs = qEnvironmentVariableIntValue("TELVARIN_BENCH_HOLD_MS");
    bool ok = false;
    // Without a readable value the default of 3000 stays. The hold time above becomes 0 in that
    // case, which means no hold.
    if (const int at = qEnvironmentVariableIntValue("TELVARIN_BENCH_HOLD_AT_MS", &ok); ok)
        HoldAtMs = at;
    // Its wakeups cost a measurable share of a quiet program's CPU.
    TickEnabled = qEnvironmentVariable("TELVARIN_BENCH_STALL") != QLatin1String("0");
    Tick.setTimerType(Qt::PreciseTimer);
    Tick.setInterval(TickMs);
    connect(&Tick, &QTimer::timeout, this, &TBenchProbe::OnTick);
    // Installed on the application object, the filter sees the events of all objects in the main
    // thread before their receivers do.
    QCoreApplication::instance()->installEventFilter(this);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &TBenchProbe::WriteReport);
}

TBenchProbe::~TBenchProbe()
{
    WriteReport();
}

bool TBenchProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Pause) {
        // Taken only the first time: Pause may be pressed again, and a single press may pass the
        // filter for several objects.
        if (!StallEnded)
            MaxReadGapUs = Driver.TakeLongestReadGapUs();
        StallEnded = true;   // the bench is done measuring; a screenshot may hold up the display now
        Tick.stop();
    }
    if (event->type() == QEvent::Paint) {
        ++Paints;
        const QObject* owner = watched->parent();
        // The cells of a message grid are painted on the viewport of a TMessageGrid.
        const auto* grid = qobject_cast<const QAbstractScrollArea*>(owner);
        // Only the viewport counts as the grid's cells; other children of the same grid go into
        // the general counts alone.
        if (grid && grid->viewport() == watched && owner->inherits("TMessageGrid"))
            ++GridPaints;
        TPaintCount& count = PaintsByKind[{watched->metaObject(), owner ? owner->metaObject() : nullptr}];
        ++count.Paints;
        // The rectangles of a region do not overlap, so their areas add up without counting a
        // pixel twice: 100 x 20 and 50 x 10 give 2500.
        for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
            count.Pixels += int64_t(rect.width()) * rect.height();
    }
    // The probe only watches; returning true would keep the event from its receiver.
    return false;
}

void TBenchProbe::OnBatch(const TCanMsg* frames, int count)
{
    // Entered until the first frames are counted below, so the hold is scheduled at the start of
    // the traffic and not again later.
    if (Frames == 0) {
        Driver.TakeLongestReadGapUs();   // counted while frames flow
        if (HoldMs > 0)
            QTimer::singleShot(HoldAtMs, this, [this] { QThread::msleep(HoldMs); });
    }
    CheckOrder(frames, count);
    Frames += count;
    ++Batches;
    LastBatchWallMs = QDateTime::currentMSecsSinceEpoch();
    // Both clocks start together with the timer, so the first tick already has a valid starting
    // point. StallEnded keeps later batches from starting the timer again after Pause.
    if (TickEnabled && !StallEnded && !Tick.isActive()) {
        Tick.start();
        SinceTick.start();
        SinceFirstBatch.start();
    }
}

void TBenchProbe::CheckOrder(const TCanMsg* frames, int count)
{
    for (int i = 0; i < count; ++i) {
        // Such frames hold no full sequence number. They leave LastSequence alone, so the next
        // usable frame is compared with the last usable one.
        if ((frames[i].Flags & (DriverFlags::Error | DriverFlags::Remote)) || (frames[i].Flags & DriverFlags::LengthMask) < 4)
            continue;
        // Lowest byte first: 01 02 00 00 gives 513. The top byte is made unsigned before the
        // shift, since 0x80 or more would reach the sign bit of an int.
        const uint32_t sequence = frames[i].Data[0] | frames[i].Data[1] << 8 | frames[i].Data[2] << 16
                                | uint32_t(frames[i].Data[3]) << 24;
        // The first frame has nothing to follow and is no break. The addition wraps, so 0
        // correctly follows 0xFFFFFFFF. After 5, 7, 8 there is one break, because 8 is compared
        // with 7.
        if (LastSequence && sequence != *LastSequence + 1)
            ++OrderBreaks;
        LastSequence = sequence;
    }
}

void TBenchProbe::OnTick()
{
    // Lateness counts from the previous tick, not from a fixed schedule: a tick 35 ms after the
    // last one is 25 ms late.
    const int64_t lateMs = SinceTick.restart() - TickMs;
    if (lateMs > MaxLateMs) {
        MaxLateMs = lateMs;
        // The moment the late tick arrived, which is the end of the stall rather than its start.
        MaxLateAtMs = SinceFirstBatch.elapsed();
    }
}

void TBenchProbe::WriteReport()
{
    if (Reported)
        return;
    // Set before the file is opened, so a failed open is not tried again by the second caller.
    Reported = true;
    // After Pause the value taken at that moment stands; otherwise the gap is fetched here.
    if (!StallEnded)
        MaxReadGapUs = Driver.TakeLongestReadGapUs();
    QFile file(ReportPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(QStringLiteral("frames=%1\nbatches=%2\nlast_batch_ms=%3\ngrid_paints=%4\npaints=%5\n")
                   .arg(Frames).arg(Batches).arg(LastBatchWallMs).arg(GridPaints).arg(Paints).toUtf8());
    file.write(QStringLiteral("read_gap_ms=%1\norder_breaks=%2\nhold_ms=%3\n")
                   .arg(double(MaxReadGapUs) / 1000.0, 0, 'f', 1).arg(OrderBreaks).arg(HoldMs).toUtf8());
    if (TickEnabled)
        file.write("max_late_ms=" + QByteArray::number(MaxLateMs) + "\nmax_late_at_ms=" + QByteArray::number(MaxLateAtMs)
                   + '\n');
    std::map<QByteArray, TPaintCount> byName;   // two classes may share a name
    for (auto kind = PaintsByKind.cbegin(); kind != PaintsByKind.cend(); ++kind) {
        QByteArray name = kind.key().first->className();
        // A child reads as its class followed by the parent's in angle brackets; a widget without
        // a parent has its class name alone.
        if (kind.key().second)
            name += QByteArray("<") + kind.key().second->className() + '>';
        TPaintCount& count = byName[name];
        count.Paints += kind->Paints;
        count.Pixels += kind->Pixels;
    }
    for (const auto& [name, count] : byName)
        file.write("paints." + name + '=' + QByteArray::number(count.Paints) + " pixels="
                   + QByteArray::number(count.Pixels) + '\n');
}
