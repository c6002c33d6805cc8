// The widget-free rules of the instruments: frame to term, state keys, digit layout, .cin files.
#include "core/SettingsFile.h"
#include "instruments/CinFile.h"
#include "instruments/InstrumentCore.h"
#include "instruments/InstrumentState.h"
#include "instruments/SampleStore.h"
#include "instruments/SevenSegment.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <climits>
#include <cmath>

namespace {

// Checks the rules behind the instruments without a window: a frame is matched and put through a
// term, settings go to text lines and back, readings become six display positions, and signals
// yield ranges and decimals. Most tests run a table of inputs and expected results through one
// function and print the input when a row fails. The .cin tests write real files in a temporary
// folder and read them through a new settings object, so what they compare has been on disk.
// Message builds the frames and leaves the bytes beyond the given data as the record starts them.
TCanMessage Message(uint32_t id, uint8_t flags, std::initializer_list<uint8_t> data)
{
    TCanMessage message;
    message.Id = id;
    message.Flags = flags;
    message.Dlc = uint8_t(data.size());
    std::copy(data.begin(), data.end(), message.Data);
    return message;
}

// The result has one character for each position plus one for each lit point, so a six-position
// display with a point gives seven characters.
QString Text(const SevenSegment::TPositions& positions)
{
    // '8' style digits back from their patterns, '-' for a minus, ' ' for blank, '.' after a point.
    QString text;
    for (const SevenSegment::TPosition& p : positions) {
        // The question mark stays for a pattern that is neither blank, minus nor digit, so an
        // unexpected segment makes the comparison fail visibly.
        QChar c = QLatin1Char('?');
        if (p.Segments == 0)
            c = QLatin1Char(' ');
        else if (p.Segments == SevenSegment::Minus)
            c = QLatin1Char('-');
        for (int d = 0; d < 10; ++d)
            if (p.Segments == SevenSegment::DigitSegments(d))
                c = QChar('0' + d);
        text += c;
        if (p.Point)
            text += QLatin1Char('.');
    }
    return text;
}

// The file is closed when the local object goes, so the text is on disk once this returns. It
// returns void because the fatal assertion needs that.
void WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(InstrumentCoreTest, MatchesTheIdentifierValueAloneAndBindsAllEightBytes)
{
    TInstrumentCore core;
    core.MessageId = 0x123;
    double value = -1;
    // An ignored frame must leave the caller's value alone; the -1 put in beforehand shows that it
    // does.
    EXPECT_EQ(core.Receive(Message(0x124, 0, {1, 2}), value), TInstrumentCore::TOutcome::Ignored);
    EXPECT_EQ(value, -1);
    // Standard and extended frames of the same value both count.
    EXPECT_EQ(core.Receive(Message(0x123, 0, {1, 2}), value), TInstrumentCore::TOutcome::Value);
    // The default term gives 1 * 256 + 2 = 258.
    EXPECT_EQ(value, 258);
    EXPECT_EQ(core.Receive(Message(0x123, ExtendedFlag, {0, 7}), value), TInstrumentCore::TOutcome::Value);
    EXPECT_EQ(value, 7);

    // DLC 2 after a full frame: d2..d7 are the record's zeros, not the old bytes.
    core.SetTerm("d0+d1+d2+d3+d4+d5+d6+d7");
    EXPECT_EQ(core.Receive(Message(0x123, 0, {255, 255, 255, 255, 255, 255, 255, 255}), value), TInstrumentCore::TOutcome::Value);
    EXPECT_EQ(value, 8 * 255);
    EXPECT_EQ(core.Receive(Message(0x123, 0, {3, 4}), value), TInstrumentCore::TOutcome::Value);
    EXPECT_EQ(value, 7);
    // The variables are checked one by one as well, since the sum alone does not say which byte
    // was cleared.
    for (size_t i = 2; i < 8; ++i)
        EXPECT_EQ(core.TermVariables()[i].Value, 0) << i;
}

TEST(InstrumentCoreTest, AFailureMakesItInactiveUntilSwitchedOnAgain)
{
    // The identifier is left at its initial 0, which the messages below use.
    TInstrumentCore core;
    core.SetTerm("d0 / d1");
    double value = 0;
    EXPECT_EQ(core.Receive(Message(0, 0, {1, 0}), value), TInstrumentCore::TOutcome::Failed);
    EXPECT_FALSE(core.Active);
    // Division by zero records no text: the bare first line.
    EXPECT_EQ(core.FailureText(), "Im Berechnungs Term ist ein Fehler aufgetretten:\r\n");
    // 4 / 2 would evaluate, but after the failure the frame is passed over. The same frame gives 2
    // once Active has been set again by hand.
    EXPECT_EQ(core.Receive(Message(0, 0, {4, 2}), value), TInstrumentCore::TOutcome::Ignored);
    core.Active = true;
    EXPECT_EQ(core.Receive(Message(0, 0, {4, 2}), value), TInstrumentCore::TOutcome::Value);
    EXPECT_EQ(value, 2);

    // Setting a term with an unknown name does not fail by itself; the failure comes with the next
    // frame. Only d0 to d7 exist.
    core.SetTerm("d0 + d9");
    EXPECT_EQ(core.Receive(Message(0, 0, {4, 2}), value), TInstrumentCore::TOutcome::Failed);
    // The bare first line is 50 characters long with its line break, so more than 50 means that an
    // explanation follows it.
    EXPECT_GT(core.FailureText().size(), 50);
}

TEST(InstrumentCoreTest, TheDialogCheckEvaluatesWithAllVariablesZero)
{
    EXPECT_TRUE(CheckTerm("(d0 << 8) + d1").Ok);
    // With all variables at zero this is 0 / 0, so the check refuses a term that would work on
    // frames whose d0 is not zero. Position 0 goes with a failure that points at no place in the
    // text.
    const TTermCheck division = CheckTerm("d1 / d0");
    EXPECT_FALSE(division.Ok);
    EXPECT_EQ(division.Message, "Im Berechnungs Term ist ein Fehler aufgetretten:\r\n");
    EXPECT_EQ(division.Pos, 0);
    const TTermCheck unknown = CheckTerm("d0 + d9");
    EXPECT_FALSE(unknown.Ok);
    // Positions count from 1: d9 is the sixth character of the term, and its two characters are
    // the part to mark.
    EXPECT_EQ(unknown.Pos, 6);
    EXPECT_EQ(unknown.Len, 2);
    EXPECT_GT(unknown.Message.size(), QString("Im Berechnungs Term ist ein Fehler aufgetretten:\r\n").size());
}

TEST(InstrumentStateTest, EveryKindWritesItsKeysInOrderAndReadsThemBack)
{
    TWertAnzeigeState wert;
    QStringList lines;
    SaveStateLines(wert, lines);
    EXPECT_EQ(lines, QStringList({"Name=Wert Anzeige", "NachrichtenID=0", "Term=(d0 << 8) + d1", "Einheit=x",
                                  "WidgetColor=16776960", "SizeType=1", "PrecDigits=0"}));

    TAnalogInstrumentState gauge;
    gauge.MinWert = -50;
    // Stored as an unsigned number, -20 becomes 4294967296 - 20 = 4294967276, and it must be read
    // back to the same bits.
    gauge.IndMinimum = uint32_t(-20);   // a negative boundary, written above 2147483647
    gauge.WidgetColor = 0x8000000F;     // a system colour
    gauge.EnableMidRange = true;
    lines.clear();
    SaveStateLines(gauge, lines);
    EXPECT_EQ(lines.size(), 18);
    EXPECT_EQ(lines[2], "Einheit=x");
    EXPECT_EQ(lines[4], "WidgetColor=2147483663");
    EXPECT_EQ(lines[6], "MinWert=-50");
    EXPECT_EQ(lines[10], "IndMinimum=4294967276");
    EXPECT_EQ(lines[13], "EnableMidRange=1");
    // Loading goes into a fresh state, so the values set above can only have come from the lines.
    TAnalogInstrumentState loaded;
    std::vector<std::string> order;
    // The callback names each key as it is applied. That order is the loader's own and not that of
    // the lines, where MinWert stands at index 6.
    LoadStateLines(lines, loaded, [&](const char* key) { order.push_back(key); });
    EXPECT_EQ(loaded.MinWert, -50);
    EXPECT_EQ(loaded.IndMinimum, uint32_t(-20));
    EXPECT_EQ(loaded.WidgetColor, 0x8000000Fu);
    EXPECT_TRUE(loaded.EnableMidRange);
    EXPECT_FALSE(loaded.EnableMinRange);
    // The maximum is applied before the minimum.
    ASSERT_GE(order.size(), 8u);
    EXPECT_EQ(order[6], "MaxWert");
    EXPECT_EQ(order[7], "MinWert");

    TOszillogrammState oszi;
    oszi.MaxWert = 500;
    lines.clear();
    SaveStateLines(oszi, lines);
    TOszillogrammState oszi2;
    LoadStateLines(lines, oszi2);
    EXPECT_EQ(oszi2.MaxWert, 500);
    EXPECT_EQ(lines.size(), 5);

    TBitIndikatorState bits;
    bits.BitNames = {"Motor", "", "Pumpe"};
    lines.clear();
    SaveStateLines(bits, lines);
    // The first three lines hold the common keys. The empty name is still written, as "Bit1=",
    // which keeps the position of the one after it.
    EXPECT_EQ(lines.mid(3), QStringList({"Bit0=Motor", "Bit1=", "Bit2=Pumpe"}));
}

TEST(InstrumentStateTest, TheSignalKeysAreWrittenOnlyWithASignalAndReadFromThemAlone)
{
    TOszillogrammState oszi;
    QStringList without;
    SaveStateLines(oszi, without);
    oszi.Signal = {"Motor", "Drehzahl"};
    QStringList with;
    SaveStateLines(oszi, with);
    // A state without a signal writes exactly the lines it would have without the feature; the two
    // keys are only added at the end.
    EXPECT_EQ(with, without + QStringList({"SignalNachricht=Motor", "Signal=Drehzahl"}));

    TBitIndikatorState bits;
    bits.Signal = {"Status", "Bremse"};
    QStringList lines;
    SaveStateLines(bits, lines);
    // Here the signal keys stand before the names, so the list of bits stays last.
    EXPECT_EQ(lines.mid(3), QStringList({"SignalNachricht=Status", "Signal=Bremse", "Bit0=Bit 0"}));
    TBitIndikatorState loaded;
    LoadStateLines(lines, loaded);
    EXPECT_EQ(loaded.Signal, bits.Signal);
    EXPECT_EQ(loaded.BitNames, QStringList({"Bit 0"}));
    // Lines without the keys: the term applies, whatever was chosen before.
    LoadStateLines(without, loaded);
    EXPECT_FALSE(loaded.Signal.IsSet());
}

// Each row gives one line and the two values expected after loading it into a new state, where the
// identifier is 0 and the unit is "x". Keys match in any case, and $ or 0x marks a hexadecimal
// number. 4294967295 still fits, one more does not and is dropped, while -1 wraps to the highest
// value; a trailing blank spoils a number.
TEST(InstrumentStateTest, ValuesThatDoNotParseKeepTheCurrentValue)
{
    struct TCase {
        QString Line;
        uint32_t Id;
        QString Einheit;
    } cases[] = {
        {"NachrichtenID=$1A", 26, "x"},
        {"nachrichtenid=0x1A", 26, "x"},
        {"NachrichtenID=abc", 0, "x"},
        {"NachrichtenID=", 0, "x"},
        {"NachrichtenID=4294967295", 0xFFFFFFFF, "x"},
        {"NachrichtenID=4294967296", 0, "x"},
        {"NachrichtenID=-1", 0xFFFFFFFF, "x"},
        {"NachrichtenID=12 ", 0, "x"},
        {"Einheit=", 0, "x"},
        {"Einheit=km/h=schnell", 0, "km/h=schnell"},
    };
    for (const TCase& c : cases) {
        // Two more Einheit lines follow the case's own, and the first line with a key decides.
        // After a NachrichtenID line that is "erst"; an empty "Einheit=" also counts as first, so
        // "x" stays and the later lines are not tried.
        TWertAnzeigeState state;
        LoadStateLines({c.Line, "Einheit=erst", "Einheit=zweit"}, state);
        EXPECT_EQ(state.NachrichtenID, c.Id) << c.Line.toStdString();
        EXPECT_EQ(state.Einheit, c.Line.startsWith("Einheit") ? c.Einheit : QString("erst")) << c.Line.toStdString();
    }
}

TEST(InstrumentStateTest, BitNamesComeFromEveryBitKeyInListOrder)
{
    const auto load = [](const QStringList& lines) {
        TBitIndikatorState state;
        // The name put in beforehand must never survive: the list is rebuilt from the lines, and
        // without a bit key it becomes the single default name.
        state.BitNames = {"alt"};
        LoadStateLines(lines, state);
        return state.BitNames;
    };
    EXPECT_EQ(load({"Bit0=Motor", "Bit2=Pumpe"}), QStringList({"Motor", "", "Pumpe"}));
    EXPECT_EQ(load({"Name=x"}), QStringList({"Bit 0"}));
    // Keys without a number are passed over; only four characters count.
    EXPECT_EQ(load({"Bit=a", "Bitx=b", "BIT1=c", "Bit 0=d", "Bit00001=e"}), QStringList({"e", "c"}));
    EXPECT_EQ(load({"Bit9999=last"}).size(), 10000);
    EXPECT_EQ(load({"Bit12345=cut"}).size(), 1235);
}

TEST(InstrumentStateTest, HostileLinesNeitherCrashNorHang)
{
    // About a million digits, far beyond any number type. As a name the text is kept whole; as a
    // number it does not parse, so the current value stays. Lines with an empty key or no equals
    // sign are passed over.
    const QString huge(1 << 20, QLatin1Char('9'));
    TWertAnzeigeState state;
    LoadStateLines({"Name=" + huge, "NachrichtenID=" + huge, "PrecDigits=$" + huge, "=", "===", "\x01garbage", ""}, state);
    EXPECT_EQ(state.Name.size(), huge.size());
    EXPECT_EQ(state.NachrichtenID, 0u);
    EXPECT_EQ(state.PrecDigits, 0);
}

// The value is in whole units here and the fraction only adds zeros behind the point: 258 with 2
// decimals needs the five digits 25800. Six positions hold 999999 or, with the minus taking one,
// -99999; beyond that all six show a minus. 100 with 4 decimals would need seven digits, and a
// negative fraction counts as none.
TEST(SevenSegmentTest, ReadingsAreRightAlignedWithoutLeadingZeros)
{
    const struct {
        int32_t Value;
        int Fraction;
        QString Shown;
    } cases[] = {
        {0, 0, "     0"},
        {258, 0, "   258"},
        {258, 2, " 258.00"},
        {7, 3, "  7.000"},
        {0, 3, "  0.000"},
        {-5, 0, "    -5"},
        {-258, 1, " -258.0"},
        {999999, 0, "999999"},
        {1000000, 0, "------"},
        {-99999, 0, "-99999"},
        {-100000, 0, "------"},
        {100, 4, "------"},
        {INT_MIN, 0, "------"},
        {12, -3, "    12"},
        {1, INT_MAX, "------"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(SevenSegment::Layout(c.Value, c.Fraction)), c.Shown) << c.Value << " " << c.Fraction;
}

// Here the value is first multiplied by the power of ten and rounded, then the point is set among
// the resulting digits. 0.05 with 2 decimals becomes 5 and is padded to 0.05. 99999.94 with 1
// becomes 999999 and fits, 99999.96 becomes 1000000 and does not. A value that is no number shows
// the overflow pattern too.
TEST(SevenSegmentTest, ScaledReadingsPlaceThePointAmongTheirDigits)
{
    const struct {
        double Value;
        int Fraction;
        QString Shown;
    } cases[] = {
        {1000.0, 1, " 1000.0"},
        {0.05, 2, "   0.05"},
        {-0.5, 1, "   -0.5"},
        {-0.04, 1, "    0.0"},   // rounds to zero: no minus
        {2.345, 0, "     2"},
        {99999.94, 1, "99999.9"},
        {99999.96, 1, "------"},   // rounds up to seven digits
        {12.5, 3, " 12.500"},
        {1e300, 2, "------"},
        {-1e300, 0, "------"},
        {std::nan(""), 1, "------"},
        {7.0, -2, "     7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(SevenSegment::LayoutScaled(SevenSegment::ScaledReading(c.Value, c.Fraction), c.Fraction)), c.Shown)
            << c.Value << " " << c.Fraction;
}

TEST(SignalRangeTest, TheSignalsRangeOrWhatItsBitsFactorAndOffsetGive)
{
    // Equal bounds, as 0 and 0, stand for a signal that declares no range; the limits then follow
    // from its raw values.
    const auto signal = [](int length, bool isSigned, double factor, double offset, double min, double max) {
        TDbcSignal s;
        s.Length = length;
        s.IsSigned = isSigned;
        s.Factor = factor;
        s.Offset = offset;
        s.Minimum = min;
        s.Maximum = max;
        return s;
    };
    const struct {
        TDbcSignal Signal;
        double Min, Max;
    } cases[] = {
        {signal(16, false, 0.1, 0, 0, 8000), 0, 8000},
        {signal(16, false, 0.1, 0, 0, 0), 0, 6553.5},
        {signal(8, true, 1, -10, 0, 0), -138, 117},
        {signal(8, false, -2, 0, 0, 0), -510, 0},
        {signal(1, false, 1, 0, 0, 0), 0, 1},
        {signal(8, false, 1, -40, 200, -40), -40, 200},
    };
    for (const auto& c : cases) {
        const std::optional<TSignalRange> range = SignalRange(c.Signal);
        ASSERT_TRUE(range.has_value());
        EXPECT_DOUBLE_EQ(range->Min, c.Min);
        EXPECT_DOUBLE_EQ(range->Max, c.Max);
    }
    // The raw bits of a floating point signal set no useful limits, so without declared bounds
    // there is no range at all.
    TDbcSignal floating = signal(32, false, 1, 0, 0, 0);
    floating.ValueType = TDbcValueType::Float;
    EXPECT_FALSE(SignalRange(floating).has_value());

    EXPECT_EQ(WholeReading(2.5), 3);
    // Values beyond 32 bits stop at the nearest limit, because converting them directly would be
    // undefined.
    EXPECT_EQ(WholeReading(-1e20), INT32_MIN);
    EXPECT_EQ(WholeReading(1e20), INT32_MAX);
}

// The oscillogram keeps the decimals a signal needs, fewer where its range would not fit
// 32-bit samples with room to spare: the range's bounds, scaled, must never saturate.
TEST(SignalSampleDecimalsTest, TheSignalsDecimalsCappedByItsRange)
{
    const auto signal = [](int length, double factor, double min, double max, bool isFloat = false) {
        TDbcSignal s;
        s.Length = length;
        s.Factor = factor;
        s.Minimum = min;
        s.Maximum = max;
        s.ValueType = isFloat ? TDbcValueType::Float : TDbcValueType::Integer;
        return s;
    };
    const struct {
        const char* What;
        TDbcSignal Signal;
        int Decimals;
    } cases[] = {
        {"whole numbers", signal(16, 1, 0, 0), 0},
        {"battery 0.01 V", signal(16, 0.01, 0, 0), 2},
        {"0.0625 with a range", signal(12, 0.0625, -50, 150), 4},
        {"1e-5 over 32 bits", signal(32, 1e-5, 0, 0), 4},        // 42949.67295 V: 10^5 does not fit
        {"1e-7, at most six", signal(8, 1e-7, 0, 0), 6},
        {"0.001 over +-1e7", signal(32, 0.001, -1e7, 1e7), 2},
        {"0.5 over 64 bits", signal(64, 0.5, 0, 0), 0},
        {"float with a range", signal(32, 1, 0, 5, true), 6},
        {"float without a range", signal(32, 1, 0, 0, true), 0},
    };
    for (const auto& c : cases) {
        const int decimals = SignalSampleDecimals(c.Signal);
        EXPECT_EQ(decimals, c.Decimals) << c.What;
        const std::optional<TSignalRange> range = SignalRange(c.Signal);
        // Only scaled ranges are checked: with 0 decimals, as for the 64-bit signal, the range
        // itself may already be beyond the limit.
        if (range && decimals > 0) {
            for (const double bound : {range->Min, range->Max})
                EXPECT_LE(std::fabs(bound * DecimalScale(decimals)), INT32_MAX / 2.0) << c.What;
        }
    }
}

// googletest builds a new fixture for each test, so each gets an empty folder of its own, removed
// with its contents at the end.
class CinFileTest : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    QString Path(const QString& name) const { return Folder.filePath(name); }
};

TEST_F(CinFileTest, SavingIntoAGaugeFileKeepsItsOtherKeysAndChangesTyp)
{
    const QString path = Path("tacho.cin");
    {
        // Each step has its own block, so its settings object is gone before the next one opens
        // the file, and only what UpdateFile wrote is carried over.
        TSettingsFile file(path);
        TAnalogCin gauge;
        gauge.Name = "Tacho";
        gauge.MaxSkala = 260;
        gauge.MinRangeColor = -2147483633;
        WriteCin(file, "TAnalogInstrumentForm", gauge);
        ASSERT_TRUE(file.UpdateFile());
    }
    {
        TSettingsFile file(path);
        TWerteCin wert;
        wert.Name = "Drehzahl";
        wert.CanId = 0x100;
        wert.PrecDigits = 2;
        WriteCin(file, "TWertAnzeigeForm", wert);
        ASSERT_TRUE(file.UpdateFile());
    }
    const TSettingsFile file(path);
    EXPECT_EQ(CinTyp(file), "TWertAnzeigeForm");
    // The gauge is read from a file that now names another kind. Keys common to both kinds carry
    // the later value, as Name does, while the scale and the colour written only by the gauge are
    // still there.
    TAnalogCin gauge;
    ReadCin(file, gauge);
    EXPECT_EQ(gauge.Name, "Drehzahl");
    EXPECT_EQ(gauge.MaxSkala, 260);
    EXPECT_EQ(gauge.MinRangeColor, -2147483633);
    TWerteCin wert;
    ReadCin(file, wert);
    EXPECT_EQ(wert.CanId, 0x100u);
    EXPECT_EQ(wert.PrecDigits, 2);
    // Reading the raw text shows that the identifier is stored in decimal.
    EXPECT_EQ(file.ReadString("Allgemein", "CanID", ""), "256");
}

TEST_F(CinFileTest, TheSignalKeysComeOnlyWithASignalAndGoWhenItIsSetAside)
{
    const QString path = Path("wert.cin");
    TWerteCin wert;
    wert.Name = "Drehzahl";
    {
        TSettingsFile file(path);
        WriteCin(file, "TWertAnzeigeForm", wert);
        ASSERT_TRUE(file.UpdateFile());
    }
    QFile plain(path);
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    const QByteArray withoutSignal = plain.readAll();
    // The file has to be closed here, since the same object is opened again at the end to read the
    // rewritten text from the start.
    plain.close();
    EXPECT_FALSE(withoutSignal.contains("Signal"));

    wert.Signal = {"Motor", "Drehzahl"};
    {
        TSettingsFile file(path);
        WriteCin(file, "TWertAnzeigeForm", wert);
        ASSERT_TRUE(file.UpdateFile());
    }
    TWerteCin read;
    ReadCin(TSettingsFile(path), read);
    EXPECT_EQ(read.Signal, wert.Signal);

    // Saving with an empty signal must take the two keys out of the file, not leave them with old
    // values; comparing all bytes also catches an empty line or key left behind.
    wert.Signal = {};
    {
        TSettingsFile file(path);
        WriteCin(file, "TWertAnzeigeForm", wert);
        ASSERT_TRUE(file.UpdateFile());
    }
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), withoutSignal);
}

TEST_F(CinFileTest, AMissingFileOrKeyGivesTheDefaults)
{
    const QString path = Path("fehlt.cin");
    WriteFile(Path("teil.cin"), "[Instrument]\nMaxSkala=abc\nIndMin=$10\n");
    TAnalogCin gauge;
    // Set to show a difference from the state lines: there a missing key keeps the current value,
    // here it is replaced by the default, so 5 becomes 1000. A missing Name takes the path of the
    // file.
    gauge.MaxSkala = 5;
    ReadCin(TSettingsFile(path), gauge);
    EXPECT_EQ(gauge.Name, path);
    EXPECT_EQ(gauge.Term, "d0");
    EXPECT_EQ(gauge.Einheit, "Einheit");
    EXPECT_EQ(gauge.MaxSkala, 1000);
    EXPECT_EQ(gauge.IndMin, 1);
    ReadCin(TSettingsFile(Path("teil.cin")), gauge);
    EXPECT_EQ(gauge.MaxSkala, 1000);
    // $10 is hexadecimal, so 16. The unreadable "abc" in the same section gives the default and
    // does not disturb its neighbour.
    EXPECT_EQ(gauge.IndMin, 16);
}

TEST_F(CinFileTest, BitKeysGrowTheRowsWithoutLimit)
{
    WriteFile(Path("bits.cin"), "[Allgemein]\nTyp=TBitIndikatorForm\n[BitIndikator]\nBit3=Pumpe\nBit=x\nBitA=y\nBit20=Letzte\nBit9999\n");
    TBitCin bits;
    ReadCin(TSettingsFile(Path("bits.cin")), bits);
    // Bit20 is the highest numbered key, so there are 21 rows, and the numbers not named are
    // empty. "Bit" and "BitA" carry no number, and "Bit9999" has no equals sign and so adds no
    // rows.
    ASSERT_EQ(bits.BitNames.size(), 21);
    EXPECT_EQ(bits.BitNames[3], "Pumpe");
    EXPECT_EQ(bits.BitNames[20], "Letzte");
    EXPECT_EQ(bits.BitNames[0], "");
}

TEST_F(CinFileTest, OpeningGathersEveryLineAndRenamesTheKeysOfOtherName)
{
    // Renaming takes the whole key in any case and leaves value and order as they are: "canid"
    // becomes NachrichtenID, but "CanIDx" only begins like a known key and stays, as does a line
    // with an empty key.
    const QStringList state = CinLinesAsState({"Typ=TAnalogInstrumentForm", "canid=26", "BaseColor=255", "WidgetSize=2",
                                               "MinSkala=-5", "MaxSkala=50", "SkalenUnterTeilung=4", "IndMin=1",
                                               "IndMax=2", "Term=d0", "CanIDx=3", "=leer"});
    EXPECT_EQ(state, QStringList({"Typ=TAnalogInstrumentForm", "NachrichtenID=26", "WidgetColor=255", "SizeType=2",
                                  "MinWert=-5", "MaxWert=50", "SkalenSubTeilung=4", "IndMinimum=1", "IndMaximum=2",
                                  "Term=d0", "CanIDx=3", "=leer"}));

    WriteFile(Path("wert.cin"), "[Allgemein]\nTyp=TWertAnzeigeForm\nName=Drehzahl\n[Instrument]\nEinheit=U/min\n");
    // The sections are joined into one list in file order, without their headings, which is the
    // form the renaming step takes.
    EXPECT_EQ(CinLines(TSettingsFile(Path("wert.cin"))),
              QStringList({"Typ=TWertAnzeigeForm", "Name=Drehzahl", "Einheit=U/min"}));
}
