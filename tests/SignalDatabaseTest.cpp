/*
 * Checks how DBC databases are loaded and looked up, and how raw signal bits become text. The
 * database tests go through TSignalDatabase: AddFile takes one file after the other, then messages
 * are looked up by identifier or by name. The formatting tests fill a TDbcSignal by hand or pass
 * plain doubles, so they need no file. The last test joins both halves, decoding bytes with a
 * signal taken from a loaded database.
 */
#include "databases/SignalDatabase.h"
#include "databases/SignalDecode.h"
#include "tests/TestFiles.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    return WriteTestFile(dir.filePath(name), text);
}

} // namespace

TEST(SignalDatabase, TheLaterFileWinsAndABrokenFileChangesNothing)
{
    QTemporaryDir dir;
    // In a DBC file bit 31 of the identifier marks an extended frame: 2566844672 is 0x98FEF100, so
    // the lookup below asks for 0x18FEF100 with the extended flag set.
    const QString first = WriteFile(dir, "a.dbc",
                                    "BO_ 256 Motor: 8 ECU\n SG_ Drehzahl : 0|16@1+ (1,0) [0|0] \"\" X\n"
                                    "BO_ 2566844672 Tempomat: 8 ECU\n SG_ Soll : 0|8@1+ (1,0) [0|0] \"\" X\n");
    const QString second = WriteFile(dir, "b.dbc", "BO_ 256 MotorNeu: 8 ECU\n SG_ Last : 0|8@1+ (1,0) [0|0] \"\" X\n");
    const QString broken = WriteFile(dir, "c.dbc", "BO_ 512 Getriebe: 8 ECU\nBO_ kaputt\n");

    TSignalDatabase databases;
    QString error;
    QStringList notes;
    ASSERT_TRUE(databases.AddFile(first, error, notes));
    ASSERT_TRUE(databases.AddFile(second, error, notes));
    // Notes pile up over both calls: AddFile appends to the list it is given, and a replaced
    // message adds a second note after the one about loading.
    EXPECT_EQ(notes, QStringList({QStringLiteral("Datenbank \"a.dbc\" geladen: 2 Nachrichten, 2 Signale."),
                                  QStringLiteral("Datenbank \"b.dbc\" geladen: 1 Nachrichten, 1 Signale."),
                                  QStringLiteral("Datenbank \"b.dbc\": Nachricht 0x100 \"MotorNeu\" ersetzt die früher geladene Nachricht \"Motor\".")}));

    EXPECT_FALSE(databases.AddFile(broken, error, notes));
    EXPECT_EQ(error, QStringLiteral("Die Datenbank \"c.dbc\" kann nicht gelesen werden: Zeile 2 ist fehlerhaft."));
    EXPECT_EQ(databases.FilePaths(), QStringList({first, second}));

    ASSERT_NE(databases.FindMessage(0x100, false), nullptr);
    EXPECT_EQ(databases.FindMessage(0x100, false)->Name, QStringLiteral("MotorNeu"));
    // The frame format is part of the key: the same number asked for as an extended identifier
    // must not find the standard message.
    EXPECT_EQ(databases.FindMessage(0x100, true), nullptr);
    ASSERT_NE(databases.FindMessage(0x18FEF100, true), nullptr);
    EXPECT_EQ(databases.FindMessageByName(QStringLiteral("Motor")), nullptr);
    QStringList names;
    for (const TDbcMessage* message : databases.Messages())
        names.append(message->Name);
    // Motor is gone from the list as well as from both lookups, and its replacement stands after
    // Tempomat instead of taking over Motor's old place.
    EXPECT_EQ(names, QStringList({QStringLiteral("Tempomat"), QStringLiteral("MotorNeu")}));

    databases.Clear();
    EXPECT_TRUE(databases.IsEmpty());
    EXPECT_EQ(databases.FindMessage(0x100, false), nullptr);
}

