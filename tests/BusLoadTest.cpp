#include "bus/BusLoad.h"
#include "bus/CanDriver.h"
#include "bus/SimulatorBackend.h"
#include "tests/DriverFrames.h"
#include "tests/ManualClock.h"

#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace DriverFlags;

namespace {

struct TBitsCase {
    uint32_t Id;
    uint32_t Flags;
    std::initializer_list<uint8_t> Data;
    int Bits;
};

} // namespace

// Without stuffing the length follows from the format and the data bytes alone.
TEST(FrameBits, UnstuffedLengthByFormatLengthAndRemote)
{
    const TBitsCase cases[] = {
        {0x123, 0, {}, 47},          {0x123, 1, {}, 55},         {0x123, 2, {}, 63},
        {0x123, 3, {}, 71},          {0x123, 4, {}, 79},         {0x123, 5, {}, 87},
        {0x123, 6, {}, 95},          {0x123, 7, {}, 103},        {0x123, 8, {}, 111},
        {0x123, 15, {}, 111},        {0x123, Remote | 8, {}, 47},
        {0x12345, Extended, {}, 67}, {0x12345, Extended | 1, {}, 75},
        {0x12345, Extended | 4, {}, 99}, {0x12345, Extended | 8, {}, 131},
        {0x12345, Extended | Remote | 8, {}, 67},
    };
    for (const TBitsCase& c : cases)
        EXPECT_EQ(UnstuffedFrameBits(Frame(c.Id, c.Flags, c.Data)), c.Bits) << std::hex << c.Id << " flags " << c.Flags;
}

