// "Telvarin --uebersicht" run as its own process, as a user runs it without a display.
#include "tests/RunTelvarin.h"
#include "tests/FileFolderTest.h"

#include <gtest/gtest.h>

namespace {

// Output is compared byte for byte: the two escapes are the UTF-8 form of "ä", and lines end in CR
// LF. The second escape ends at the "n", which is no hex digit.
const QByteArray Header = "Bus;ID;Erweitert;Nachricht;Anzahl;L\xC3\xA4nge;Mittel ms;Min ms;Max ms\r\n";

// Expected on standard error, together with exit code 2, when the arguments themselves are wrong.
const QString Usage = QStringLiteral("Aufruf: Telvarin --uebersicht AUFZEICHNUNG [--datenbank DATEI.dbc ...]\n"
                                     "Schreibt eine Übersicht der Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC) "
                                     "auf die Standardausgabe: je Bus und ID Anzahl, Länge und Abstände in ms, die Namen der "
                                     "Nachrichten aus den Datenbanken.\n");

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class OverviewCommandLineTest : public FileFolderTest {};

// Each format names its buses its own way; the lines go by bus (channel numbers by value),
// standard before extended, then identifier, the error frames last.
TEST_F(OverviewCommandLineTest, CountsLengthsAndIntervalsPerBusAndIdentifier)
{
    // In the first case can0 has 0x100 (256) at 1.010, 1.020 and 2.060 s: intervals of 10 and 1040
    // ms, so a mean of 525. The lengths 2, 0 and 3 give 3, the largest. An identifier seen once
    // has no interval, and its last three columns stay empty.
    const struct {
        const char* Name;
        QByteArray Recording;
        // Half a microsecond is rounded up: intervals of 500 and 501 µs have a mean of 500.5 and
        // print as 0.501. Where time goes back, an interval is negative: 0, 30, 20 ms give 30 and
        // -10, so mean 10, minimum -10, maximum 30.
        QByteArray Out;   // after the header
        // The summary goes to standard error, apart from the table. Its duration runs from the
        // earliest to the latest time, not from first to last frame: the TRC case ends at 20 ms
        // but spans 0.030 s. The busiest second of the first case holds 6 frames, as the seventh
        // comes more than a second after the sixth.
        QString Err;
    } cases[] = {
        {"interfaces.log",
         "(1.000000) can1 100#01\n"
         "(1.010000) can0 100#0102\n"
         "(1.020000) can0 100#\n"
         "(1.040000) can0 00000100#11223344\n"   // the same number, extended
         "(1.050000) can0 1A0#R4\n"
         "(1.050500) can0 20000088#0000040000000000\n"
         "(2.060000) can0 100#010203\n",
         "can0;256;0;Motor;3;3;525.000;10.000;1040.000\r\n"
         "can0;416;0;Fahrzeug;1;4;;;\r\n"
         "can0;256;1;;1;4;;;\r\n"
         "can1;256;0;Motor;1;1;;;\r\n"
         "can0;Fehler;;Fehlerrahmen;1;;;;\r\n",
         QStringLiteral("7 Nachrichten, davon 1 Fehlerrahmen, in 1.060 s, höchstens 6 in einer Sekunde\n")},
        {"kanaele.asc",
         "date Mon Dec 15 11:59:59.999 PM 2025\n"
         "base hex  timestamps absolute\n"
         "internal events logged\n"
         "Begin Triggerblock Mon Dec 15 11:59:59.999 PM 2025\n"
         "   0.000000 Start of measurement\n"
         "   0.000000 2  123             Rx   d 2 01 02\n"
         "   0.000500 2  123             Rx   d 8 01 02 03 04 05 06 07 08\n"
         "   0.001001 2  123             Rx   d 1 01\n"   // a mean of 500.5 µs
         "   0.002000 10  7FF            Rx   d 0\n"
         "   0.003000 1  18FEF100x       Rx   d 5 F3 00 FF 10 80\n"
         "   0.004000 1  ErrorFrame\n"
         "   1.500000 2  100             Rx   d 1 01\n"
         "   1.600000 2  100             Rx   d 1 01\n"
         "End TriggerBlock\n",
         "1;419361024;1;Tempomat;1;5;;;\r\n"
         "2;256;0;Motor;2;1;100.000;100.000;100.000\r\n"
         "2;291;0;;3;8;0.501;0.500;0.501\r\n"
         "10;2047;0;;1;0;;;\r\n"
         "1;Fehler;;Fehlerrahmen;1;;;;\r\n",
         QStringLiteral("8 Nachrichten, davon 1 Fehlerrahmen, in 1.600 s, höchstens 6 in einer Sekunde\n"
                        "1 Objekte anderer Art übersprungen\n")},
        {"busse.trc",
         ";$FILEVERSION=2.1\r\n"
         ";$STARTTIME=25569.000011574074\r\n"
         ";$COLUMNS=N,O,T,B,I,d,R,L,D\r\n"
         "      1         0.000 DT  3     0100 Rx -  1    01\r\n"
         "      2        10.000 DT  1 18FEF100 Rx -  2    01 02\r\n"
         "      3        30.000 DT  3     0100 Rx -  2    01 02\r\n"
         "      4        20.000 DT  3     0100 Rx -  1    01\r\n",   // a time that goes back
         "1;419361024;1;Tempomat;1;2;;;\r\n"
         "3;256;0;Motor;3;2;10.000;-10.000;30.000\r\n",
         QStringLiteral("4 Nachrichten, in 0.030 s, höchstens 4 in einer Sekunde\n")},
        {"ohne-bus.csv",
         "timestamp,arbitration_id,extended,remote,error,dlc,data\n"
         "0.5,0x100,0,0,0,1,AQ==\n"
         "2.75,0x100,0,0,0,1,AQ==\n",
         ";256;0;Motor;2;1;2250.000;2250.000;2250.000\r\n",
         QStringLiteral("2 Nachrichten, in 2.250 s, höchstens 1 in einer Sekunde\n")},
    };
    for (const auto& c : cases) {
        const TRun run = RunTelvarin({"--uebersicht", Write(c.Name, c.Recording), "--datenbank", TELVARIN_EXAMPLE_DBC});
        EXPECT_EQ(run.ExitCode, 0) << c.Name;
        // Compared as std::string, which gtest prints as text when the two differ.
        EXPECT_EQ(run.Out.toStdString(), (Header + c.Out).toStdString()) << c.Name;
        EXPECT_EQ(run.Err.toStdString(), c.Err.toStdString()) << c.Name;
    }
}

// BLF numbers its channels; the converter writes channel 1.
TEST_F(OverviewCommandLineTest, WithoutDatabasesTheNamesStayEmpty)
{
    // Two frames with the same time do have an interval, so the columns read 0.000 instead of
    // staying empty as they do for a single frame.
    const QString log = Write("a.log", "(1.000000) can0 100#01\n(1.000000) can0 100#02\n");
    const QString blf = Path("a.blf");
    // Without the converted file the second round would have nothing to read, hence ASSERT.
    ASSERT_EQ(RunTelvarin({"--konvertieren", log, blf}).ExitCode, 0);
    for (const auto& [recording, bus] : {std::pair(log, "can0"), std::pair(blf, "1")}) {
        const TRun run = RunTelvarin({"--uebersicht", recording});
        EXPECT_EQ(run.ExitCode, 0) << bus;
        // The same identifier is named Motor when the example database is given; here the fourth
        // column is empty, and only the bus differs between the two recordings.
        EXPECT_EQ(run.Out, Header + bus + ";256;0;;2;1;0.000;0.000;0.000\r\n");
        EXPECT_EQ(run.Err, QStringLiteral("2 Nachrichten, in 0.000 s, höchstens 2 in einer Sekunde\n"));
    }
}

TEST_F(OverviewCommandLineTest, WrongArgumentsAndFilesThatCannotBeReadWriteNothingOnStandardOutput)
{
    // A readable recording, so that in the cases using it the failure comes from the other
    // arguments.
    const QString log = Write("gut.log", "(1.000000) can0 100#01\n");
    const QString text = Write("text.log", "Das ist keine Aufzeichnung.\n");
    const QString badDbc = Write("kaputt.dbc", "BO_ kaputt\n");
    // Only the path is formed; no file is written there.
    const QString missing = Path("fehlt.log");
    const struct {
        QStringList Arguments;
        // 2 stands for wrong arguments and comes with the usage text, 1 for a file that cannot be
        // used and comes with a message naming it.
        int ExitCode;
        // A recording is named by its full path, a database by its file name alone, so the same
        // missing file reads differently in the two cases.
        QString Err;
    } cases[] = {
        {{"--uebersicht"}, 2, Usage},
        {{"--uebersicht", log, log}, 2, Usage},
        {{"--uebersicht", log, "--datenbank"}, 2, Usage},
        {{"--uebersicht", "--datenbank", TELVARIN_EXAMPLE_DBC}, 2, Usage},
        {{"--uebersicht", log, "--signale"}, 2, Usage},
        {{"--uebersicht", missing}, 1,
         QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: Die Datei ist nicht vorhanden.\n").arg(missing)},
        {{"--uebersicht", text}, 1,
         QStringLiteral("Die Datei \"%1\" ist keine Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC).\n").arg(text)},
        {{"--uebersicht", log, "--datenbank", missing}, 1, QStringLiteral("Die Datenbank \"fehlt.log\" kann nicht geöffnet werden.\n")},
    };
    for (const auto& c : cases) {
        const std::string where = c.Arguments.join(u' ').toStdString();
        const TRun run = RunTelvarin(c.Arguments);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << where;
        EXPECT_EQ(run.Err.toStdString(), c.Err.toStdString()) << where;
        // Holds even where the recording is readable and just the database fails: no header or
        // partial table may be written before all files are read.
        EXPECT_EQ(run.Out, QByteArray()) << where;
    }
    // Kept out of the table because only the file name in the message is checked here, not its
    // full wording.
    const TRun bad = RunTelvarin({"--uebersicht", log, "--datenbank", badDbc});
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_TRUE(bad.Err.contains(QStringLiteral("kaputt.dbc"))) << bad.Err.toStdString();
    EXPECT_EQ(bad.Out, QByteArray());
}

} // namespace
