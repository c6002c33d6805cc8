// The bus side of the bus bench: a virtualcan server, a frame generator and the bare
// counting receiver that is the floor Telvarin is compared with. Qt Core and SerialBus
// only, so the floor pays exactly what Qt's transport costs.
//
//   busbench server <ms>                 holds the virtualcan server (on can1: it gets no frames)
//   busbench send <rate> <dlc> <ms>      sends <rate> frames/s of <dlc> bytes on can0 for <ms>
//   busbench count <ms>                  counts what arrives on can0 for <ms>
//
// send prints "sent=<n>" and "stop_ms=<wall clock ms>"; count prints "frames=<n>",
// "last_ms=<wall clock ms of the last frame>" and "max_gap_ms=<longest time between two reads
// that brought frames>".

#include <QCanBus>
#include <QCanBusDevice>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<QCanBusDevice> OpenBus(const QString& channel)
{
    QString error;
    std::unique_ptr<QCanBusDevice> bus(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), channel, &error));
    if (!bus || !bus->connectDevice()) {
        std::fprintf(stderr, "busbench: cannot open virtualcan %s: %s\n", qPrintable(channel), qPrintable(error));
        return nullptr;
    }
    return bus;
}

int Server(QCoreApplication& app, int ms)
{
    const auto bus = OpenBus(QStringLiteral("can1"));
    if (!bus)
        return 1;
    QTimer::singleShot(ms, &app, &QCoreApplication::quit);
    return app.exec();
}

int Count(QCoreApplication& app, int ms)
{
    const auto bus = OpenBus(QStringLiteral("can0"));
    if (!bus)
        return 1;
    qint64 frames = 0;
    qint64 lastMs = 0;
    QElapsedTimer sinceRead;
    qint64 maxGapUs = 0;
    QObject::connect(bus.get(), &QCanBusDevice::framesReceived, [&] {
        frames += bus->readAllFrames().size();
        lastMs = QDateTime::currentMSecsSinceEpoch();
        if (sinceRead.isValid())
            maxGapUs = std::max(maxGapUs, sinceRead.nsecsElapsed() / 1000);
        sinceRead.start();
    });
    QTimer::singleShot(ms, &app, &QCoreApplication::quit);
    const int result = app.exec();
    std::printf("frames=%lld\nlast_ms=%lld\nmax_gap_ms=%.1f\n", frames, lastMs, double(maxGapUs) / 1000.0);
    return result;
}

// Paced by the clock: every millisecond it sends what is due by then.
int Send(QCoreApplication& app, int rate, int dlc, int ms)
{
    const auto bus = OpenBus(QStringLiteral("can0"));
    if (!bus)
        return 1;
    qint64 sent = 0;
    qint64 stopMs = 0;
    QElapsedTimer clock;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    pace.setInterval(1);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const qint64 elapsed = std::min<qint64>(clock.elapsed(), ms);
        const qint64 due = rate * elapsed / 1000;
        for (; sent < due; ++sent) {
            QByteArray payload(dlc, '\0');
            for (int i = 0; i < dlc; ++i)
                payload[i] = char(sent >> (8 * (i % 4)));
            // 64 identifiers: the "ID Liste" keeps changing rows without growing.
            bus->writeFrame(QCanBusFrame(QCanBusFrame::FrameId(0x100 + sent % 64), payload));
        }
        if (elapsed >= ms) {
            pace.stop();
            stopMs = QDateTime::currentMSecsSinceEpoch();
            QTimer::singleShot(500, &app, &QCoreApplication::quit);   // lets the socket empty
        }
    });
    QObject::connect(bus.get(), &QCanBusDevice::stateChanged, [&](QCanBusDevice::CanBusDeviceState state) {
        if (state == QCanBusDevice::ConnectedState) {
            clock.start();
            pace.start();
        }
    });
    const int result = app.exec();
    std::printf("sent=%lld\nstop_ms=%lld\n", sent, stopMs);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto number = [&](int index) { return index < args.size() ? args[index].toInt() : 0; };
    const QString mode = args.value(1);
    if (mode == QLatin1String("server") && args.size() == 3)
        return Server(app, number(2));
    if (mode == QLatin1String("count") && args.size() == 3)
        return Count(app, number(2));
    if (mode == QLatin1String("send") && args.size() == 5)
        return Send(app, number(2), number(3), number(4));
    std::fprintf(stderr, "usage: busbench server <ms> | send <rate> <dlc> <ms> | count <ms>\n");
    return 2;
}
