#pragma once

#include "bus/CanDriver.h"
#include "core/MonotonicClock.h"

#include <QPointer>
#include <QTimer>
#include <deque>
#include <optional>
#include <vector>

// An in-process bus with a few simulated control units, and Telvarin as a second
// node on it: what Telvarin transmits comes back as received. Also the place where
// tests push frames and status reports in.
class TSimulatorDevice : public TCanDevice {
    Q_OBJECT
public:
    explicit TSimulatorDevice(const TMonotonicClock& time);

    bool Open(int speedIndex) override;
    void Start(bool listenOnly) override;
    void Reset() override;
    // Frames wait in a transmit buffer of TransmitBufferSize frames and go onto the bus
    // as fast as its bit rate lets them; a full buffer takes no more.
    TTransmitResult Transmit(const TCanMsg& frame) override;
    void Close() override;

    bool IsOpen() const { return Opened; }

    // Delivered at once, as one batch, on the thread the device lives on.
    void InjectFrames(const TCanMsg* frames, int count);
    void InjectStatus(uint32_t deviceStatus);
    // A stuff error as a controller reports it, delivered at once with the bus's time, after
    // the frames due before it. Delivered frames are dated by the wall clock at opening plus
    // the bus's time since; injected ones keep the time they carry.
    bool SimulateErrorFrame() override;
    bool SimulatesErrorFrames() const override { return true; }
    // Switches the simulated control units off (loop-back keeps working); on the thread the
    // device lives on.
    void SetTrafficEnabled(bool enabled);
    static constexpr size_t TransmitBufferSize = 256;

    // Frames taken for the bus since the device was created; the last 256 are kept.
    int TransmittedCount() const { return TransmitCount; }
    const std::deque<TCanMsg>& RecentlyTransmitted() const { return Recent; }

private:
    void Generate();
    void DeliverDue(std::optional<TCanMsg> last);
    void ClearQueues();
    int64_t NowUs() const;
    bool TakeNextFrame(int64_t nowUs, TCanMsg& frame);
    void CarryTransmitBuffer(int64_t nowUs);
    int64_t OnBusUs(const TCanMsg& frame) const;   // how long the frame takes on the bus

    const TMonotonicClock& Time;
    int64_t OpenedUs = 0;                // the bus's time counts from Open
    int64_t OpenedWallUs = 0;            // the wall clock at Open, which delivered frames count from
    QTimer GenerateTimer;
    std::vector<int64_t> DueUs;          // next due time per simulated unit
    std::vector<uint32_t> SentCount;     // frames sent per simulated unit
    std::vector<TCanMsg> Batch;          // reused for every delivery
    std::deque<TCanMsg> TransmitBuffer;  // taken, not yet on the bus; time: when taken
    int64_t BusFreeUs = 0;               // when the bus is free for the next frame
    int BitRate = 0;                     // bits per second
    std::vector<TCanMsg> LoopBack;       // transmitted, not yet delivered back
    size_t LoopBackNext = 0;             // first of LoopBack not yet in Batch
    std::deque<TCanMsg> Recent;
    int TransmitCount = 0;
    bool Opened = false;
    bool TrafficEnabled = true;
};

// Always lists the one simulator.
class TSimulatorBackend : public TCanBackend {
public:
    explicit TSimulatorBackend(const TMonotonicClock& time = TMonotonicClock::System()) : Time(time) {}

    static inline const QString SerialNumber = QStringLiteral("SIM00001");
    static inline const QString Description = QStringLiteral("Telvarin Simulator");

    bool ListDevices(QVector<TAdapterInfo>& devices) override;
    std::unique_ptr<TCanDevice> CreateDevice(const QString& serialNumber) override;

    // The simulator that is open now, or nullptr.
    TSimulatorDevice* OpenDevice() const;
    // Whether the simulated units of devices created from now on send: tests that want
    // only their own frames switch them off before connecting.
    void SetTrafficEnabled(bool enabled) { Traffic = enabled; }

private:
    const TMonotonicClock& Time;
    bool Traffic = true;
    QPointer<TSimulatorDevice> Current;
};
