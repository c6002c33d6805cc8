// "Telvarin --konvertieren" run as its own process, as a user runs it without a display.
#include "tests/RunTelvarin.h"
#include "tests/FileFolderTest.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Every kind of frame as Telvarin writes it into a candump log.
const QByteArray CandumpLog = "(1436509052.249713) can0 044#2A366C2BBA\n"
                              "(1436509052.250101) can0 18FEF100#0102\n"
                              "(1436509052.251000) can0 3F0#R\n"
                              "(0000000000.000001) can0 7FF#R8\n"
                              "(0000000001.000000) can0 1FFFFFFF#R3\n"
                              "(0000000002.500000) can0 000#\n"
                              "(4294967295.999999) can0 00000000#0001020304FEFF80\n"
                              "(0000000003.000000) can0 123#1122334455667788_F\n"
                              "(0000000003.000000) can0 123#R8_9\n"
                              "(0000000005.000000) can0 20000088#0000040000000000\n"
                              "(0000086399.999999) can0 100#01\n"     // the last microsecond of a day
                              "(0000086400.000000) can0 100#02\n"
                              "(0000097200.000001) can0 100#03\n";    // three hours on

// Printed with exit code 2 for wrong arguments of this mode, and also part of the full help text
// below. The modes list their formats here, so a new format changes this string too.
const QString Usage = QStringLiteral("Aufruf: Telvarin --konvertieren EINGABE AUSGABE\n"
                                     "Wandelt eine Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC) in das Format, das die "
                                     "Endung der Ausgabe nennt: .log (candump-Log), .csv (CSV), .asc (Vector ASC), .blf (BLF), .trc (TRC).\n");

// Each test works in a folder of the fixture: Write puts a file there and returns its path, Path
// merely names one without creating it.
class ConvertCommandLineTest : public FileFolderTest {};

// The way through CSV must keep what tells similar lines apart: three digits for a standard
// identifier against eight for an extended one, "R" against "R8", the part after "_", and
// microseconds. The times in the log also jump back, so the frames must stay in file order and not
// be sorted by time.
TEST_F(ConvertCommandLineTest, ACandumpLogComesBackByteForByteThroughCsv)
{
    const QString log = Write("aufzeichnung.log", CandumpLog);
    const TRun toCsv = RunTelvarin({"--konvertieren", log, Path("aufzeichnung.csv")});
    EXPECT_EQ(toCsv.ExitCode, 0);
    EXPECT_EQ(toCsv.Err, QString());
    // The first row in full: 044 is written as 0x44 without leading zeros, its five bytes 2A 36 6C
    // 2B BA become KjZsK7o= in Base64, and the time keeps its six decimals.
    EXPECT_TRUE(ReadTestFile(Path("aufzeichnung.csv")).startsWith("timestamp,arbitration_id,extended,remote,error,dlc,data\n"
                                                                  "1436509052.249713,0x44,0,0,0,5,KjZsK7o=\n"));
    // The extension is in capitals, which must select the candump format just the same.
    const TRun back = RunTelvarin({"--konvertieren", Path("aufzeichnung.csv"), Path("zurueck.LOG")});
    EXPECT_EQ(back.ExitCode, 0);
    EXPECT_EQ(back.Err, QString());
    // Compared as raw bytes, so line ends and the number of digits count as well.
    EXPECT_EQ(ReadTestFile(Path("zurueck.LOG")), CandumpLog);
}

TEST_F(ConvertCommandLineTest, SkippedLinesAreToldButTheRestIsConverted)
{
    const QString log = Write("gemischt.log", "(1.000000) can0 100#01\nkaputt\n(1.000100) can0 101##1AA\n(2.000000) can0 102#02\n");
    const TRun run = RunTelvarin({"--konvertieren", log, Path("gemischt.csv")});
    // Skipped lines do not make the run a failure; they are told on standard error while the exit
    // code stays 0.
    EXPECT_EQ(run.ExitCode, 0);
    // A faulty line is quoted with its number and then counted. CAN FD frames are merely counted,
    // apart from the faulty ones.
    EXPECT_EQ(run.Err, QStringLiteral("Zeile 2 ist fehlerhaft und wird übersprungen: kaputt\n"
                                      "1 fehlerhafte Zeilen übersprungen\n"
                                      "1 CAN-FD-Rahmen übersprungen\n"));
    // Whole seconds are written as 1.0 and not with six zeros. AQ== and Ag== are the single bytes
    // 01 and 02.
    EXPECT_EQ(ReadTestFile(Path("gemischt.csv")), "timestamp,arbitration_id,extended,remote,error,dlc,data\n"
                                                  "1.0,0x100,0,0,0,1,AQ==\n"
                                                  "2.0,0x102,0,0,0,1,Ag==\n");
}

