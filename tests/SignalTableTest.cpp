// The signal table of a recording: "Telvarin --signale" run as its own process, and
// "Datei › Signale exportieren..." in the main window.
#include "tests/MainFormFixture.h"
#include "tests/RunTelvarin.h"
#include "tests/TestFiles.h"

#include <QAction>
#include <QMap>
#include <algorithm>
#include <cmath>

namespace {

// Both paths are macros set by the build; they must expand to string literals, since
// QStringLiteral accepts nothing else.
const QString Fixtures = QStringLiteral(TELVARIN_DBC_FIXTURES);
const QString ExampleDbc = QStringLiteral(TELVARIN_EXAMPLE_DBC);

// Multiplexed signals, a unit and value texts that need quoting, a float signal.
const QByteArray MuxDbc = "VERSION \"\"\n\n"
                          "BO_ 291 Mux: 8 ECU\n"
                          " SG_ Auswahl M : 0|8@1+ (1,0) [0|0] \"\" X\n"
                          " SG_ Druck m0 : 8|16@1- (0.5,-100) [0|0] \"bar;abs\" X\n"
                          " SG_ Zustand m1 : 8|8@1+ (1,0) [0|0] \"\" X\n"
                          " SG_ Immer : 56|8@1+ (1,0) [0|0] \"\" X\n\n"
                          "BO_ 292 Gleitkomma: 4 ECU\n"
                          " SG_ Wert : 0|32@1- (2,1) [0|0] \"\" X\n\n"
                          "SIG_VALTYPE_ 292 Wert : 1;\n"
                          "VAL_ 291 Zustand 0 \"Text mit \\\"Zitat\\\"\" 1 \"a;b\" ;\n";

// The frames of both recordings below: the simulator's units, remote frames and an
// identifier no database knows (they give no lines), the multiplexed and the float message.
const QByteArray CandumpLog = "(1700000000.123456) can0 100#1F40320000000000\n"
                              "(1700000000.2) can0 1A0#1388030000\n"
                              "(1700000000.300000) can0 300#0B\n"
                              "(1700000000.400000) can0 3F0#R\n"
                              "(1700000000.450000) can0 100#R8\n"
                              "(1700000000.500000) can0 18FEF100#0000640000000000\n"
                              "(1700000000.600000) can0 555#00\n"
                              "(1700000000.700000) can0 123#00FEFF00000000FF\n"
                              "(1700000000.800000) can0 123#0101000000000007\n"
                              "(1700000000.900000) can0 123#0100000000000000\n"
                              "(1700000001.000000) can0 124#0000C03F\n";

// The same eleven frames in the same order as CandumpLog, but with decimal identifiers and bytes
// and the time in milliseconds. 31;64 is 0x1F40, the 8000 of Drehzahl; 254;255 read low byte first
// as a signed number is -2, and -2 * 0.5 - 100 gives the -101 of Druck; 0;0;192;63 is the float
// 1.5, and 1.5 * 2 + 1 = 4. A frame changed here must be changed in CandumpLog too, because both
// are checked against DecodedLines.
const QByteArray CanLog = "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r\n"
                          "256;8;31;64;50;0;0;0;0;0;0;1234;;;\r\n"
                          "416;5;19;136;3;0;0;0;0;0;0;1240;;;\r\n"
                          "768;1;11;0;0;0;0;0;0;0;0;1300;;;\r\n"
                          "1008;0;0;0;0;0;0;0;0;0;1;1400;;;\r\n"
                          "256;8;0;0;0;0;0;0;0;0;1;1450;;;\r\n"
                          "419361024;8;0;0;100;0;0;0;0;0;0;61005;;;\r\n"
                          "1365;1;0;0;0;0;0;0;0;0;0;61006;;;\r\n"
                          "291;8;0;254;255;0;0;0;0;255;0;61007;;;\r\n"
                          "291;8;1;1;0;0;0;0;0;7;0;61008;;;\r\n"
                          "291;8;1;0;0;0;0;0;0;0;0;61009;;;\r\n"
                          "292;4;0;0;192;63;0;0;0;0;0;61010;;;\r\n";

// The table both recordings give, each line after its time.
const QList<QByteArray> DecodedLines = {
    "256;Motor;Drehzahl;8000;8000;1/min;",
    "256;Motor;Drosselklappe;50;50;%;",
    "256;Motor;Last;0;0;%;",
    "256;Motor;Lebenszaehler;0;0;;",
    "256;Motor;Pruefsumme;0;0;;",
    "416;Fahrzeug;Geschwindigkeit;5000;50;km/h;",
    "416;Fahrzeug;Gang;3;3;;3. Gang",
    "768;Status;Zuendung;1;1;;ein",
    "768;Status;MotorLaeuft;1;1;;ja",
    "768;Status;BlinkerLinks;0;0;;aus",
    "768;Status;Bremse;1;1;;betätigt",
    "768;Status;Abblendlicht;0;0;;aus",
    "768;Status;Luefter;0;0;;aus",
    "768;Status;Togglebit;0;0;;",
    "419361024;Tempomat;Geschwindigkeit;25600;100;km/h;",
    "291;Mux;Auswahl;0;0;;",
    "291;Mux;Druck;-2;-101;\"bar;abs\";",
    "291;Mux;Immer;255;255;;",
    "291;Mux;Auswahl;1;1;;",
    "291;Mux;Zustand;1;1;;\"a;b\"",
    "291;Mux;Immer;7;7;;",
    "291;Mux;Auswahl;1;1;;",
    "291;Mux;Zustand;0;0;;\"Text mit \"\"Zitat\"\"\"",
    "291;Mux;Immer;0;0;;",
    "292;Gleitkomma;Wert;1.5;4;;",
};

// Puts one time in front of each decoded line, so the list must hold at least as many times as
// DecodedLines has entries. Lines end in CR LF, the last one included.
QByteArray Table(const QList<QByteArray>& times)
{
    QByteArray table = "Zeit;ID;Nachricht;Signal;Rohwert;Wert;Einheit;Text\r\n";
    for (qsizetype i = 0; i < DecodedLines.size(); ++i)
        table += times[i] + ';' + DecodedLines[i] + "\r\n";
    return table;
}

// The time of each line of DecodedLines, per frame as the recording writes it.
QList<QByteArray> Times(const QList<QByteArray>& frameTimes)
{
    // Lines per frame that yields any: the two remote frames and 0x555 are left out, which turns
    // eleven recorded frames into eight entries. The counts add up to the 25 entries of
    // DecodedLines and must keep doing so when a signal is added, or Table pairs times with the
    // wrong lines or reads past their end.
    static constexpr int LinesPerFrame[] = {5, 2, 7, 1, 3, 3, 3, 1};
    QList<QByteArray> times;
    for (int frame = 0; frame < 8; ++frame)
        for (int line = 0; line < LinesPerFrame[frame]; ++line)
            times << frameTimes[frame];
    return times;
}

// Times appear digit for digit as recorded, so 1700000000.2 keeps its single decimal. These
// constants are built at start-up in the order they are written, so they must stay below
// DecodedLines.
const QByteArray CandumpTable = Table(Times({"1700000000.123456", "1700000000.2", "1700000000.300000", "1700000000.500000",
                                             "1700000000.700000", "1700000000.800000", "1700000000.900000", "1700000001.000000"}));
// Milliseconds become seconds with three decimals: 1240 gives 1.240, keeping its last zero.
const QByteArray CanLogTable = Table(Times({"1.234", "1.240", "1.300", "61.005", "61.007", "61.008", "61.009", "61.010"}));

// Adds file helpers and the search for the export action to the main form fixture. Files go to the
// fixture's Folder, and tests that need the window call CreateMainForm themselves; the command
// line tests run without it.
class SignalTableTest : public MainFormFixture {
protected:
    QString Write(const QString& name, const QByteArray& content) { return WriteTestFile(Folder.filePath(name), content); }

