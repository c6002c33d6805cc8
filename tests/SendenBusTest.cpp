// The send list on a real virtual CAN bus, heard by listeners that Telvarin does not own.
#include "bus/SerialBusBackend.h"
#include "tests/ManualClock.h"
#include "tests/SendenFixture.h"

#include <QCanBus>
#include <QCheckBox>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

constexpr int WaitMs = 5000;
const QString CanBusUtil = QStringLiteral("/usr/lib/qt6/bin/canbusutil");
const QString BusSerial = QStringLiteral("VBUS0001");

// A virtual bus of this test process alone, on a free port, so that other programs on the
// machine that use virtualcan do not mix into it.
QString PrivateBus()
{
    static const QString address = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return QStringLiteral("tcp://127.0.0.1:%1/can0").arg(probe.serverPort());
    }();
    return address;
}

quint16 PrivateBusPort() { return quint16(QUrl(PrivateBus()).port()); }

// Lists the private bus as Telvarin's one adapter; the device is the real Qt SerialBus one.
class TPrivateBusBackend : public TCanBackend {
public:
    bool ListDevices(QVector<TAdapterInfo>& devices) override
    {
        devices.push_back({BusSerial, QStringLiteral("VirtualCAN can0")});
        return true;
    }
    std::unique_ptr<TCanDevice> CreateDevice(const QString& serialNumber) override
    {
        if (serialNumber != BusSerial)
            return nullptr;
        return std::make_unique<TSerialBusDevice>(QStringLiteral("virtualcan"), PrivateBus(), QStringLiteral("VirtualCAN can0"));
    }
};

// "18FEF100   [3]  CA FE 01" or "     123   [2]  Remote Request" from `canbusutil -l`.
QString Normalised(const QString& line)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*([0-9A-F]+)\s+\[(\d+)\]\s*(.*)$)"));
    const QRegularExpressionMatch match = pattern.match(line);
    return match.hasMatch() ? QStringLiteral("%1 [%2] %3").arg(match.captured(1), match.captured(2), match.captured(3).trimmed())
                            : line;
}

} // namespace

class SendenBusTest : public SendenFixture {
protected:
    void SetUp() override
    {
        if (!QCanBus::instance()->plugins().contains(QStringLiteral("virtualcan")))
            GTEST_SKIP() << "the Qt SerialBus plugin virtualcan is not installed";
    }

    void OpenOnBus()
    {
        std::vector<std::unique_ptr<TCanBackend>> backends;
        backends.push_back(std::make_unique<TPrivateBusBackend>());
        ASSERT_NO_FATAL_FAILURE(OpenSendList({}, std::move(backends)));
        Main->Settings().ListenOnly = false;
    }

    void ConnectToBus()
    {
        Main->actVerbinden->trigger();
        ASSERT_TRUE(Main->Connection().Connected());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Main->Connection().DriverStatus() == DeviceStatus::CanRunning; }, WaitMs));
    }
};

