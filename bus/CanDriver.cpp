/*
 * Carries an adapter's traffic between two threads: what the device emits on the reading thread
 * goes straight into the queue, and TakeAndDeliver turns the queue's content back into signals on
 * the driver's thread. Opening connects the signals, moves the device over and only then calls
 * Open; Discard closes it, cuts the connections and brings it home. Device belongs to the driver's
 * thread, while Transmitting is the same pointer for senders elsewhere and changes only under
 * TransmitMutex. NextFrame, NextReport and Delivering are shared by the take loop and Discard,
 * because a handler may close the device in the middle of a batch.
 */
#include "bus/CanDriver.h"

#include "core/ThreadCall.h"

#include <QCoreApplication>
#include <QEvent>

using namespace DeviceStatus;

TCanDriver::TCanDriver(std::vector<std::unique_ptr<TCanBackend>> backends, const TMonotonicClock& time)
    : Backends(std::move(backends))
    // Posted by the reading thread when something waits and no take is due yet.
    , Queue([this] { QCoreApplication::postEvent(&Waker, new QEvent(QEvent::User)); })
    , OwnBeat(time)
{
    ReadingThread.setObjectName(QStringLiteral("CanReader"));
    // Take calls this with the queue's lock held, so it only posts an event; the device is told
    // later, on its own thread, and can then ask the queue again without a deadlock.
    Queue.SetRoomFreed([this] { QCoreApplication::postEvent(&RoomWaker, new QEvent(QEvent::User)); });
    // A take brings at most TakeFrames frames and the queue holds at most ReportCapacity reports,
    // so neither vector has to grow while frames flow.
    Taken.reserve(TakeFrames);
    TakenReports.reserve(TReceptionQueue::ReportCapacity);
    connect(&OwnBeat, &TRefreshClock::Tick, this, &TCanDriver::TakeReceived);
}

TCanDriver::~TCanDriver()
{
    emit Ending();
    // The backends go with the driver, so the device must not outlive it.
    SetTransmitting(nullptr);
    // Nothing is handed on any more: what still waits in the queue is dropped. The device itself
    // is deleted with the members, before Backends, which is declared ahead of it.
    if (Device)
        Discard(*Device, false);
    // Needs the reading thread still running, since a tap can only be sent home from the thread it
    // lives on.
    SetReceptionTap(nullptr);
    // The thread must have ended before the members go: ReadingContext and RoomWaker live on it,
    // and a QThread may not be destroyed while it runs.
    ReadingThread.quit();
    ReadingThread.wait();
}

void TCanDriver::OfferVirtualBuses(bool offer)
{
    for (const auto& backend : Backends)
        backend->OfferVirtualBuses(offer);
}

bool TCanDriver::DeviceCount(int& count)
{
    QVector<TAdapterInfo> devices;
    if (!DeviceInfoList(devices))
        return false;
    count = int(devices.size());
    return true;
}

// Lists the adapters anew on each call, so an index holds only as long as the set of adapters
// stays the same.
bool TCanDriver::SerialNumber(int index, QString& serial)
{
    QVector<TAdapterInfo> devices;
    if (!DeviceInfoList(devices) || index < 0 || index >= devices.size())
        return false;
    serial = devices[index].SerialNumber;
    return true;
}

// After a failure the list may already hold the adapters of the backends asked earlier, so it
// counts only when the answer is true.
bool TCanDriver::DeviceInfoList(QVector<TAdapterInfo>& devices)
{
    devices.clear();
    for (const auto& backend : Backends)
        if (!backend->ListDevices(devices))
            return false;
    return true;
}

int TCanDriver::DriverOpen()
{
    ReleaseDevice();
    emit CanStatusEvent(0, Pack(Loaded, Ok));

    std::unique_ptr<TCanDevice> device;
    if (BitRateKbit(CanSpeed) == 0)
        emit Diagnostic(QStringLiteral("Ungültiger Bitraten-Index %1").arg(CanSpeed));
    else if (!(device = CreateDevice(DeviceSnr)))
        emit Diagnostic(QStringLiteral("Kein Adapter mit der Seriennummer \"%1\" vorhanden").arg(DeviceSnr));
    // A null device goes through as well: OpenDevice then reports PortNotOpened and answers -1.
    return OpenDevice(std::move(device));
}

