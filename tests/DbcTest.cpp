/*
 * Runs the DBC reader and the signal decoder against known answers. DBC text, inline or from
 * fixture files, passes through ParseDbcText or ReadDbcFile into a TDbcDatabase; the tests then
 * compare the model's fields or send frame bytes through ExtractSignalBits, SignalPhysicalValue
 * and SignalPresent. Signals refer to their switch by its position in the message, so the
 * multiplexing tests depend on the order of the SG_ lines. Error tests begin with a filled
 * database, because a failed read has to leave it untouched, and they compare the German message
 * word for word.
 */
#include "databases/Dbc.h"
#include "databases/SignalDecode.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The macro has to expand to a string literal, since QStringLiteral builds the string at compile
// time. Paths are appended with a leading slash.
const QString Fixtures = QStringLiteral(TELVARIN_DBC_FIXTURES);

// ASSERT_ macros need a function returning void, so a failed parse is recorded with EXPECT_ and
// the database is returned all the same. Callers therefore assert the number of messages before
// they index into them.
TDbcDatabase Parse(const QString& text)
{
    TDbcDatabase database;
    QString error;
    EXPECT_TRUE(ParseDbcText(text, QStringLiteral("test.dbc"), database, error)) << error.toStdString();
    return database;
}

// One signal expected in one frame; identifier and data are the key of the map the rows are stored
// in. A signal without a row for a frame is expected to be absent from it.
struct ReferenceRow {
    QString Signal;
    // Kept as text because signed and unsigned 64-bit values share the column; the signal's
    // IsSigned later picks the conversion.
    QString Raw;   // empty for float signals
    double Physical = 0.0;
};