    // Finds the action by its visible text, so a renamed menu entry makes this return null;
    // callers assert on that before they trigger it. Main must have been created first.
    QAction* ExportAction() const
    {
        for (QAction* action : Main->findChildren<QAction*>()) {
            if (action->text() == QStringLiteral("Signale exportieren..."))
                return action;
        }
        return nullptr;
    }

    static QByteArray Read(const QString& path) { return ReadTestFile(path); }
};

} // namespace

TEST_F(SignalTableTest, CommandLineDecodesCandumpLogAndCanLogAlike)
{
    const QString mux = Write("mux.dbc", MuxDbc);
    // The two recordings differ in format and in the way times are written; apart from the time
    // column the expected tables are identical.
    const struct {
        const char* Name;
        QByteArray Recording;
        QByteArray Table;
    } cases[] = {
        {"aufzeichnung.log", CandumpLog, CandumpTable},
        {"protokoll.csv", CanLog, CanLogTable},
    };
    for (const auto& c : cases) {
        // Databases come first and the recording last. The multiplexed and the float message are
        // defined in mux.dbc, so this also shows that several databases work together in one run.
        const TRun run = RunTelvarin({"--signale", ExampleDbc, mux, Write(c.Name, c.Recording)});
        EXPECT_EQ(run.ExitCode, 0) << c.Name;
        // Standard error must stay empty on success, so notes about loaded databases may not turn
        // up there.
        EXPECT_EQ(run.Err, QString()) << c.Name;
        // The whole output is compared, which also fixes the header, the CR LF line ends, the
        // quoting and the order of the lines.
        EXPECT_EQ(run.Out.toStdString(), c.Table.toStdString()) << c.Name;
    }
}

