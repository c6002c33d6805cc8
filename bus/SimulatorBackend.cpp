#include "bus/SimulatorBackend.h"

#include "bus/BusLoad.h"
#include "core/ErrorFrame.h"
#include "core/ThreadCall.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <linux/can/error.h>

namespace {

constexpr double Pi = 3.14159265358979323846;
// Units due in the meantime arrive together, with their own time stamps, as from an
// adapter that hands over what it collected; a wakeup of the program costs more than
// the frames it brings.
constexpr int GenerateIntervalMs = 40;
constexpr int64_t MaxLagUs = 1'000'000;   // a stalled program does not get a flood of old frames
constexpr size_t RecentLimit = 256;

// The simulated vehicle, as smooth functions of the seconds since the adapter was opened.
double EngineRpm(double t) { return 1900.0 + 1100.0 * std::sin(2 * Pi * t / 20.0); }
double ThrottlePercent(double t) { return 50.0 + 45.0 * std::cos(2 * Pi * t / 20.0); }
double SpeedKmh(double t) { return 60.0 + 50.0 * std::sin(2 * Pi * t / 40.0); }
double CoolantC(double t) { return 90.0 - 70.0 * std::exp(-t / 60.0) + 1.5 * std::sin(2 * Pi * t / 30.0); }
double OilC(double t) { return 95.0 - 75.0 * std::exp(-t / 120.0); }
double IntakeC(double t) { return 25.0 + 5.0 * std::sin(2 * Pi * t / 90.0); }

uint8_t Byte(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }
uint16_t Word(double value) { return static_cast<uint16_t>(std::clamp(std::lround(value), 0L, 65535L)); }

void FillEngine(double t, uint32_t count, uint8_t* d)
{
    const uint16_t rpm = Word(EngineRpm(t));
    d[0] = uint8_t(rpm >> 8);
    d[1] = uint8_t(rpm);
    d[2] = Byte(ThrottlePercent(t));
    d[3] = Byte(ThrottlePercent(t) * 0.8 + 10.0);   // load
    d[6] = uint8_t(count & 0x0F);                     // alive counter
    d[7] = d[0] ^ d[1] ^ d[2] ^ d[3] ^ d[4] ^ d[5] ^ d[6];
}

void FillVehicleSpeed(double t, uint32_t, uint8_t* d)
{
    const double kmh = SpeedKmh(t);
    const uint16_t centiKmh = Word(kmh * 100.0);
    d[0] = uint8_t(centiKmh >> 8);
    d[1] = uint8_t(centiKmh);
    d[2] = uint8_t(std::clamp(int(kmh / 20.0) + 1, 1, 6));   // gear
}

void FillStatus(double t, uint32_t count, uint8_t* d)
{
    const bool indicatorPhase = int(t / 10.0) % 3 == 1;
    const bool braking = std::cos(2 * Pi * t / 40.0) < -0.3;
    d[0] = 0x01                                                    // ignition
         | 0x02                                                    // engine running
         | ((indicatorPhase && int(t * 3.0) % 2 == 0) ? 0x04 : 0)  // left indicator blinking
         | (braking ? 0x08 : 0)
         | (int(t / 15.0) % 2 ? 0x10 : 0)                          // low beam
         | (CoolantC(t) > 88.0 ? 0x20 : 0)                         // radiator fan
         | ((count & 1) ? 0x80 : 0);                               // toggle bit
}

void FillTemperatures(double t, uint32_t, uint8_t* d)
{
    d[0] = Byte(CoolantC(t) + 40.0);
    d[1] = Byte(OilC(t) + 40.0);
    d[2] = Byte(IntakeC(t) + 40.0);
}

void FillCruiseControl(double t, uint32_t, uint8_t* d)
{
    const uint16_t speed = Word(SpeedKmh(t) * 256.0);   // 1/256 km/h, little endian
    std::fill(d, d + 8, uint8_t(0xFF));
    d[0] = 0xF3;
    d[1] = uint8_t(speed);
    d[2] = uint8_t(speed >> 8);
}

void FillNothing(double, uint32_t, uint8_t*) {}

struct TSimUnit {
    uint32_t Id;
    uint32_t Flags;
    int64_t PeriodUs;
    int64_t FirstUs;   // after the start, so that every unit is heard early
    void (*Fill)(double t, uint32_t count, uint8_t* data);
};

using namespace DriverFlags;
constexpr TSimUnit Units[] = {
    {0x100, 8, 10'000, 0, FillEngine},
    {0x1A0, 4, 20'000, 2'000, FillVehicleSpeed},
    {0x300, 1, 100'000, 5'000, FillStatus},
    {0x320, 3, 500'000, 15'000, FillTemperatures},
    {0x18FEF100, Extended | 8, 1'000'000, 25'000, FillCruiseControl},
    {0x3F0, Remote | 8, 1'000'000, 35'000, FillNothing},
};
constexpr size_t UnitCount = std::size(Units);

} // namespace

TSimulatorDevice::TSimulatorDevice(const TMonotonicClock& time)
    : Time(time)
    , GenerateTimer(this)   // moves with the device onto the thread it is read on
    , DueUs(UnitCount, 0)
    , SentCount(UnitCount, 0)
{
    size_t batchCapacity = 64;
    for (const TSimUnit& unit : Units)
        batchCapacity += size_t(MaxLagUs / unit.PeriodUs) + 2;
    Batch.reserve(batchCapacity);
    LoopBack.reserve(TransmitBufferSize);
    GenerateTimer.setTimerType(Qt::PreciseTimer);
    GenerateTimer.setInterval(GenerateIntervalMs);
    connect(&GenerateTimer, &QTimer::timeout, this, &TSimulatorDevice::Generate);
}

bool TSimulatorDevice::Open(int speedIndex)
{
    BitRate = BitRateKbit(speedIndex) * 1000;
    OpenedUs = Time.NowUs();
    OpenedWallUs = Time.WallClockUs();
    Opened = true;
    return true;
}

void TSimulatorDevice::Start(bool listenOnly)
{
    if (!Opened)
        return;
    MarkStarted(listenOnly);
    ClearQueues();
    const int64_t now = NowUs();
    BusFreeUs = now;
    for (size_t i = 0; i < UnitCount; ++i)
        DueUs[i] = now + Units[i].FirstUs;
    GenerateTimer.start();
    emit StatusChanged(DeviceStatus::Pack(DeviceStatus::CanRunning, DeviceStatus::Ok));
}

void TSimulatorDevice::Reset()
{
    ClearQueues();
    if (Started)
        emit StatusChanged(DeviceStatus::Pack(DeviceStatus::CanRunning, DeviceStatus::Ok));
}

TTransmitResult TSimulatorDevice::Transmit(const TCanMsg& frame)
{
    if (const TTransmitResult state = TransmitState(); state != TTransmitResult::Taken)
        return state;
    if (TransmitBuffer.size() >= TransmitBufferSize)
        CarryTransmitBuffer(NowUs());   // the bus may have taken some since the last delivery
    if (TransmitBuffer.size() >= TransmitBufferSize)
        return TTransmitResult::BufferFull;
    ++TransmitCount;
    Recent.push_back(frame);
    if (Recent.size() > RecentLimit)
        Recent.pop_front();
    TCanMsg queued = frame;
    SetFrameTime(queued, NowUs());
    TransmitBuffer.push_back(queued);
    return TTransmitResult::Taken;
}

// The units' frames and the transmitted ones share the bus by the bits the load meter
// counts, so a full bus reads as full.
int64_t TSimulatorDevice::OnBusUs(const TCanMsg& frame) const
{
    return (int64_t(CanFrameBits(frame)) * 1'000'000 + BitRate - 1) / BitRate;
}

// Puts the waiting frames on the bus one after the other, as far as the time up to
// `nowUs` allows; they come back as received when their last bit is sent.
void TSimulatorDevice::CarryTransmitBuffer(int64_t nowUs)
{
    while (!TransmitBuffer.empty()) {
        TCanMsg& frame = TransmitBuffer.front();
        const int64_t end = std::max(BusFreeUs, FrameTimeUs(frame)) + OnBusUs(frame);
        if (end > nowUs)
            break;
        BusFreeUs = end;
        SetFrameTime(frame, end);
        LoopBack.push_back(frame);
        TransmitBuffer.pop_front();
    }
}

void TSimulatorDevice::Close()
{
    GenerateTimer.stop();
    Opened = false;
    MarkStopped();
    ClearQueues();
}

void TSimulatorDevice::InjectFrames(const TCanMsg* frames, int count)
{
    RunOnThreadOf(*this, [&] {
        if (Opened)
            emit FramesReceived(frames, count);
    });
}

void TSimulatorDevice::InjectStatus(uint32_t deviceStatus)
{
    RunOnThreadOf(*this, [&] {
        if (Opened)
            emit StatusChanged(deviceStatus);
    });
}

void TSimulatorDevice::SetTrafficEnabled(bool enabled)
{
    RunOnThreadOf(*this, [&] { TrafficEnabled = enabled; });
}

bool TSimulatorDevice::SimulateErrorFrame()
{
    if (!Started)
        return false;
    constexpr uint8_t StuffError[8] = {0, 0, CAN_ERR_PROT_STUFF, 0, 0, 0, 0, 0};
    DeliverDue(ErrorFrames::Frame(CAN_ERR_PROT | CAN_ERR_BUSERROR, StuffError));
    return true;
}

void TSimulatorDevice::ClearQueues()
{
    TransmitBuffer.clear();
    LoopBack.clear();
    LoopBackNext = 0;
}

int64_t TSimulatorDevice::NowUs() const
{
    return Time.NowUs() - OpenedUs;
}

void TSimulatorDevice::Generate()
{
    DeliverDue(std::nullopt);
}

// The frames due by now go out in one batch, in the order of their times; `last`, with
// the time of now, after them. Frames of the bus come in the order they were on it, and
// a frame made now has none of the frames due before it still to come.
void TSimulatorDevice::DeliverDue(std::optional<TCanMsg> last)
{
    const int64_t now = NowUs();
    const int64_t allowedLag = TrafficEnabled ? MaxLagUs : 0;
    for (size_t i = 0; i < UnitCount; ++i) {
        const int64_t lag = now - DueUs[i];
        if (lag > allowedLag)
            DueUs[i] += lag / Units[i].PeriodUs * Units[i].PeriodUs;
    }
    CarryTransmitBuffer(now);
    Batch.clear();
    TCanMsg frame;
    while (TakeNextFrame(now, frame))
        Batch.push_back(frame);
    LoopBack.clear();
    LoopBackNext = 0;
    if (last) {
        SetFrameTime(*last, now);
        Batch.push_back(*last);
    }
    // The bus counts from opening; what it delivers is dated by the wall clock.
    for (TCanMsg& delivered : Batch)
        SetFrameTime(delivered, OpenedWallUs + FrameTimeUs(delivered));
    if (!Batch.empty())
        emit FramesReceived(Batch.data(), int(Batch.size()));
}

// The earliest frame due by `nowUs`: a simulated unit's or one looped back.
bool TSimulatorDevice::TakeNextFrame(int64_t nowUs, TCanMsg& frame)
{
    int unit = -1;
    if (TrafficEnabled) {
        for (size_t i = 0; i < UnitCount; ++i)
            if (DueUs[i] <= nowUs && (unit < 0 || DueUs[i] < DueUs[size_t(unit)]))
                unit = int(i);
    }
    if (LoopBackNext < LoopBack.size()
        && (unit < 0 || FrameTimeUs(LoopBack[LoopBackNext]) <= DueUs[size_t(unit)])) {
        frame = LoopBack[LoopBackNext++];
        return true;
    }
    if (unit < 0)
        return false;
    const TSimUnit& sim = Units[unit];
    frame = TCanMsg{};
    frame.Id = sim.Id;
    frame.Flags = sim.Flags;
    SetFrameTime(frame, DueUs[size_t(unit)]);
    sim.Fill(double(DueUs[size_t(unit)]) / 1e6, SentCount[size_t(unit)]++, frame.Data);
    BusFreeUs = std::max(BusFreeUs, DueUs[size_t(unit)]) + OnBusUs(frame);   // the units share the bus
    DueUs[size_t(unit)] += sim.PeriodUs;
    return true;
}

bool TSimulatorBackend::ListDevices(QVector<TAdapterInfo>& devices)
{
    devices.append({SerialNumber, Description});
    return true;
}

std::unique_ptr<TCanDevice> TSimulatorBackend::CreateDevice(const QString& serialNumber)
{
    if (serialNumber != SerialNumber)
        return nullptr;
    auto device = std::make_unique<TSimulatorDevice>(Time);
    device->SetTrafficEnabled(Traffic);
    Current = device.get();
    return device;
}

TSimulatorDevice* TSimulatorBackend::OpenDevice() const
{
    return Current && Current->IsOpen() ? Current.data() : nullptr;
}