// reference.csv holds what canmatrix decodes from reference.dbc (tests/dbc/make_reference.py).
TEST(DbcDecode, AgreesWithCanmatrixOnEverySignalOfTheReferenceFrames)
{
    TDbcDatabase database;
    QString error;
    ASSERT_TRUE(ReadDbcFile(Fixtures + QStringLiteral("/reference.dbc"), database, error)) << error.toStdString();
    QFile csv(Fixtures + QStringLiteral("/reference.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly | QIODevice::Text));
    csv.readLine();   // header
    // Grouping by identifier and data brings the rows of one frame together even if they are not
    // adjacent in the table, which the presence check needs.
    QMap<QPair<quint32, QByteArray>, QList<ReferenceRow>> frames;
    while (!csv.atEnd()) {
        // trimmed() removes the line end, without which the last field would not equal "nan".
        // split keeps empty parts, so the empty raw field of a float signal still counts as one of
        // the five.
        const QStringList fields = QString::fromUtf8(csv.readLine()).trimmed().split(u';');
        ASSERT_EQ(fields.size(), 5);
        frames[{fields[0].toUInt(), QByteArray::fromHex(fields[1].toLatin1())}].append(
            {fields[2], fields[3], fields[4] == u"nan" ? std::nan("") : fields[4].toDouble()});
    }
    // With an empty or cut-off table the loop below would check little or nothing and still pass.
    ASSERT_GT(frames.size(), 500);
    for (auto frame = frames.cbegin(); frame != frames.cend(); ++frame) {
        // The lookup takes the extended flag as well; false means the reference frames have to
        // belong to messages with standard identifiers.
        const TDbcMessage* message = database.FindMessage(frame.key().first, false);
        ASSERT_NE(message, nullptr) << frame.key().first;
        // Points into the map's key, so the map must not change while the frame is being checked.
        const auto* data = reinterpret_cast<const uchar*>(frame.key().second.constData());
        const int size = int(frame.key().second.size());
        QSet<QString> expectedPresent;
        for (const ReferenceRow& row : frame.value()) {
            expectedPresent.insert(row.Signal);
            const std::string where = (message->Name + u'.' + row.Signal + u' ' + frame.key().second.toHex()).toStdString();
            const TDbcSignal* signal = message->FindSignal(row.Signal);
            ASSERT_NE(signal, nullptr) << where;
            const quint64 bits = ExtractSignalBits(*signal, data, size);
            if (!row.Raw.isEmpty()) {
                // The table gives signed values with their sign while the extracted bits are
                // unsigned. A 12-bit field of all ones has to compare as -1, not as 4095.
                if (signal->IsSigned)
                    EXPECT_EQ(SignalRawSigned(*signal, bits), row.Raw.toLongLong()) << where;
                else
                    EXPECT_EQ(bits, row.Raw.toULongLong()) << where;
            }
            const double physical = SignalPhysicalValue(*signal, bits);
            // NaN equals nothing, itself included, so it needs its own branch. Otherwise the
            // tolerance is relative above 1 and absolute below: 1e-6 for a value of 1000000, 1e-12
            // for 0.5.
            if (std::isnan(row.Physical))
                EXPECT_TRUE(std::isnan(physical)) << where;
            else
                EXPECT_NEAR(physical, row.Physical, 1e-12 * std::max(1.0, std::abs(row.Physical))) << where;
        }
        // Goes through the message's signals rather than the rows, so a multiplexed signal wrongly
        // reported as present is caught too.
        for (const TDbcSignal& signal : message->Signals)
            EXPECT_EQ(SignalPresent(*message, signal, data, size), expectedPresent.contains(signal.Name))
                << (message->Name + u'.' + signal.Name + u' ' + frame.key().second.toHex()).toStdString();
    }
}

TEST(DbcDecode, ShortFramesReadMissingBytesAsZero)
{
    // ByteOrder is not set here, so the test relies on Intel being the default.
    TDbcSignal intel;
    intel.StartBit = 8;
    intel.Length = 16;
    TDbcSignal motorola = intel;
    motorola.ByteOrder = TDbcByteOrder::Motorola;
    // A Motorola start bit names the most significant bit. Bit 7 is the top of byte 0, so the 16
    // bits cover bytes 0 and 1.
    motorola.StartBit = 7;
    const uchar data[2] = {0x12, 0x34};
    // Bits 8 to 23 lie in bytes 1 and 2. Byte 2 is missing and would be the high one, which leaves
    // 0x34.
    EXPECT_EQ(ExtractSignalBits(intel, data, 2), 0x34u);
    EXPECT_EQ(ExtractSignalBits(motorola, data, 2), 0x1234u);
    // Here the missing byte 1 is the low one, so the 0x12 that is there keeps its place and gives
    // 0x1200 instead of moving down to 0x12.
    EXPECT_EQ(ExtractSignalBits(motorola, data, 1), 0x1200u);
}

TEST(DbcReader, ReadsTheModelOutOfAMessyFile)
{
    // CRLF, tabs, a keyword list, unknown sections, attribute definitions of every
    // kind and a comment over three lines, as DBC files from the field have them.
    const QString text = QStringLiteral(
        "VERSION \"1.0\"\r\n\r\n"
        "NS_ :\r\n\tNS_DESC_\r\n\tCM_\r\n\tBA_DEF_\r\n\tVAL_\r\n\tSIG_VALTYPE_\r\n\r\n"
        "BS_:\r\n\r\nBU_: Motor Anzeige\r\n"
        "VAL_TABLE_ Gang 0 \"Leerlauf\" 1 \"Erster\" ;\r\n\r\n"
        "BO_ 2566844926 Motordaten: 8 Motor\r\n"
        " SG_ Drehzahl : 0|16@1+ (0.25,0) [0|16383.75] \"1/min\" Anzeige,Getriebe\r\n"
        "\tSG_  Temperatur:  23|12@0-   (0.1,-40)  [-40|200] \"\xb0\x43\"  Anzeige\r\n"
        "  SG_ Modus M : 56|4@1+ (1,0) [0|15] \"\" Vector__XXX\r\n"
        "  SG_ Gang m2 : 60|4@1+ (1,0) [0|15] \"\" Anzeige\r\n\r\n"
        "BO_ 100 Status: 2 Anzeige\r\n"
        " SG_ Wert : 0|32@1- (1,0) [0|0] \"\" Motor\r\n\r\n"
        "BO_TX_BU_ 100 : Anzeige,Motor;\r\n"
        "EV_ Umgebung: 0 [0|1] \"\" 0 1 DUMMY_NODE_VECTOR0 Vector__XXX;\r\n"
        "SIG_GROUP_ 100 Gruppe 1 : Wert;\r\n"
        "CM_ \"Datenbank\";\r\n"
        "CM_ BU_ Motor \"Steuergerät\";\r\n"
        "CM_ BO_ 2566844926 \"Erste Zeile\r\nzweite \\\"Zeile\\\"\r\n;dritte Zeile\";\r\n"
        "CM_ SG_ 2566844926 Drehzahl \"Kurbelwelle\";\r\n"
        "BA_DEF_ BO_  \"GenMsgCycleTime\" INT 0 65535;\r\n"
        "BA_DEF_ SG_  \"GenSigStartValue\" FLOAT -1e10 1e10;\r\n"
        "BA_DEF_ \"BusType\" STRING ;\r\n"
        "BA_DEF_ BO_ \"VFrameFormat\" ENUM  \"StandardCAN\",\"ExtendedCAN\";\r\n"
        "BA_DEF_REL_ BU_SG_REL_ \"GenSigTimeoutTime\" INT 0 65535;\r\n"
        "BA_DEF_DEF_  \"GenMsgCycleTime\" 0;\r\n"
        "BA_ \"BusType\" \"CAN\";\r\n"
        "BA_ \"GenMsgCycleTime\" BO_ 2566844926 100;\r\n"
        "BA_ \"GenSigStartValue\" SG_ 2566844926 Drehzahl 3200;\r\n"
        "BA_ \"VFrameFormat\" BO_ 2566844926 1;\r\n"
        "VAL_ 2566844926 Gang 2 \"Zweiter\" 1 \"Erster\" 0 \"Leerlauf\" -1 \"Fehler\" 18446744073709551614 \"Ungültig\" ;\r\n"
        "VAL_ Umgebung 0 \"aus\" ;\r\n"
        "SIG_VALTYPE_ 100 Wert : 1;\r\n");
    // The value table, environment variable, signal group and transmitter list add no message, and
    // the VAL_ line for Umgebung, which has a name where an identifier would stand, must not stop
    // the parse.
    const TDbcDatabase database = Parse(text);
    ASSERT_EQ(database.Messages.size(), 2);
    EXPECT_EQ(database.Comment, u"Datenbank");

    const TDbcMessage& motor = database.Messages[0];
    // Bit 31 of the number in the file marks an extended identifier and is taken off: 0x98FEF1FE
    // becomes 0x18FEF1FE with Extended set.
    EXPECT_EQ(motor.Id, 2566844926u - 0x80000000u);
    EXPECT_TRUE(motor.Extended);
    EXPECT_EQ(motor.Name, u"Motordaten");
    EXPECT_EQ(motor.Dlc, 8);
    EXPECT_EQ(motor.Sender, u"Motor");
    // Inside quotes CRLF becomes a plain newline and \" a quotation mark. The semicolon that
    // begins the third line belongs to the text and must not end the statement.
    EXPECT_EQ(motor.Comment, u"Erste Zeile\nzweite \"Zeile\"\n;dritte Zeile");
    EXPECT_EQ(motor.CycleTimeMs, 100);
    ASSERT_EQ(motor.Signals.size(), 4);
    // A position in Signals, not a bit or a switch value: Modus is the third signal.
    EXPECT_EQ(motor.MultiplexerIndex, 2);

    const TDbcSignal& speed = motor.Signals[0];
    EXPECT_EQ(speed.Factor, 0.25);
    EXPECT_EQ(speed.Maximum, 16383.75);
    EXPECT_EQ(speed.Unit, u"1/min");
    EXPECT_EQ(speed.Receivers, QStringList({QStringLiteral("Anzeige"), QStringLiteral("Getriebe")}));
    EXPECT_EQ(speed.Comment, u"Kurbelwelle");
    // Stored as written in the attribute; with the factor of 0.25 applied it would be 800.
    EXPECT_EQ(speed.StartValue, 3200.0);

    const TDbcSignal& temperature = motor.Signals[1];
    // The start bit stays in the file's own numbering for Motorola signals too, which is what
    // ExtractSignalBits works with.
    EXPECT_EQ(temperature.StartBit, 23);
    EXPECT_EQ(temperature.Length, 12);
    EXPECT_EQ(temperature.ByteOrder, TDbcByteOrder::Motorola);
    EXPECT_TRUE(temperature.IsSigned);
    EXPECT_EQ(temperature.Offset, -40.0);
    EXPECT_EQ(temperature.Minimum, -40.0);
    // The C is written as \x43 because straight after \xb0 it would be read as one more hex digit
    // of that escape.
    EXPECT_EQ(temperature.Unit, QString::fromLatin1("\xb0\x43"));

    EXPECT_TRUE(motor.Signals[2].IsMultiplexer);
    const TDbcSignal& gear = motor.Signals[3];
    EXPECT_EQ(gear.MultiplexValue, 2);
    // The texts keep the order of the file and are not sorted by value, so the first is 2,
    // "Zweiter".
    ASSERT_EQ(gear.ValueTexts.size(), 5);
    EXPECT_EQ(gear.ValueTexts[0].Value, 2);
    EXPECT_EQ(gear.ValueTexts[0].Text, u"Zweiter");
    EXPECT_EQ(gear.ValueTexts[3].Value, -1);
    // 18446744073709551614 is 2^64 - 2, which as a signed 64-bit number is -2.
    EXPECT_EQ(gear.ValueTexts[4].Value, -2);

    const TDbcMessage& status = database.Messages[1];
    EXPECT_FALSE(status.Extended);
    EXPECT_EQ(status.Dlc, 2);
    // SIG_VALTYPE_ 1 makes the 32-bit signal a float. It is longer than the message's two data
    // bytes, which the reader accepts.
    EXPECT_EQ(status.Signals[0].ValueType, TDbcValueType::Float);
    // Compares addresses: FindMessage hands out the entry in Messages itself, not a copy. The
    // extended flag is part of the key, so 100 as an extended identifier finds nothing.
    EXPECT_EQ(database.FindMessage(100, false), &status);
    EXPECT_EQ(database.FindMessage(100, true), nullptr);
}

// Ranges of a switch's values, switches inside switches; simple multiplexing stays as it
// was for a signal without ranges. Named value tables are skipped.
TEST(DbcReader, ReadsExtendedMultiplexing)
{
    // The checks below use positions: Mode 0, Page 1, Low 2, Plain 3, RoundA 4, RoundB 5. Ranges
    // for the unknown signal Unbekannt or the unknown message 999 are passed over, whereas an
    // unknown switch for a known signal is an error, as
    // RefusesABrokenLineByItsNumberAndKeepsTheDatabase shows.
    const TDbcDatabase database = Parse(QStringLiteral(
        "BO_ 100 M: 8 X\n"
        " SG_ Mode M : 0|4@1+ (1,0) [0|0] \"\" X\n"
        " SG_ Page m0M : 4|4@1+ (1,0) [0|0] \"\" X\n"
        " SG_ Low m0 : 8|8@1+ (1,0) [0|0] \"\" X\n"
        " SG_ Plain m3 : 16|8@1+ (1,0) [0|0] \"\" X\n"
        " SG_ RoundA m1M : 24|4@1+ (1,0) [0|0] \"\" X\n"
        " SG_ RoundB m1M : 28|4@1+ (1,0) [0|0] \"\" X\n"
        "VAL_TABLE_ Zustand 0 \"aus\" 1 \"ein\nzweite Zeile\" ;\n"
        "SG_MUL_VAL_ 100 Page Mode 0-1, 3-3 ;\n"
        "SG_MUL_VAL_ 100 Low Page 2-2;\n"
        "SG_MUL_VAL_ 100 Unbekannt Mode 1-1;\n"
        "SG_MUL_VAL_ 999 Low Mode 1-1;\n"
        "SG_MUL_VAL_ 100 RoundA RoundB 1-1;\n"
        "SG_MUL_VAL_ 100 RoundB RoundA 1-1;\n"));
    ASSERT_EQ(database.Messages.size(), 1);
    const TDbcMessage& message = database.Messages[0];
    // Page, RoundA and RoundB are switches too, but this index stands for the plain M signal,
    // which itself depends on no other.
    EXPECT_EQ(message.MultiplexerIndex, 0);
    const TDbcSignal& page = message.Signals[1];
    EXPECT_TRUE(page.IsMultiplexer);
    EXPECT_EQ(page.MultiplexSwitch, 0);
    // Both ends of a range belong to it, so "0-1, 3-3" lets Page in for Mode 0, 1 and 3, although
    // its own mark is m0.
    ASSERT_EQ(page.MultiplexRanges.size(), 2);
    EXPECT_EQ(page.MultiplexRanges[0].Min, 0u);
    EXPECT_EQ(page.MultiplexRanges[0].Max, 1u);
    EXPECT_EQ(page.MultiplexRanges[1].Min, 3u);
    EXPECT_EQ(page.MultiplexRanges[1].Max, 3u);
    EXPECT_EQ(message.Signals[2].MultiplexSwitch, 1);
    // -1 means that no SG_MUL_VAL_ line names a switch. Plain then follows the message's
    // multiplexer with its single value, m3.
    EXPECT_EQ(message.Signals[3].MultiplexSwitch, -1);

    // 0x20 is Mode 0 with Page 2: Mode lets Page in, Page 2 lets Low in, and Plain wants Mode 3.
    // In 0x13 Mode 3 lets in Page and Plain, but Page is 1 and so Low is absent.
    struct Case {
        uchar Switches;   // Mode in the low nibble, Page in the high one
        bool Page, Low, Plain;
    } const cases[] = {
        {0x20, true, true, false},
        {0x23, true, true, true},
        {0x13, true, false, true},
        {0x22, false, false, false},   // Page's value fits, but Page itself is absent
        {0x2F, false, false, false},
    };
    for (const Case& frame : cases) {
        // The fourth byte sets RoundA and RoundB to 1, so each one's value satisfies the other's
        // range. Presence must still come out false, and following the switches has to end.
        const uchar data[8] = {frame.Switches, 0, 0, 0x11};
        SCOPED_TRACE(frame.Switches);
        EXPECT_EQ(SignalPresent(message, message.Signals[1], data, 8), frame.Page);
        EXPECT_EQ(SignalPresent(message, message.Signals[2], data, 8), frame.Low);
        EXPECT_EQ(SignalPresent(message, message.Signals[3], data, 8), frame.Plain);
        EXPECT_FALSE(SignalPresent(message, message.Signals[4], data, 8));   // switches in a circle
    }
}

// Files from the field: comments on unknown targets, a bare "m", attribute tables.
TEST(DbcReader, LoadsEveryFileOfTheOpendbcSample)
{
    const QStringList files = QDir(Fixtures + QStringLiteral("/opendbc")).entryList({QStringLiteral("*.dbc")});
    // entryList gives an empty list for a missing directory, and the loop would then pass without
    // reading a file.
    ASSERT_GE(files.size(), 20);
    for (const QString& name : files) {
        TDbcDatabase database;
        QString error;
        EXPECT_TRUE(ReadDbcFile(Fixtures + QStringLiteral("/opendbc/") + name, database, error)) << error.toStdString();
        EXPECT_FALSE(database.Messages.isEmpty()) << name.toStdString();
    }
}

TEST(DbcReader, RefusesABrokenLineByItsNumberAndKeepsTheDatabase)
{
    // Read into the database before each broken text. Its message Alt has to be there afterwards.
    const QString good = QStringLiteral("BO_ 1 Alt: 8 X\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\n");
    const char* const openQuote = ": Der dort begonnene Text in Anführungszeichen reicht bis zum Ende der Datei.";
    // Digits that do not fit were read as 0; message 0 is there to catch that.
    const char* const messageZero = "BO_ 0 M: 8 X\n SG_ S M : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ A m1 : 8|8@1+ (1,0) [0|0] \"\" X\n";
    struct Case {
        QByteArray Text;
        int Line;
        const char* Ending = ".";
    } const cases[] = {
        {"VERSION \"\"\n\nBO_ 1 M 8 X\n", 3},                                        // no colon
        {"BO_ 1 M: 8 X\n SG_ A : 0|65@1+ (1,0) [0|0] \"\" X\n", 2},                   // too long
        {"BO_ 1 M: 8 X\n SG_ A : 0|0@1+ (1,0) [0|0] \"\" X\n", 2},                    // empty
        {"BO_ 1 M: 8 X\n SG_ A : 0|8@2+ (1,0) [0|0] \"\" X\n", 2},                    // byte order
        {"BO_ 1 M: 8 X\n SG_ A : 0|8@1+ (1;0) [0|0] \"\" X\n", 2},                    // factor
        {"BO_ 1 M: 8 X\n SG_ A : 0|8@1+ (x,0) [0|0] \"\" X\n", 2},                    // number
        {" SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\n", 1},                                  // no message
        {"BO_ 1 M: 8 X\n\nCM_ BO_ 1 \"offen\n\nbis zum Ende;\n", 3, openQuote},       // open comment
        {"CM_ \"x\nBO_ 1 M: 8 X\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\n", 1, openQuote},  // stray quote
        {"BO_ 1 M: 8 X\nCM_ BO_ 1 \"a\nb\" \"c\\\"\nd;\n", 2, openQuote},            // escaped quote in a later string
        {"BO_ 1 M: 8 X\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\nVAL_ 1 A 0 \"a\" b;\n", 3}, // value text
        {"BO_ 1 M: 8 X\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\nSIG_VALTYPE_ 1 A : 1;\n", 3}, // float of 8 bits
        {"BO_ 1 M: 8 X\n SG_ S M : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ A m1 : 8|8@1+ (1,0) [0|0] \"\" X\n"
         "SG_MUL_VAL_ 1 A S 2-1;\n", 4},                                                  // empty range
        {"BO_ 1 M: 8 X\n SG_ S M : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ A m1 : 8|8@1+ (1,0) [0|0] \"\" X\n"
         "SG_MUL_VAL_ 1 A S 1-2 3;\n", 4},                                                // not a range
        {"BO_ 1 M: 8 X\n SG_ S M : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ A m1 : 8|8@1+ (1,0) [0|0] \"\" X\n"
         "SG_MUL_VAL_ 1 A Fehlt 1-1;\n", 4},                                              // unknown switch
        {"BO_ 0 M: 4294967304 X\n", 1},                                                  // digits too many: DLC
        {"BO_ 0 M: 8 X\n SG_ S : 4294967296|8@1+ (1,0) [0|0] \"\" X\n", 2},              // start bit
        {"BO_ 0 M: 8 X\n SG_ S : 0|4294967304@1+ (1,0) [0|0] \"\" X\n", 2},              // length
        {"BO_ 0 M: 8 X\n SG_ S M : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ A m4294967296 : 8|8@1+ (1,0) [0|0] \"\" X\n", 3},
        {"BO_ 0 M: 8 X\n SG_ S M : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ A m2147483648M : 8|8@1+ (1,0) [0|0] \"\" X\n", 3},
        {QByteArray(messageZero) + "CM_ BO_ 4294967296 \"x\";\n", 4},                    // identifier
        {QByteArray(messageZero) + "CM_ SG_ 4294967296 A \"x\";\n", 4},
        {QByteArray(messageZero) + "VAL_ 4294967296 A 0 \"a\" ;\n", 4},
        {QByteArray(messageZero) + "BA_ \"GenMsgCycleTime\" BO_ 4294967296 100;\n", 4},
        {QByteArray(messageZero) + "BA_ \"GenSigStartValue\" SG_ 4294967296 A 1;\n", 4},
        {QByteArray(messageZero) + "SIG_VALTYPE_ 4294967296 A : 0;\n", 4},
        {QByteArray(messageZero) + "SG_MUL_VAL_ 4294967296 A S 1-1;\n", 4},
        {QByteArray(messageZero) + "BA_ \"GenMsgCycleTime\" BO_ 0 1e10;\n", 4},           // cycle time
        {QByteArray(messageZero) + "BA_ \"GenMsgCycleTime\" BO_ 0 2147483648;\n", 4},
        {QByteArray(messageZero) + "BA_ \"GenMsgCycleTime\" BO_ 0 -2147483649;\n", 4},
        {QByteArray(messageZero) + "BA_ \"GenMsgCycleTime\" BO_ 0 1e999;\n", 4},
    };
    for (const Case& broken : cases) {
        TDbcDatabase database = Parse(good);
        QString error;
        // The path has directories in front, while the message is expected to carry the bare file
        // name.
        EXPECT_FALSE(ParseDbcText(QString::fromUtf8(broken.Text), QStringLiteral("/pfad/zu/Fahrzeug.dbc"), database, error))
            << broken.Text.constData();
        EXPECT_EQ(error, QStringLiteral("Die Datenbank \"Fahrzeug.dbc\" kann nicht gelesen werden: Zeile %1 ist fehlerhaft")
                                 .arg(broken.Line)
                             + QString::fromUtf8(broken.Ending))
            << broken.Text.constData();
        // The parser may fill the caller's database only once the whole text has been read.
        // Several cases hold a valid BO_ line before the broken one, which must not show up here.
        ASSERT_EQ(database.Messages.size(), 1);
        EXPECT_EQ(database.Messages[0].Name, u"Alt");
    }
}

// The whole milliseconds of every cycle time an int holds; the end of the range too.
TEST(DbcReader, KeepsTheWholeMillisecondsOfCycleTimesThatFit)
{
    // The fraction is cut towards zero, 99.9 to 99 and -0.5 to 0, and the cut value has to fit:
    // 2147483647.9 is accepted, 2147483648 refused in the test above. The smallest int is written
    // as a difference because 2147483648 is itself no int.
    struct Case {
        const char* Value;
        int CycleTimeMs;
    } const cases[] = {
        {"2147483647", 2147483647}, {"2147483647.9", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"1e3", 1000}, {"99.9", 99}, {"-0.5", 0},
    };
    for (const Case& cycle : cases) {
        const TDbcDatabase database =
            Parse(QStringLiteral("BO_ 1 M: 8 X\nBA_ \"GenMsgCycleTime\" BO_ 1 %1;\n").arg(QString::fromLatin1(cycle.Value)));
        ASSERT_EQ(database.Messages.size(), 1);
        EXPECT_EQ(database.Messages[0].CycleTimeMs, cycle.CycleTimeMs) << cycle.Value;
    }
}

TEST(DbcReader, ReadsWindows1252FilesAndNamesAMissingFile)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("alt.dbc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 0xB0 on its own is not valid UTF-8, so the reader has to take the bytes as Windows-1252 to
    // get the degree sign.
    file.write("BO_ 5 Kuehlung: 8 X\n SG_ T : 0|8@1+ (1,0) [0|0] \"\xb0\x43\" X\n");
    // Closing writes out QFile's buffer; before that the reader could find an empty file.
    file.close();
    TDbcDatabase database;
    QString error;
    ASSERT_TRUE(ReadDbcFile(path, database, error)) << error.toStdString();
    EXPECT_EQ(database.Messages[0].Signals[0].Unit, u"°C");

    // Reads into the database filled above, so the last check shows that a file that cannot be
    // opened leaves it alone as well.
    EXPECT_FALSE(ReadDbcFile(directory.filePath(QStringLiteral("fehlt.dbc")), database, error));
    EXPECT_EQ(error, u"Die Datenbank \"fehlt.dbc\" kann nicht geöffnet werden.");
    EXPECT_EQ(database.Messages.size(), 1);
}

} // namespace