// An output that exists stays as it was when the conversion fails; one that did not
// exist is not left behind half written.
TEST_F(ConvertCommandLineTest, WrongArgumentsAndFilesThatCannotBeUsedLeaveTheOutputAlone)
{
    const QString log = Write("gut.log", CandumpLog);
    const QString text = Write("text.log", "Das ist keine Aufzeichnung.\n");
    // The output that already exists. Its content is compared after each case, so a conversion
    // that empties the file before reading its input would show.
    const QString old = Write("alt.csv", "alt\n");
    const QString missing = Path("fehlt.log");
    // Uses the log file as if it were a folder, so the output cannot be created whatever the
    // rights of the user are.
    const QString noFolder = log + QStringLiteral("/aus.csv");   // below a file
    const QString missingFolder = Path("fehlt/auch/aus.asc");     // not made for it
    // Two kinds of failure: exit code 2 for arguments that are wrong in themselves, with the usage
    // text after the message, and 1 for a file that cannot be read or written, with the message
    // alone. In the fourth case "--hilfe" stands where the input belongs and is answered as a
    // wrong argument, not with the help.
    const struct {
        QStringList Arguments;
        int ExitCode;
        QString Err;
    } cases[] = {
        {{"--konvertieren"}, 2, Usage},
        {{"--konvertieren", log}, 2, Usage},
        {{"--konvertieren", log, old, Path("mehr.csv")}, 2, Usage},
        {{"--konvertieren", "--hilfe", old}, 2, Usage},
        {{"--konvertieren", log, Path("aus.txt")}, 2,
         QStringLiteral("Die Endung von \"%1\" nennt kein Format, das geschrieben werden kann.\n").arg(Path("aus.txt")) + Usage},
        {{"--konvertieren", missing, old}, 1,
         QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: Die Datei ist nicht vorhanden.\n").arg(missing)},
        {{"--konvertieren", text, old}, 1,
         QStringLiteral("Die Datei \"%1\" ist keine Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC).\n").arg(text)},
        {{"--konvertieren", log, noFolder}, 1,
         QStringLiteral("Datei \"%1\" kann nicht geschrieben werden.\nDer Ordner ist nicht vorhanden.\n").arg(noFolder)},
        {{"--konvertieren", log, missingFolder}, 1,
         QStringLiteral("Datei \"%1\" kann nicht geschrieben werden.\nDer Ordner ist nicht vorhanden.\n").arg(missingFolder)},
    };
    for (const auto& c : cases) {
        // The arguments as one text, so that a failed check names its case.
        const std::string where = c.Arguments.join(u' ').toStdString();
        const TRun run = RunTelvarin(c.Arguments);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << where;
        EXPECT_EQ(run.Err.toStdString(), c.Err.toStdString()) << where;
        // Messages go to standard error, so standard output stays empty even when the usage is
        // printed.
        EXPECT_EQ(run.Out, QByteArray()) << where;
        EXPECT_EQ(ReadTestFile(old), "alt\n") << where;
    }
    // Refused outputs must not appear, not even as empty files, and the missing folder must not
    // have been created on the way.
    EXPECT_FALSE(QFileInfo::exists(Path("aus.txt")));
    EXPECT_FALSE(QFileInfo::exists(Path("mehr.csv")));
    EXPECT_FALSE(QFileInfo::exists(Path("fehlt")));
}

// "--hilfe" and "--help" tell how every mode is called, on standard output and without a
// display. An argument no mode takes is named, followed by the same text, on standard error.
TEST(CommandLineTest, HelpAndUnknownArgumentsTellEveryMode)
{
    // Built around Usage, so the help for converting is the same text whether it is asked for here
    // or printed after a mistake in that mode. The order of the parts is the order of the output.
    const QString usage = QStringLiteral("Aufruf: Telvarin\n"
                                         "Startet das Programm mit seinem Fenster; ohne weitere Argumente.\n\n"
                                         "Aufruf: Telvarin --hilfe (oder --help)\n"
                                         "Zeigt diese Hilfe.\n\n"
                                         "Aufruf: Telvarin --signale DATENBANK.dbc [MEHR.dbc ...] AUFZEICHNUNG\n"
                                         "Dekodiert die Signale einer Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC) "
                                         "mit den Datenbanken und schreibt sie als Tabelle mit Semikolons auf die Standardausgabe.\n\n")
                          + Usage
                          + QStringLiteral("\nAufruf: Telvarin --uebersicht AUFZEICHNUNG [--datenbank DATEI.dbc ...]\n"
                                           "Schreibt eine Übersicht der Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, "
                                           "BLF oder TRC) auf die Standardausgabe: je Bus und ID Anzahl, Länge und Abstände in "
                                           "ms, die Namen der Nachrichten aus den Datenbanken.\n")
                          + QStringLiteral("\nRückgabewert der Aufrufe ohne Fenster: 0 erledigt, 1 eine Datei kann nicht "
                                           "gelesen oder geschrieben werden, 2 falsche Argumente.\n");
    // Help given as the first argument wins over what follows it: "--hilfe x.log" ends with 0.
    // There is no short form, so "-h" is unknown, and a file name alone does not open the file.
    // The name of the unknown argument comes before an empty line and the help.
    const struct {
        QStringList Arguments;
        int ExitCode;
        QString Out;
        QString Err;
    } cases[] = {
        {{"--hilfe"}, 0, usage, {}},
        {{"--help"}, 0, usage, {}},
        {{"--hilfe", "x.log"}, 0, usage, {}},
        {{"--zusammenfassung", "x.log"}, 2, {}, QString::fromUtf8("Unbekanntes Argument „--zusammenfassung“.\n\n") + usage},
        {{"-h"}, 2, {}, QString::fromUtf8("Unbekanntes Argument „-h“.\n\n") + usage},
        {{"x.log"}, 2, {}, QString::fromUtf8("Unbekanntes Argument „x.log“.\n\n") + usage},
    };
    for (const auto& c : cases) {
        const std::string where = c.Arguments.join(u' ').toStdString();
        const TRun run = RunTelvarin(c.Arguments);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << where;
        // Out holds raw bytes and is decoded as UTF-8 first, as the help contains umlauts.
        // Standard strings are compared so that a failure prints readable text.
        EXPECT_EQ(QString::fromUtf8(run.Out).toStdString(), c.Out.toStdString()) << where;
        EXPECT_EQ(run.Err.toStdString(), c.Err.toStdString()) << where;
    }
}

} // namespace
