/*
 * Connects a simulated CAN bus with three recorders listening at once, one per trace format, and
 * then has an external Python script read the start date back from each file. The dates must lie
 * between two wall-clock readings, one taken before the driver opens and one after the first
 * frames have arrived. The recorders are started and connected first, then the driver opens, and
 * it closes before they stop.
 */
#include "bus/CanDriver.h"
#include "bus/SimulatorBackend.h"
#include "traces/CanRecorder.h"
#include "traces/TraceFormat.h"
#include "tests/LocalZone.h"

#include <QDateTime>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// python-can dates a live recording from the simulator (ASC header, BLF start, TRC start)
// at the wall clock when it was connected, also in a zone with summer time.
TEST(LiveRecordingTest, PythonCanReadsTheDateOfALiveRecording)
{
    // Set before any recorder starts or Python is launched: the child process inherits the
    // environment, so writer and reader share one local zone.
    const TLocalZone zone;
    QTemporaryDir folder;
    std::vector<std::unique_ptr<TCanBackend>> backends;
    backends.push_back(std::make_unique<TSimulatorBackend>());
    TCanDriver driver(std::move(backends));
    driver.DeviceSnr = TSimulatorBackend::SerialNumber;
    QStringList arguments = {QStringLiteral(TELVARIN_PEER_SCRIPTS "/read_start_dates.py")};
    std::vector<std::unique_ptr<TCanRecorder>> recorders;
    for (const TTraceFormat format : {TTraceFormat::Asc, TTraceFormat::Blf, TTraceFormat::Trc}) {
        arguments << folder.filePath(QStringLiteral("aufnahme.") + QLatin1String(TraceFormatInfo(format).Extension));
        recorders.push_back(std::make_unique<TCanRecorder>());
        ASSERT_TRUE(recorders.back()->Start(arguments.back(), format));
    }
    int received = 0;
    // Connected before the driver opens, so the first frames reach the recorders too.
    QObject::connect(&driver, &TCanDriver::CanRxDEvent, [&](int, const TCanMsg* frames, int count) {
        for (const auto& recorder : recorders)
            recorder->Record(frames, count);
        received += count;
    });
    const double beforeS = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
    ASSERT_EQ(driver.DriverOpen(), 0);
    driver.CanSetMode(0, CanMode::Start, CanMode::ClearAll);
    // Waiting this way keeps the event loop running while frames are awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received > 0; }, 10000));
    // The first frame is dated by its time on the bus, which is before it was received.
    const double afterS = double(QDateTime::currentMSecsSinceEpoch() + 1) / 1000;
    driver.DriverClose();
    for (const auto& recorder : recorders)
        EXPECT_GT(recorder->Stop(), 0);

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QList<QByteArray> dates = python.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(dates.size(), 3);
    for (qsizetype i = 0; i < dates.size(); ++i) {
        // The script's own path is argument 0, so date 0 belongs to file argument 1.
        SCOPED_TRACE(arguments[i + 1].toStdString());
        EXPECT_GE(dates[i].toDouble(), beforeS);
        EXPECT_LE(dates[i].toDouble(), afterS);
    }
}