int TCanDriver::ReplayOpen(std::unique_ptr<TCanDevice> replay)
{
    ReleaseDevice();
    emit CanStatusEvent(0, Pack(Loaded, Ok));
    // DeviceSnr and the bit rate check play no part here, yet Open still gets CanSpeed.
    return OpenDevice(std::move(replay));
}

int TCanDriver::OpenDevice(std::unique_ptr<TCanDevice> device)
{
    if (device) {
        StartReading();
        // Connected before the move and before Open, so that what the device says while opening is
        // queued too.
        ForwardSignals(*device);
        device->SetRoom(&Queue);
        device->moveToThread(&ReadingThread);
        bool opened = false;
        // Blocks until Open has run, then hands on what it queued. Handlers called here still find
        // Device null, so IsOpen answers false to them.
        RunReading([&] {
            RoomWaker.Device = device.get();
            opened = device->Open(CanSpeed);
        });
        if (opened) {
            Device = std::move(device);
            // Senders on other threads can reach the device only from here on, when it is fully
            // open.
            SetTransmitting(Device.get());
            emit CanStatusEvent(0, Pack(DeviceOpen, Ok));
            return 0;
        }
        Discard(*device, true);
        device.release()->deleteLater();
    }
    emit CanStatusEvent(0, Pack(PortNotOpened, Ok));
    return -1;
}

void TCanDriver::CanSetMode(int, int mode, int)
{
    if (!Device)
        return;
    TCanDevice& device = *Device;
    // A handler that runs at the end of RunReading may close the device, so the reference must not
    // be used after this call.
    RunReading([&] {
        switch (mode) {
        case CanMode::Start: device.Start(false); break;
        case CanMode::ListenOnlyStart: device.Start(true); break;
        case CanMode::Reset: device.Reset(); break;
        default: break;
        }
    });
}

void TCanDriver::CanDeviceClose(int)
{
    if (!Device)
        return;
    ReleaseDevice();
    emit CanStatusEvent(0, Pack(Loaded, Ok));
}

void TCanDriver::DriverClose()
{
    ReleaseDevice();
    emit CanStatusEvent(0, Pack(NotLoaded, Ok));
}

// Each frame takes the lock for itself, so frames of another thread may fall between two of these.
// A count of 0 answers Taken.
TTransmitResult TCanDriver::CanTransmit(int, const TCanMsg* frames, int count)
{
    for (int i = 0; i < count; ++i)
        if (const TTransmitResult result = Transmit(frames[i]); result != TTransmitResult::Taken)
            return result;
    return TTransmitResult::Taken;
}

// The lock is released before TakeReceived, because a handler may transmit again or close the
// device; both lock TransmitMutex, which is not recursive.
TTransmitResult TCanDriver::Transmit(const TCanMsg& frame)
{
    if (!IdFitsFormat(frame))
        return TTransmitResult::IdOutOfRange;
    TTransmitResult result = TTransmitResult::NotConnected;
    bool queued = false;
    {
        // Held while the reading thread sends, so the device cannot be closed meanwhile.
        const std::lock_guard lock(TransmitMutex);
        if (!Transmitting)
            return result;
        TCanDevice& device = *Transmitting;
        RunOnThreadOf(ReadingContext, [&] {
            // The push count shows whether something was queued during this call; Waiting would
            // also be true for older leftovers.
            const uint64_t before = Queue.Pushes();
            result = device.Transmit(frame);
            queued = Queue.Pushes() != before;
        });
    }
    // What the adapter said while it sent (a looped-back frame, a status that may close it)
    // follows at once on the window's thread; elsewhere the queue wakes the window.
    if (queued && thread() == QThread::currentThread())
        TakeReceived();
    return result;
}

bool TCanDriver::SimulateErrorFrame()
{
    if (!Device)
        return false;
    TCanDevice& device = *Device;
    bool made = false;
    RunReading([&] { made = device.SimulateErrorFrame(); });
    return made;
}

void TCanDriver::CallDevice(const std::function<void(TCanDevice&)>& call, bool dropWaiting)
{
    if (!Device)
        return;
    TCanDevice& device = *Device;
    RunReading([&] {
        // Cleared on the reading thread directly before the call, so that nothing the device emits
        // there can slip in between.
        if (dropWaiting)
            Queue.Clear();
        call(device);
    });
}