TEST_F(SignalTableTest, CommandLineRefusesWrongArgumentsAndFilesItCannotRead)
{
    const QString recording = Write("aufzeichnung.log", CandumpLog);
    const QString broken = Write("kaputt.dbc", "BO_ 512 Getriebe: 8 ECU\nBO_ kaputt\n");
    const QString text = Write("text.log", "Das ist keine Aufzeichnung.\n");
    const QString usage = QStringLiteral("Aufruf: Telvarin --signale DATENBANK.dbc [MEHR.dbc ...] AUFZEICHNUNG\n");
    // Exit code 2 stands for wrong arguments, 1 for a file that cannot be opened or read. An
    // unknown option is refused even with a database and a recording beside it, and one broken
    // database fails the run although the one before it is good.
    const struct {
        QStringList Arguments;
        int ExitCode;
        QString ErrorStart;
    } cases[] = {
        {{"--signale"}, 2, usage},
        {{"--signale", ExampleDbc}, 2, usage},
        {{"--signale", ExampleDbc, "--hilfe", recording}, 2, usage},
        {{"--signale", Folder.filePath("fehlt.dbc"), recording}, 1, "Die Datenbank \"fehlt.dbc\" kann nicht geöffnet werden.\n"},
        {{"--signale", ExampleDbc, broken, recording}, 1,
         "Die Datenbank \"kaputt.dbc\" kann nicht gelesen werden: Zeile 2 ist fehlerhaft.\n"},
        {{"--signale", ExampleDbc, Folder.filePath("fehlt.log")}, 1,
         QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: Die Datei ist nicht vorhanden.\n").arg(Folder.filePath("fehlt.log"))},
        {{"--signale", ExampleDbc, text}, 1,
         QStringLiteral("Die Datei \"%1\" ist keine Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC).\n").arg(text)},
    };
    for (const auto& c : cases) {
        const TRun run = RunTelvarin(c.Arguments);
        const std::string where = c.Arguments.join(u' ').toStdString();
        EXPECT_EQ(run.ExitCode, c.ExitCode) << where;
        // Only the start is compared, so further text may follow the message.
        EXPECT_TRUE(run.Err.startsWith(c.ErrorStart)) << where << "\n" << run.Err.toStdString();
        // A refused run must print nothing to standard output, not even the table header.
        EXPECT_EQ(run.Out, QByteArray()) << where;
    }
}

// reference.csv holds what canmatrix decodes from reference.dbc (tests/dbc/make_reference.py):
// every frame of it, recorded one second apart, must give the same signals and values.
TEST_F(SignalTableTest, CommandLineAgreesWithCanmatrixOnTheReferenceFrames)
{
    QFile csv(Fixtures + QStringLiteral("/reference.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    csv.readLine();   // header
    // A frame's position in this list is its number: it becomes the second at which the frame is
    // recorded and the key under which its signals are expected.
    QList<QPair<QByteArray, QByteArray>> frames;   // identifier, data
    QMap<QPair<int, QByteArray>, QPair<QByteArray, QByteArray>> expected;   // (frame, signal) -> raw, value
    while (!csv.atEnd()) {
        const QList<QByteArray> fields = csv.readLine().trimmed().split(';');
        ASSERT_EQ(fields.size(), 5);
        // The reference has one row per signal, and neighbouring rows with the same identifier and
        // data belong to one frame. Comparing with the last entry alone is enough as long as a
        // frame's rows stand together.
        if (frames.isEmpty() || frames.last() != qMakePair(fields[0], fields[1]))
            frames.append({fields[0], fields[1]});
        expected[{int(frames.size() - 1), fields[2]}] = {fields[3], fields[4]};
    }
    // Writes frame i at second i. The decimal identifier becomes hexadecimal with at least three
    // digits, so 256 turns into 100, while a large extended identifier keeps its eight digits;
    // candump logs tell the two formats apart by that length.
    QByteArray log;
    for (qsizetype i = 0; i < frames.size(); ++i)
        log += QStringLiteral("(%1.000000) can0 %2#%3\n").arg(i).arg(frames[i].first.toUInt(), 3, 16, QChar(u'0')).arg(QString::fromLatin1(frames[i].second)).toLatin1();

    const TRun run = RunTelvarin({"--signale", Fixtures + QStringLiteral("/reference.dbc"), Write("reference.log", log)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Splitting at the line feed leaves the carriage return on each line and an empty entry after
    // the last one. The header is therefore compared with its \r, and the empty entry must be
    // taken off before the lines are counted.
    QList<QByteArray> lines = run.Out.split('\n');
    ASSERT_EQ(lines.takeFirst(), "Zeit;ID;Nachricht;Signal;Rohwert;Wert;Einheit;Text\r");
    ASSERT_EQ(lines.takeLast(), "");
    // The loop below only looks up lines that were printed; the equal count is what reveals a
    // signal missing from the output.
    ASSERT_EQ(lines.size(), expected.size());
    for (const QByteArray& line : lines) {
        // chopped(1) drops the carriage return. A plain split does not understand quoting, so it
        // works only while no field of the reference database contains a semicolon; the check for
        // eight fields would catch one.
        const QList<QByteArray> fields = line.chopped(1).split(';');
        ASSERT_EQ(fields.size(), 8) << line.toStdString();
        // The time leads back to the frame: 3.000000 is frame 3.
        const int frame = int(fields[0].toDouble());
        const auto reference = expected.constFind({frame, fields[3]});
        // Must end the test on a miss, because the iterator is dereferenced right below.
        ASSERT_NE(reference, expected.cend()) << line.toStdString();
        EXPECT_EQ(fields[1], frames[frame].first) << line.toStdString();
        // The reference may leave the raw value empty; then only the scaled value is compared.
        if (!reference->first.isEmpty()) {
            EXPECT_EQ(fields[4], reference->first) << line.toStdString();
        }
        const double value = fields[5].toDouble();
        const double canmatrix = reference->second == "nan" ? std::nan("") : reference->second.toDouble();
        // NaN is unequal even to itself and would fail the comparison by distance, so it has its
        // own branch. For the rest the tolerance grows with the value: 1e-12 up to a magnitude of
        // 1, and 1e-9 at 1000.
        if (std::isnan(canmatrix)) {
            EXPECT_TRUE(std::isnan(value)) << line.toStdString();
        } else {
            // canmatrix scales in decimal arithmetic: the last bit may differ.
            EXPECT_NEAR(value, canmatrix, 1e-12 * std::max(1.0, std::abs(canmatrix))) << line.toStdString();
        }
    }
}

TEST_F(SignalTableTest, ExportSavesTheSameTableAsTheCommandLine)
{
    CreateMainForm();
    // Loads the same two databases as the command line test, so that CandumpTable can serve as the
    // expected result here too.
    Main->LoadDatabases({ExampleDbc, Write("mux.dbc", MuxDbc)});
    QAction* exportAction = ExportAction();
    ASSERT_NE(exportAction, nullptr);
    const QString recording = Write("aufzeichnung.log", CandumpLog);
    const QString table = Folder.filePath("signale.csv");
    // The prepared names answer the file dialogs in turn: first the recording to open, then the
    // table to save.
    Prompts->FileNames = {recording, table};
    exportAction->trigger();
    EXPECT_EQ(Prompts->Errors, QStringList());
    ASSERT_EQ(Prompts->FileDialogs.size(), 2);
    // The save dialog suggests the recording's folder and base name with _Signale.csv added. The
    // test answers with another name, so the last check also shows that the chosen path is used
    // and not the suggestion.
    EXPECT_EQ(Prompts->FileDialogs[1].FileName, Folder.filePath("aufzeichnung_Signale.csv"));
    EXPECT_EQ(Prompts->FileDialogs[1].DefaultExt, "csv");
    EXPECT_EQ(Read(table).toStdString(), CandumpTable.toStdString());
}

TEST_F(SignalTableTest, ExportTellsWhatStandsInItsWay)
{
    CreateMainForm();
    QAction* exportAction = ExportAction();
    ASSERT_NE(exportAction, nullptr);
    // This trigger has to come before LoadDatabases, since the message appears only while no
    // database is loaded.
    exportAction->trigger();   // no database yet: no file dialog
    EXPECT_EQ(Prompts->Infos, QStringList({"Es ist keine Datenbank geladen. Laden Sie zuerst eine DBC-Datenbank "
                                           "(Datei › Datenbank laden...)."}));
    EXPECT_TRUE(Prompts->FileDialogs.isEmpty());

    Main->LoadDatabases({ExampleDbc});
    const QString text = Write("text.log", "Das ist keine Aufzeichnung.\n");
    const QString recording = Write("aufzeichnung.log", CandumpLog);
    // Serves both rows below: in the first it is the chosen target that must survive, in the
    // second it is the plain file standing where a folder would be needed.
    const QString old = Write("alt.csv", "alt");
    const struct {
        QString Recording;
        QString Table;
        QString Error;
    } cases[] = {
        {text, old, QStringLiteral("Die Datei \"%1\" ist keine Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC).").arg(text)},
        // A file where its folder should be.
        {recording, Folder.filePath("alt.csv/signale.csv"),
         QStringLiteral("Datei \"%1\" kann nicht geschrieben werden.\n").arg(Folder.filePath("alt.csv/signale.csv"))},
    };
    for (const auto& c : cases) {
        // Errors collect over the triggers; clearing them lets the check below expect exactly one
        // for each row.
        Prompts->Errors.clear();
        Prompts->FileNames = {c.Recording, c.Table};
        exportAction->trigger();
        ASSERT_EQ(Prompts->Errors.size(), 1);
        EXPECT_TRUE(Prompts->Errors[0].startsWith(c.Error)) << Prompts->Errors[0].toStdString();
    }
    // Neither failure may touch the existing file: the first export ends before anything is
    // written, and the second cannot create a file beneath it.
    EXPECT_EQ(Read(old), "alt");
    // One dialog for the text file, which is refused after opening, plus two for the real
    // recording; the first trigger without a database added none.
    EXPECT_EQ(Prompts->FileDialogs.size(), 3);   // no save dialog for what is no recording
}
