#pragma once

#include "bus/ReceptionQueue.h"
#include "core/CanDevice.h"
#include "core/MonotonicClock.h"
#include "core/RefreshClock.h"

#include <QObject>
#include <QThread>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct TAdapterInfo {
    QString SerialNumber;   // at most 9 characters, unique over all backends
    QString Description;    // e.g. "SocketCAN can0"
};

// Lists and creates the devices of one kind (simulator, Qt SerialBus, test fakes).
class TCanBackend {
public:
    virtual ~TCanBackend() = default;
    virtual bool ListDevices(QVector<TAdapterInfo>& devices) = 0;   // appends; false: listing failed
    virtual std::unique_ptr<TCanDevice> CreateDevice(const QString& serialNumber) = 0; // null when not ours
    // Virtual buses are listed even when no server of theirs answers.
    virtual void OfferVirtualBuses(bool) {}
};

// The driver the program talks to: the adapter list over all backends and the
// operations on the one adapter (index 0) it has open. The adapter lives on the driver's
// reading thread and is read there as soon as it signals, whatever the window's thread is
// doing. What it receives and reports waits in a TReceptionQueue and is handed on in order
// on the window's thread, on a beat of a TRefreshClock: at once after a pause, once per beat
// while frames flow. Every call into the adapter runs on the reading thread, and what the
// adapter queued during the call is handed on before the call returns.
class TCanDriver : public QObject {
    Q_OBJECT
public:
    // `time`: what the driver's own beat counts by until SetBeat gives it another.
    explicit TCanDriver(std::vector<std::unique_ptr<TCanBackend>> backends,
                        const TMonotonicClock& time = TMonotonicClock::System());
    ~TCanDriver() override;

    // Adapter list; false when a backend failed to list.
    bool DeviceCount(int& count);
    bool SerialNumber(int index, QString& serial);
    bool DeviceInfoList(QVector<TAdapterInfo>& devices);

    QString DeviceSnr;
    int CanSpeed = 3;

    int DriverOpen();                       // 0 = opened
    // Opens a device that is no adapter of a backend (a replay of a recording) in its
    // place; reports and answers as DriverOpen.
    int ReplayOpen(std::unique_ptr<TCanDevice> replay);
    void CanSetMode(int index, int mode, int flags);
    // What the adapter received and said up to its close is handed on; its status is not.
    void CanDeviceClose(int index);
    void DriverClose();
    // Taken when every frame was taken. Otherwise why the first refused one was not: that
    // frame and the ones after it did not reach the adapter. A frame whose identifier does
    // not fit its format never does.
    TTransmitResult CanTransmit(int index, const TCanMsg* frames, int count);
    // One frame, from any thread: it is handed to the adapter on the reading thread and the
    // caller waits for its answer there, never for the window's thread.
    TTransmitResult Transmit(const TCanMsg& frame);
    bool IsOpen() const { return Device != nullptr; }
    // The open adapter makes an error frame on request (the simulator does).
    bool SimulatesErrorFrames() const { return Device && Device->SimulatesErrorFrames(); }
    bool SimulateErrorFrame();
    // Runs `call` on the open device on its thread (a replay's controls). With `dropWaiting`
    // what it queued before and the windows did not get yet is dropped first: a replay that
    // starts again.
    void CallDevice(const std::function<void(TCanDevice&)>& call, bool dropWaiting = false);
    void OfferVirtualBuses(bool offer);

    // The beat received frames are handed on at (the screen's, so that they are shown on it).
    void SetBeat(TRefreshClock& beat);
    // Hands on what waits, in order, at most TakeFrames frames now and the rest on the next
    // turns of the event loop.
    void TakeReceived();
    static constexpr size_t TakeFrames = 8192;
    // Sees every frame on the reading thread before it is queued; null: none.
    void SetReceptionTap(TReceptionTap* tap);
    // The longest the reading thread went without queueing frames since the last call.
    int64_t TakeLongestReadGapUs() { return Queue.TakeLongestPushGapUs(); }

signals:
    // The driver begins to go: whoever transmits from a thread of its own stops now.
    void Ending();
    void CanRxDEvent(int index, const TCanMsg* frames, int count);
    void CanStatusEvent(int index, uint32_t deviceStatus);
    // Frames the queue had no room for, at the place they were lost.
    void CanLostEvent(int index, uint64_t count);
    void Diagnostic(const QString& line);

private:
    // Receives the reading thread's wakeups. It reads nothing of them before the queue's lock,
    // under which they were made.
    class TWaker : public QObject {
    public:
        explicit TWaker(TCanDriver& driver) : Driver(driver) {}

    protected:
        bool event(QEvent*) override;

    private:
        TCanDriver& Driver;
    };

    // Lives on the reading thread: tells the device there that the room it asked for is free.
    class TRoomWaker : public QObject {
    public:
        TCanDevice* Device = nullptr;   // the open one; used on the reading thread only

    protected:
        bool event(QEvent*) override;
    };

    std::unique_ptr<TCanDevice> CreateDevice(const QString& serialNumber);
    int OpenDevice(std::unique_ptr<TCanDevice> device);
    void StartReading();
    // Runs `call` on the reading thread; what it queued is handed on when it has run.
    void RunReading(const std::function<void()>& call);
    void ForwardSignals(TCanDevice& device);
    void Receive(const TCanMsg* frames, int count);
    void Woken();
    void ReleaseDevice();
    void SetTransmitting(TCanDevice* device);
    // Closes the device and brings it back to this thread. `handOn`: what it queued before
    // follows, but for its status.
    void Discard(TCanDevice& device, bool handOn);
    bool TakeAndDeliver(bool statuses);
    void DeliverTaken(bool statuses);
    void Lose(uint64_t count);
    void EndLosing();

    std::vector<std::unique_ptr<TCanBackend>> Backends;
    std::unique_ptr<TCanDevice> Device;
    QMetaObject::Connection Forwarded[3];   // of the device being opened or open
    // The open device as senders on other threads see it; held while one of them waits for it.
    std::mutex TransmitMutex;
    TCanDevice* Transmitting = nullptr;
    TWaker Waker{*this};
    TReceptionQueue Queue;
    QThread ReadingThread;
    QObject ReadingContext;                 // lives on the reading thread
    TRoomWaker RoomWaker;                   // lives on the reading thread
    TReceptionTap* Tap = nullptr;           // used on the reading thread only
    TRefreshClock OwnBeat;
    TRefreshClock* Beat = &OwnBeat;
    // Taken from the queue and being handed on; a handler may hand on the rest itself.
    std::vector<TCanMsg> Taken;
    std::vector<TReceptionQueue::TReport> TakenReports;
    uint64_t TakenFirst = 0;
    size_t NextFrame = 0;
    size_t NextReport = 0;
    bool Delivering = false;
    bool Losing = false;
    uint64_t LostWhileLosing = 0;
};