TEST(SignalText, ValueTextsDecimalsAndShortestNumbers)
{
    // The factor 0.0625 needs four decimals and the offset -40 none; the finer of the two decides.
    TDbcSignal temperature;
    temperature.Offset = -40;
    temperature.Factor = 0.0625;
    EXPECT_EQ(SignalDecimals(temperature), 4);

    TDbcSignal gear;
    // Four signed bits make 0xF the value -1, so the text is found only if the sign is extended
    // before the lookup. 0x3 has no text and falls back to the number.
    gear.Length = 4;
    gear.IsSigned = true;
    gear.ValueTexts = {{-1, QStringLiteral("Rückwärts")}, {0, QStringLiteral("Neutral")}};
    EXPECT_EQ(SignalValueText(gear, 0xF), QStringLiteral("Rückwärts"));
    EXPECT_EQ(SignalValueText(gear, 0x0), QStringLiteral("Neutral"));
    EXPECT_EQ(SignalValueText(gear, 0x3), QStringLiteral("3"));

    // Each text must read back as the very same double, from the smallest denormal up to 1e300,
    // and must hold no comma whatever the locale.
    for (double value : {0.1, 1000.0, -40.0625, 1e-5, 1e300, 123456789.123, std::numeric_limits<double>::denorm_min()}) {
        const QString text = ShortestNumberText(value);
        EXPECT_FALSE(text.contains(u',')) << text.toStdString();
        EXPECT_EQ(text.toDouble(), value) << text.toStdString();
    }
    EXPECT_EQ(ShortestNumberText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(ShortestNumberText(1000.0), QStringLiteral("1000"));
}

// On screen a value shows the decimals its factor and offset give, at most six, with a
// decimal comma and no digit groups; the files keep ShortestNumberText's point.
TEST(SignalText, OnScreenValuesShowTheirFactorsDecimalsWithADecimalComma)
{
    // Each row is one signal with its raw bits and the expected text. 11353 / 256 = 44.34765625 is
    // cut to six decimals; signed 0xFF is -1, giving -1 * 0.0625 - 40 = -40.0625; and -1 * 1e-7
    // rounds to zero, which must lose its minus sign. Integer signals keep trailing zeros
    // (1000,0), while float and double values drop them: 0.1f shows as 0,1.
    const struct {
        const char* Name;
        double Factor;
        double Offset;
        TDbcValueType Type;
        int Length;
        bool Signed;
        quint64 Bits;
        const char* Unit;
        const char* Text;
    } cases[] = {
        {"factor 0.01", 0.01, 0, TDbcValueType::Integer, 16, false, 4435, "km/h", "44,35 km/h"},
        {"factor 0.1 keeps its zero", 0.1, 0, TDbcValueType::Integer, 16, false, 10000, "km/h", "1000,0 km/h"},
        {"1/256 to six decimals", 0.00390625, 0, TDbcValueType::Integer, 16, false, 11353, "km/h", "44,347656 km/h"},
        {"offset -40, factor 1/16", 0.0625, -40, TDbcValueType::Integer, 8, true, 0xFF, "°C", "-40,0625 °C"},
        {"whole numbers without groups", 1, 0, TDbcValueType::Integer, 16, false, 8000, "1/min", "8000 1/min"},
        {"no unit", 0.5, 0, TDbcValueType::Integer, 8, false, 3, "", "1,5"},
        {"no negative zero", 1e-7, 0, TDbcValueType::Integer, 8, true, 0xFF, "V", "0,000000 V"},
        {"a tiny factor", 1e-7, 0, TDbcValueType::Integer, 32, false, 1234567, "", "0,123457"},
        {"float", 1, 0, TDbcValueType::Float, 32, false, std::bit_cast<quint32>(21.5f), "bar", "21,5 bar"},
        {"float's own fraction", 1, 0, TDbcValueType::Float, 32, false, std::bit_cast<quint32>(0.1f), "", "0,1"},
        {"double", 1, 0, TDbcValueType::Double, 64, false, std::bit_cast<quint64>(-1234.5678912), "", "-1234,567891"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh signal for each row, so that no field carries over from the row before.
        TDbcSignal signal;
        signal.Factor = c.Factor;
        signal.Offset = c.Offset;
        signal.ValueType = c.Type;
        signal.Length = c.Length;
        signal.IsSigned = c.Signed;
        signal.Unit = QString::fromUtf8(c.Unit);
        EXPECT_EQ(SignalValueText(signal, c.Bits), QString::fromUtf8(c.Text));
    }
}

// WriteShortestNumber lays out the digits itself (no QString per value); it must give
// exactly Qt's shortest text, fixed or with an exponent, for every kind of double.
TEST(SignalText, ShortestNumberIsQtsShortestText)
{
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.001, 0.0001, 0.00013, 1e4, 1e5, 1.2e6, 1.3e7, 1e16, 1e21,
                                  123456789.0, 18446744073709551615.0, -9.223372036854775807e18, 3.2569379839610365e21,
                                  1e-5, 1.5e-7, 1e300, 1e-300, std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::nan(""), -std::nan("")};
    // The fixed start value makes the pseudo-random sequence the same in each run, so a failure
    // can be repeated. The unsigned multiplication wraps modulo 2^64, which the generator relies
    // on.
    quint64 state = 25;
    for (int i = 0; i < 30000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        values.push_back(std::bit_cast<double>(state));                              // any pattern
        values.push_back(double(qint64(state) >> (state % 60)) * 0.1);                // scaled integers
        // The top five bits give 0 to 31, so the power of ten runs from -8 to 23 and covers short
        // texts on both sides of the change to an exponent.
        values.push_back(double(state % 100000) * std::pow(10.0, int(state >> 59) - 8));   // round numbers
    }
    for (double value : values) {
        char text[MaxShortestNumberLength];
        const QString expected = QString::number(value, 'g', QLocale::FloatingPointShortest);
        // The returned length bounds the text, so the buffer needs no terminator. Comparing texts
        // instead of numbers also covers NaN, which equals nothing, and tells -0 from 0.
        ASSERT_EQ(QString::fromLatin1(text, qsizetype(WriteShortestNumber(text, value))), expected) << value;
    }
}

TEST(SignalDatabase, TheSimulatorsExampleNamesEveryUnitItSends)
{
    TSignalDatabase databases;
    QString error;
    QStringList notes;
    ASSERT_TRUE(databases.AddFile(QStringLiteral(TELVARIN_EXAMPLE_DBC), error, notes)) << error.toStdString();
    // The flag beside each identifier selects the frame format; only 0x18FEF100 is extended.
    for (auto [id, extended] : {std::pair{0x100u, false}, {0x1A0u, false}, {0x300u, false}, {0x320u, false},
                                {0x18FEF100u, true}, {0x3F0u, false}})
        EXPECT_NE(databases.FindMessage(id, extended), nullptr) << id;
    const TDbcMessage& temperatures = *databases.FindMessage(0x320, false);
    EXPECT_EQ(temperatures.Signals[0].Unit, QStringLiteral("°C"));   // the file is Windows-1252, as DBC tools write it
    // Raw 130 must come out as 90 °C, so the signal's scaling is tested along with its unit. The 3
    // passed below is the number of bytes in this array, and the test relies on the coolant signal
    // being the first of its message.
    const uchar coolant90[] = {130, 0, 0};
    EXPECT_EQ(SignalValueText(temperatures.Signals[0], ExtractSignalBits(temperatures.Signals[0], coolant90, 3)),
              QStringLiteral("90 °C"));
}