void TCanDriver::SetBeat(TRefreshClock& beat)
{
    // Without this, ticks of the old beat would go on taking frames beside the new one. Only a
    // pointer is kept, so a beat must stay alive while it is set.
    disconnect(Beat, &TRefreshClock::Tick, this, &TCanDriver::TakeReceived);
    Beat = &beat;
    connect(Beat, &TRefreshClock::Tick, this, &TCanDriver::TakeReceived);
}

void TCanDriver::SetReceptionTap(TReceptionTap* tap)
{
    if (!tap && !Tap)
        return;
    StartReading();
    // An object can only be moved away by the thread it lives on, so a new tap must belong to the
    // caller's thread or already to the reading thread.
    if (tap && tap->thread() != &ReadingThread)
        tap->moveToThread(&ReadingThread);
    QThread* home = thread();
    // Swapped on the reading thread, where Receive reads Tap, so no lock is needed. Once this
    // returns, the old tap gets no more frames.
    RunOnThreadOf(ReadingContext, [&] {
        if (Tap && Tap != tap)
            Tap->moveToThread(home);
        Tap = tap;
    });
}

std::unique_ptr<TCanDevice> TCanDriver::CreateDevice(const QString& serialNumber)
{
    for (const auto& backend : Backends)
        if (auto device = backend->CreateDevice(serialNumber))
            return device;
    return nullptr;
}

void TCanDriver::StartReading()
{
    if (ReadingThread.isRunning())
        return;
    ReadingContext.moveToThread(&ReadingThread);
    RoomWaker.moveToThread(&ReadingThread);
    ReadingThread.start();
}

// For the driver's thread only: unlike Transmit it hands on without asking which thread it is on.
// Called inside a handler, it leaves what was queued to the take already going on.
void TCanDriver::RunReading(const std::function<void()>& call)
{
    bool queued = false;
    RunOnThreadOf(ReadingContext, [&] {
        const uint64_t before = Queue.Pushes();
        call();
        queued = Queue.Pushes() != before;
    });
    if (queued)
        TakeReceived();
}

// On the thread the device emits on: straight into the queue.
void TCanDriver::ForwardSignals(TCanDevice& device)
{
    // A direct connection runs inside the emit, and the queue copies the frames there, so the
    // device's buffer need not outlive the signal.
    Forwarded[0] = connect(&device, &TCanDevice::FramesReceived, &device,
                           [this](const TCanMsg* frames, int count) { Receive(frames, count); }, Qt::DirectConnection);
    Forwarded[1] = connect(&device, &TCanDevice::StatusChanged, &device,
                           [this](uint32_t deviceStatus) { Queue.PushStatus(deviceStatus); }, Qt::DirectConnection);
    Forwarded[2] = connect(&device, &TCanDevice::Diagnostic, &device,
                           [this](const QString& line) { Queue.PushLine(line); }, Qt::DirectConnection);
}

void TCanDriver::Receive(const TCanMsg* frames, int count)
{
    // The tap also sees the frames for which the queue then has no room.
    if (Tap)
        Tap->Received(frames, count);
    Queue.PushFrames(frames, count, TMonotonicClock::System().NowUs());
}

bool TCanDriver::TWaker::event(QEvent*)
{
    Driver.Woken();
    return true;
}

bool TCanDriver::TRoomWaker::event(QEvent*)
{
    // Null before a device is opened and after Discard, so a wakeup still under way by then does
    // nothing.
    if (Device)
        Device->RoomFreed();
    return true;
}

// What came may have been taken already, after a call into the device.
void TCanDriver::Woken()
{
    if (Queue.Waiting())
        Beat->Request();
}

void TCanDriver::SetTransmitting(TCanDevice* device)
{
    const std::lock_guard lock(TransmitMutex);
    Transmitting = device;
}

