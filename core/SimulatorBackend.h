#pragma once

#include "core/CanDriver.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <vector>

// An in-process bus with a few simulated control units, and Telvarin as a second
// node on it: what Telvarin transmits comes back as received. Also the place where
// tests push frames and status reports in.
class TSimulatorDevice : public TCanDevice {
    Q_OBJECT
public:
    TSimulatorDevice();

    bool Open(int speedIndex) override;
    void Start(bool listenOnly) override;
    void Reset() override;
    void Transmit(const TCanMsg& frame) override;
    void Close() override;

    bool IsOpen() const { return Opened; }

    // Delivered at once, as one batch.
    void InjectFrames(const TCanMsg* frames, int count);
    void InjectStatus(uint32_t deviceStatus);
    // Switches the simulated control units off (loop-back keeps working).
    void SetTrafficEnabled(bool enabled) { TrafficEnabled = enabled; }
    // Frames that went onto the bus since the device was created; the last 256 are kept.
    int TransmittedCount() const { return TransmitCount; }
    const std::deque<TCanMsg>& RecentlyTransmitted() const { return Recent; }

private:
    void Generate();
    void ClearLoopBack();
    int64_t NowUs() const;
    bool TakeNextFrame(int64_t nowUs, TCanMsg& frame);

    QTimer GenerateTimer;
    QElapsedTimer Clock;                 // monotonic, started at Open
    std::vector<int64_t> DueUs;          // next due time per simulated unit
    std::vector<uint32_t> SentCount;     // frames sent per simulated unit
    std::vector<TCanMsg> Batch;          // reused for every delivery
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
    static inline const QString SerialNumber = QStringLiteral("SIM00001");
    static inline const QString Description = QStringLiteral("Telvarin Simulator");

    bool ListDevices(QVector<TAdapterInfo>& devices) override;
    std::unique_ptr<TCanDevice> CreateDevice(const QString& serialNumber) override;

    // The simulator that is open now, or nullptr.
    TSimulatorDevice* OpenDevice() const;

private:
    QPointer<TSimulatorDevice> Current;
};