TEST_F(SendenBusTest, RowSentByAClickReachesAnIndependentListener)
{
    ASSERT_TRUE(QFileInfo::exists(CanBusUtil)) << "canbusutil is missing (package libqt6serialbus6-bin)";
    QProcess listener;
    listener.start(CanBusUtil, {QStringLiteral("-l"), QStringLiteral("virtualcan"), PrivateBus()});
    ASSERT_TRUE(listener.waitForStarted(WaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] {   // the listener serves the bus
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, PrivateBusPort());
        return probe.waitForConnected(100);
    }, WaitMs));

    OpenOnBus();
    Main->actErweiterteID->trigger();
    ClickButton(Senden->HinzufuegenBtn);
    Type(0, 1, "$18FEF100");
    Type(1, 1, "3");
    Type(2, 1, "$CA");
    Type(3, 1, "$FE");
    Type(4, 1, "$01");
    Type(0, 2, "$1ABCDE");
    Type(1, 2, "2");
    Type(2, 2, "$55");
    Space(10, 2);                                   // T: remote frame

    QStringList lines;
    QByteArray pending;
    const auto heard = [&](const QStringList& expected) {
        pending += listener.readAllStandardOutput();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            lines << Normalised(QString::fromUtf8(pending.left(end)));
            pending.remove(0, end + 1);
        }
        return std::all_of(expected.begin(), expected.end(), [&](const QString& line) { return lines.contains(line); });
    };
    // One click per row, repeated only while the listener may still be joining the bus.
    const auto clickUntilHeard = [&](std::initializer_list<int> gridRows, const QStringList& expected) {
        for (int i = 0; i < WaitMs / 100 && !heard(expected); ++i) {
            for (int gridRow : gridRows)
                Click(13, gridRow);
            static_cast<void>(QTest::qWaitFor([&] { return heard(expected); }, 100));
        }
        return heard(expected);
    };

    ASSERT_NO_FATAL_FAILURE(ConnectToBus());
    EXPECT_TRUE(clickUntilHeard({1, 2}, {"18FEF100 [3] CA FE 01", "001ABCDE [2] Remote Request"})) << lines.join('\n').toStdString();

    Main->actVerbinden->trigger();                  // the identifier mode changes only while disconnected
    Main->actStandardID->trigger();
    Type(0, 1, "$123");
    Type(1, 1, "8");
    for (int col = 2; col <= 9; ++col)
        Type(col, 1, QString("$%1").arg((col - 1) * 0x11, 2, 16, QLatin1Char('0')));
    ASSERT_NO_FATAL_FAILURE(ConnectToBus());
    EXPECT_TRUE(clickUntilHeard({1}, {"123 [8] 11 22 33 44 55 66 77 88"})) << lines.join('\n').toStdString();

    for (const QString& line : lines)
        EXPECT_TRUE(QStringList({"18FEF100 [3] CA FE 01", "001ABCDE [2] Remote Request", "123 [8] 11 22 33 44 55 66 77 88"})
                        .contains(line))
            << line.toStdString();
    listener.terminate();
    if (!listener.waitForFinished(WaitMs))
        listener.kill();
}

// Driven by the test's clock, a row at 10 ms goes out 100 times in a second; the frames
// reach an independent peer, and nothing more follows.
TEST_F(SendenBusTest, AutoRowWithInterval10GoesOut100TimesInASecond)
{
    std::unique_ptr<QCanBusDevice> peer(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), PrivateBus()));
    ASSERT_TRUE(peer);
    QList<QCanBusFrame> received;
    QObject::connect(peer.get(), &QCanBusDevice::framesReceived, peer.get(), [&] { received += peer->readAllFrames(); });
    ASSERT_TRUE(peer->connectDevice());
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->state() == QCanBusDevice::ConnectedState; }, WaitMs));

    OpenOnBus();
    ASSERT_NO_FATAL_FAILURE(ConnectToBus());
    TManualClock now;
    Senden->SetClock(now);
    Type(0, 1, "$2A0");
    Type(1, 1, "1");
    Type(2, 1, "$7E");
    Type(12, 1, "10");                              // the first goes out one interval after the start
    Space(11, 1);
    ClickButton(Senden->HinzufuegenBtn);
    Type(0, 2, "$2A1");                             // sent by hand at the end, after all the others

    Senden->GeneralChecker->setChecked(true);
    for (int64_t ms = 0; ms <= 1009; ++ms) {
        now.SetMs(ms);
        Senden->AutoSendenTick();
        if (ms == 9) {
            EXPECT_EQ(Main->TxCount, 0u);
        }
    }
    Senden->GeneralChecker->setChecked(false);
    EXPECT_EQ(Main->TxCount, 100u);
    Click(13, 2);

    // The bus keeps the order: once the last frame is in, every one before it is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty() && received.last().frameId() == 0x2A1u; }, WaitMs))
        << received.size();
    ASSERT_EQ(received.size(), 101);
    for (const QCanBusFrame& frame : received.first(100)) {
        EXPECT_EQ(frame.frameId(), 0x2A0u);
        EXPECT_FALSE(frame.hasExtendedFrameFormat());
        EXPECT_EQ(frame.payload(), QByteArray(1, '\x7E'));
    }
    peer->disconnectDevice();
}