void TCanDriver::ReleaseDevice()
{
    if (!Device)
        return;
    // Waits for a sender that is inside the device; later ones get NotConnected.
    SetTransmitting(nullptr);
    // Emptied before handlers run in Discard: they see the driver closed, and a second close from
    // one of them returns at once.
    std::unique_ptr<TCanDevice> device = std::move(Device);
    Discard(*device, true);
    // Deleted once control is back in the event loop, like everything closed on request.
    device.release()->deleteLater();
}

void TCanDriver::Discard(TCanDevice& device, bool handOn)
{
    QThread* home = thread();
    RunOnThreadOf(ReadingContext, [&] {
        // Closed while still connected, so that what the device says on closing is queued as well.
        device.Close();
        RoomWaker.Device = nullptr;
        for (const QMetaObject::Connection& connection : Forwarded)
            disconnect(connection);
        device.moveToThread(home);
    });
    if (handOn) {
        // The rest of a batch whose handler led here. If a status after frame 40 of 100 closes the
        // device, frames 40 to 99 go out now and the interrupted loop then finds nothing left.
        // Outside a handler this does nothing.
        DeliverTaken(false);
        // Inside a handler the batch being handed on is in use; the queue's rest goes.
        if (!Delivering)
            while (TakeAndDeliver(false)) {
            }
    }
    Queue.Clear();
    EndLosing();
}

void TCanDriver::TakeReceived()
{
    // A handler that runs an event loop: the batch it interrupted goes on when it returns.
    if (Delivering)
        return;
    // The rest is posted, not looped over, so the window's other events get their turn: 20000
    // waiting frames go in takes of 8192, 8192 and 3616.
    if (TakeAndDeliver(true))
        QMetaObject::invokeMethod(this, &TCanDriver::TakeReceived, Qt::QueuedConnection);
    else
        EndLosing();
}

// Refills Taken and TakenReports, so it must not run while Delivering is set; both callers check
// that first.
bool TCanDriver::TakeAndDeliver(bool statuses)
{
    const bool more = Queue.Take(Taken, TakeFrames, TakenReports, TakenFirst);
    NextFrame = NextReport = 0;
    Delivering = true;
    DeliverTaken(statuses);
    Delivering = false;
    return more;
}

// Frames up to each report as one batch, then the report. The places are members, so that
// a handler that closes the device hands on the rest itself and this loop then ends.
void TCanDriver::DeliverTaken(bool statuses)
{
    using TReport = TReceptionQueue::TReport;
    while (NextFrame < Taken.size() || NextReport < TakenReports.size()) {
        // AtFrame is a running number, TakenFirst that of Taken[0]: with 1000 and a report at
        // 1003, frames 0 to 2 go first, then the report, then the others.
        const size_t end = NextReport < TakenReports.size() ? size_t(TakenReports[NextReport].AtFrame - TakenFirst)
                                                            : Taken.size();
        if (NextFrame < end) {
            // Moved on before the emit, so that a nested call starts behind this batch and sends
            // no frame twice.
            const size_t from = std::exchange(NextFrame, end);
            emit CanRxDEvent(0, Taken.data() + from, int(end - from));
            continue;
        }
        const TReport& report = TakenReports[NextReport++];
        switch (report.Kind) {
        case TReport::Status:
            if (statuses)
                emit CanStatusEvent(0, uint32_t(report.Value));
            break;
        case TReport::Line: emit Diagnostic(report.Text); break;
        case TReport::Lost: Lose(report.Value); break;
        }
    }
}

void TCanDriver::Lose(uint64_t count)
{
    // Only the first loss of a run writes a line. Losses of 5 and 7 give one line here, two
    // CanLostEvents and a total of 12 in EndLosing.
    if (!Losing) {
        Losing = true;
        LostWhileLosing = 0;
        emit Diagnostic(QStringLiteral("Empfangspuffer voll (%1 Nachrichten): weitere Nachrichten gehen verloren")
                            .arg(TReceptionQueue::FrameCapacity));
    }
    LostWhileLosing += count;
    emit CanLostEvent(0, count);
}

// The window has caught up with the reading thread.
void TCanDriver::EndLosing()
{
    if (Losing) {
        // Cleared before the emit, so a handler that leads here again does not report the same run
        // twice.
        Losing = false;
        emit Diagnostic(QStringLiteral("Empfangspuffer wieder frei: %1 Nachrichten verloren").arg(LostWhileLosing));
    }
}