// The first row by hand: 34 dominant bits up to the end of the CRC (which is 0) get a
// stuff bit after every fifth, 6 in all, and 13 bits follow the CRC. The rest were
// computed by tests/busload/make_reference.py, a separate bit-stream model.
TEST(FrameBits, StuffBitsOfTheRealBitStream)
{
    const TBitsCase cases[] = {
        {0x0, 0, {}, 53},   // 6 stuff bits
        {0x7FF, 0, {}, 50},   // 3 stuff bits
        {0x7FF, Remote | 0, {}, 50},   // 3 stuff bits
        {0x555, 8, {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}, 112},   // 1 stuff bits
        {0x0, 8, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 127},   // 16 stuff bits
        {0x7FF, 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 126},   // 15 stuff bits
        {0x321, 8, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 120},   // 9 stuff bits
        {0x3F0, Remote | 8, {}, 48},   // 1 stuff bits
        {0x18FEF100, Extended | 8, {0xF3, 0x00, 0x3C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 145},   // 14 stuff bits
        {0x0, Extended | 0, {}, 74},   // 7 stuff bits
        {0x1FFFFFFF, Extended | Remote | 4, {}, 74},   // 7 stuff bits
        {0x1555, Extended | Remote | 2, {}, 70},   // 3 stuff bits
        {0x123, 15, {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x23, 0x45, 0x67}, 115},   // 4 stuff bits
        {0x5FA, 0, {}, 50},   // 3 stuff bits
        {0x1D03F361, Extended | 0, {}, 71},   // 4 stuff bits
        {0x19F, 1, {0xA8}, 57},   // 2 stuff bits
        {0x690A8E0, Extended | 1, {0x6E}, 77},   // 2 stuff bits
        {0x4CE, 2, {0x8B, 0x0E}, 64},   // 1 stuff bits
        {0x41787FA, Extended | 2, {0xC6, 0xF3}, 88},   // 5 stuff bits
        {0x61D, 3, {0x7A, 0x0A, 0xBA}, 73},   // 2 stuff bits
        {0x15DE5F11, Extended | 3, {0x9F, 0x80, 0x2B}, 99},   // 8 stuff bits
        {0x515, 4, {0x6D, 0xF4, 0x3E, 0xFC}, 82},   // 3 stuff bits
        {0x17ED776B, Extended | 4, {0x68, 0xB7, 0xD8, 0x33}, 103},   // 4 stuff bits
        {0x64A, 5, {0xB1, 0xF8, 0xDB, 0x07, 0xAA}, 91},   // 4 stuff bits
        {0x1E033B5D, Extended | 5, {0xDA, 0x38, 0x24, 0x21, 0x37}, 109},   // 2 stuff bits
        {0x4C7, 6, {0x7B, 0xD6, 0xC3, 0xF4, 0x63, 0x5D}, 96},   // 1 stuff bits
        {0x7CBF1A4, Extended | 6, {0xD3, 0x95, 0x07, 0x07, 0xF7, 0xBC}, 121},   // 6 stuff bits
        {0x259, 7, {0xD8, 0x8B, 0x89, 0x1F, 0x82, 0x0B, 0xA4}, 108},   // 5 stuff bits
        {0x3EFEB9, Extended | 7, {0x76, 0x99, 0xA8, 0x8F, 0x50, 0xD0, 0x51}, 127},   // 4 stuff bits
        {0x6CF, 8, {0xAA, 0x6C, 0x6E, 0xD8, 0xB1, 0x33, 0x0E, 0xE1}, 112},   // 1 stuff bits
        {0x1E6E7059, Extended | 8, {0x40, 0x32, 0xF0, 0x9F, 0x62, 0xDD, 0x6D, 0x9B}, 135},   // 4 stuff bits
    };
    for (const TBitsCase& c : cases)
        EXPECT_EQ(CanFrameBits(Frame(c.Id, c.Flags, c.Data)), c.Bits) << std::hex << c.Id << " flags " << c.Flags;
}

// Bytes a remote frame or a frame's length leaves out are not on the bus.
TEST(FrameBits, BytesBeyondTheFrameDoNotCount)
{
    EXPECT_EQ(CanFrameBits(Frame(0x3F0, Remote | 8, {1, 2, 3, 4, 5, 6, 7, 8})), 48);
    EXPECT_EQ(CanFrameBits(Frame(0x19F, 1, {0xA8, 0xFF, 0x00})), 57);
}

TEST(BusLoadMeter, KnownFrameRateAtKnownBitRate)
{
    // 0x19F with one byte is 57 bits; 500 per second at 125 kbit/s are 28500 bits: 22.8 %.
    const TCanMsg frame = Frame(0x19F, 1, {0xA8});
    TBusLoadMeter meter;
    meter.Start(125'000, 5'000);
    for (int i = 0; i < 500; ++i) {
        EXPECT_FALSE(meter.Advance(5'000 + i * 2));
        meter.Count(frame);
    }
    EXPECT_TRUE(meter.Advance(6'000));
    EXPECT_DOUBLE_EQ(meter.LoadPercent(), 22.8);
    EXPECT_DOUBLE_EQ(meter.PeakPercent(), 22.8);

    // Half the rate in the next second: the load follows, the peak stays.
    for (int i = 0; i < 250; ++i)
        meter.Count(frame);
    EXPECT_FALSE(meter.Advance(6'999));
    EXPECT_TRUE(meter.Advance(7'000));
    EXPECT_DOUBLE_EQ(meter.LoadPercent(), 11.4);
    EXPECT_DOUBLE_EQ(meter.PeakPercent(), 22.8);

    // Seconds without a batch or a refresh carried nothing; the next second ends on the grid.
    meter.Count(frame);
    EXPECT_TRUE(meter.Advance(9'500));
    EXPECT_DOUBLE_EQ(meter.LoadPercent(), 0.0);
    EXPECT_EQ(meter.SecondEndMs(), 10'000);

    // An error frame counts its flag and delimiter, not a data frame of its error classes.
    TCanMsg error = Frame(0x004, 8, {0, 0x08});
    error.Flags |= DriverFlags::Error;
    for (int i = 0; i < 1000; ++i)
        meter.Count(error);
    EXPECT_TRUE(meter.Advance(10'000));
    EXPECT_NEAR(meter.LoadPercent(), 11.2, 1e-9);

    // Connecting again starts the peak anew.
    meter.Start(125'000, 20'000);
    EXPECT_DOUBLE_EQ(meter.PeakPercent(), 0.0);
    meter.Stop();
    EXPECT_FALSE(meter.Advance(30'000));
}

// The simulator's units share its bus by the bits the meter counts: a second of their
// frames reads as the sum of the units' frames.
TEST(BusLoadMeter, SimulatorLoadIsTheSumOfItsUnits)
{
    TManualClock time;
    TSimulatorBackend backend(time);
    auto device = backend.CreateDevice(TSimulatorBackend::SerialNumber);
    auto* simulator = static_cast<TSimulatorDevice*>(device.get());
    ASSERT_TRUE(simulator->Open(6));   // 500 kbit/s
    TBusLoadMeter meter;
    meter.Start(500'000, 0);
    std::vector<TCanMsg> frames;
    QObject::connect(simulator, &TCanDevice::FramesReceived, [&](const TCanMsg* batch, int count) {
        meter.Advance(time.Us / 1000);
        for (int i = 0; i < count; ++i) {
            meter.Count(batch[i]);
            frames.push_back(batch[i]);
        }
    });
    simulator->Start(false);
    time.Us = 999'999;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frames.empty(); }, 10000));
    time.Us = 1'000'000;   // the next batch closes the second before it is counted
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.back().TimeSec == 1; }, 10000));

    // Every unit at its rate: 100, 50, 10, 2, 1 and 1 frames a second.
    std::map<uint32_t, int> perUnit;
    int64_t unstuffed = 0;
    int64_t bits = 0;
    for (const TCanMsg& f : frames) {
        if (f.TimeSec > 0)
            continue;   // due at the second's end: the next second's
        ++perUnit[f.Id];
        unstuffed += UnstuffedFrameBits(f);
        bits += CanFrameBits(f);
    }
    const std::map<uint32_t, int> rates = {{0x100, 100}, {0x1A0, 50}, {0x300, 10}, {0x320, 2}, {0x18FEF100, 1}, {0x3F0, 1}};
    EXPECT_EQ(perUnit, rates);
    // 100 × 111 + 50 × 79 + 10 × 55 + 2 × 71 + 131 + 47 without stuffing.
    EXPECT_EQ(unstuffed, 15'920);
    EXPECT_GT(bits, unstuffed);
    EXPECT_DOUBLE_EQ(meter.LoadPercent(), 100.0 * double(bits) / 500'000);
    simulator->Close();
}
