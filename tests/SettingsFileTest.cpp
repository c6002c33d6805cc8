/*
 * Tests reading and writing of the program's INI file: number and text rules, character sets,
 * order of sections, and the program and window settings built on top. Most tests write raw bytes
 * into a temporary folder, open them as a TSettingsFile and compare the values read. Changes are
 * made on the object in memory and saved with UpdateFile, after which the file is compared byte
 * for byte or read again through a fresh object. The later tests pass such a file to the functions
 * that read and write settings and window records, and feed them extreme bounds, thousands of
 * sections and random bytes.
 */
#include "app/SettingsStore.h"
#include "core/SettingsFile.h"
#include "core/TextDecoding.h"
#include "tests/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives each test its own temporary folder, which is removed with its contents at the end. The
// settings file does not exist until a test writes it.
class SettingsFileTest : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    // Built from Folder, so it has to be declared after it: members are initialised in the order
    // of their declaration.
    QString Path = Folder.filePath("Telvarin.ini");

    // Opening for writing truncates, so a second call replaces the whole file. The data is on disk
    // on return, because the QFile closes at the end of the function.
    void WriteFile(const QByteArray& bytes)
    {
        QFile file(Path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that cannot be opened reads as empty, so a comparison with the expected bytes fails
    // instead of the helper.
    QByteArray FileBytes() const
    {
        QFile file(Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(SettingsFileTest, IntegersFollowTheSettingsRuleAndFallBackToTheDefault)
{
    // Decimal, 0x and $ notation are accepted, with blanks in front: $1A is 26. 0xFFFFFFFF fills
    // 32 bits and reads as -1, while a decimal number too large for them gives the default, as do
    // trailing letters and an empty value.
    const struct {
        const char* Text;
        int32_t Expected;
    } cases[] = {
        {"5", 5},       {"0x5", 5},       {"$1A", 26},     {" -7", -7},  {"0xFFFFFFFF", -1},
        {"abc", 42},    {"", 42},         {"99999999999", 42}, {"5x", 42}, {"true", 42},
    };
    QByteArray text = "[Werte]\n";
    // The keys are numbered by position, K0 for the first row, so the loop below finds each value
    // again by its index.
    for (size_t i = 0; i < std::size(cases); ++i)
        text += "K" + QByteArray::number(qulonglong(i)) + "=" + cases[i].Text + "\n";
    WriteFile(text);

    const TSettingsFile file(Path);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(file.ReadInteger("Werte", "K" + QString::number(i), 42), cases[i].Expected) << cases[i].Text;
    EXPECT_EQ(file.ReadInteger("Werte", "Fehlt", 42), 42);
    EXPECT_EQ(file.ReadInteger("Fehlt", "K0", 42), 42);
}

TEST_F(SettingsFileTest, BooleansAreIntegersAndNamesIgnoreLetterCase)
{
    // Not zero means true, so -1 and 2 both count. "abc" is no integer, and ListenOnly is
    // therefore read below with both defaults to show that the default decides.
    WriteFile("[allgemein]\nLIZENZ=0\nrxasciianzeige=-1\nListenOnly=abc\nZwei=2\n");
    const TSettingsFile file(Path);
    EXPECT_FALSE(file.ReadBool("Allgemein", "Lizenz", true));
    EXPECT_TRUE(file.ReadBool("ALLGEMEIN", "RxASCIIAnzeige", false));
    EXPECT_TRUE(file.ReadBool("Allgemein", "ListenOnly", true));
    EXPECT_FALSE(file.ReadBool("Allgemein", "ListenOnly", false));
    EXPECT_TRUE(file.ReadBool("Allgemein", "Zwei", false));
}

// Longer values read cut, and the log is told how many there were.
TEST_F(SettingsFileTest, TextsAreReadUpTo2047CharactersAndTheCutOnesCounted)
{
    const QByteArray longValue(5000, 'x');
    // The limit counts characters, not bytes: the 2048 umlauts take 4096 bytes but exceed the
    // limit by just one character. The value of exactly 2047 characters is not cut, so the note
    // has to speak of two values.
    WriteFile("[A]\nLang=" + longValue + "\nKurz=  mit Leerzeichen  \nGrenze=" + QByteArray(2047, 'y') + "\n"
              "[B]\nUmlaute=" + QString(2048, QChar(0xFC)).toUtf8() + "\n");
    const TSettingsFile file(Path);
    EXPECT_EQ(file.ReadString("A", "Lang", QString()), QString(2047, QLatin1Char('x')));
    // The limit applies to the value alone; the key and the equals sign come on top of it.
    EXPECT_EQ(file.ReadSectionValues("A").first(), "Lang=" + QString(2047, QLatin1Char('x')));
    EXPECT_EQ(file.ReadString("A", "Grenze", QString()).size(), 2047);
    EXPECT_EQ(file.ReadingNotes(), QStringList({"Die Datei \"" + Path + "\" enthält 2 Werte mit mehr als 2047 Zeichen; "
                                                "von ihnen werden nur die ersten 2047 Zeichen gelesen."}));
    // Blanks around a value are dropped, those inside it stay.
    EXPECT_EQ(file.ReadString("A", "Kurz", QString()), "mit Leerzeichen");
    EXPECT_EQ(file.ReadString("A", "Fehlt", "Vorgabe"), "Vorgabe");
}

TEST_F(SettingsFileTest, SectionsAndKeysKeepTheirFileOrder)
{
    WriteFile("[Zeta]\nb=1\na=2\nC=3\n[Alpha]\nz=1\n[Mitte]\n");
    TSettingsFile file(Path);
    EXPECT_EQ(file.ReadSections(), QStringList({"Zeta", "Alpha", "Mitte"}));
    EXPECT_EQ(file.ReadSectionValues("zeta"), QStringList({"b=1", "a=2", "C=3"}));

    // Written keys and sections go to the end; changed keys stay where they were.
    file.WriteInteger("Zeta", "a", 7);
    file.WriteInteger("Zeta", "neu", 8);
    file.WriteString("Beta", "x", "y");
    ASSERT_TRUE(file.UpdateFile());
    // Sections are set apart by two empty lines on saving, even if the file had none before, and
    // the empty section Mitte is kept.
    EXPECT_EQ(FileBytes(), "[Zeta]\nb=1\na=7\nC=3\nneu=8\n\n\n[Alpha]\nz=1\n\n\n[Mitte]\n\n\n[Beta]\nx=y\n");
}

// Reading as the first value does; writing leaves one key. A repeated section joins the
// first one.
TEST_F(SettingsFileTest, DuplicateKeysReadTheirFirstValueAndDuplicateSectionsJoin)
{
    WriteFile("[A]\nk=1\nk=2\n[B]\nx=1\n[a]\nK=3\nj=4\n");
    {
        TSettingsFile file(Path);
        EXPECT_EQ(file.ReadInteger("A", "k", 0), 1);
        EXPECT_EQ(file.ReadInteger("A", "j", 0), 4);
        EXPECT_EQ(file.ReadSections(), QStringList({"A", "B"}));
        // As long as nothing is written, all four lines remain visible, including those that
        // reading by key passes over.
        EXPECT_EQ(file.ReadSectionValues("A"), QStringList({"k=1", "k=2", "K=3", "j=4"}));
        // Writing removes the other copies of the key, whatever their letter case: k=1, k=2 and
        // K=3 become the single line k=9, and j=4 stays.
        file.WriteInteger("A", "k", 9);
        ASSERT_TRUE(file.UpdateFile());
    }
    const TSettingsFile file(Path);
    EXPECT_EQ(file.ReadSectionValues("A"), QStringList({"k=9", "j=4"}));
}

TEST_F(SettingsFileTest, EraseSectionIgnoresLetterCase)
{
    WriteFile("[MDIFormular0]\nTyp=X\n[Allgemein]\nLizenz=0\n");
    TSettingsFile file(Path);
    file.EraseSection("mdiformular0");
    // The erased section is gone from the object at once, without UpdateFile.
    EXPECT_EQ(file.ReadSections(), QStringList({"Allgemein"}));
}

TEST_F(SettingsFileTest, WritesPlainKeyLinesInUtf8AndNoLineBreakCanStartANewLine)
{
    {
        TSettingsFile file(Path);
        file.WriteString("Allgemein", "DongleSerienNr", QStringLiteral("Größe"));
        // Left as it is, this value would add a section of its own to the file. Each CR and LF is
        // written as a blank, so the CR LF after the a becomes two blanks and the text stays on
        // one line.
        file.WriteString("Allgemein", "Name", "a\r\n[MDIFormular0]\nTyp=TSendenForm");
        file.WriteBool("Allgemein", "Lizenz", false);
        ASSERT_TRUE(file.UpdateFile());
    }
    EXPECT_EQ(FileBytes(), QStringLiteral("[Allgemein]\nDongleSerienNr=Größe\nName=a  [MDIFormular0] Typ=TSendenForm\nLizenz=0\n").toUtf8());
    EXPECT_EQ(TSettingsFile(Path).ReadSections(), QStringList({"Allgemein"}));
}

TEST_F(SettingsFileTest, ReadsWindows1252WhereTheFileIsNotUtf8)
{
    // The byte 0xFC cannot occur in UTF-8, so the whole file is read as Windows-1252, where 0xFC
    // is ü and 0x80 is the euro sign.
    WriteFile("[Allgemein]\nDongleSerienNr=M\xfcller \x80\n");
    EXPECT_EQ(TSettingsFile(Path).ReadString("Allgemein", "DongleSerienNr", QString()), QStringLiteral("Müller €"));
    // The byte order mark must be skipped, or the first line would not be recognised as a section.
    WriteFile("\xEF\xBB\xBF[Allgemein]\nDongleSerienNr=M\xC3\xBCller\n");
    EXPECT_EQ(TSettingsFile(Path).ReadString("Allgemein", "DongleSerienNr", QString()), QStringLiteral("Müller"));
    // A UTF-8 sequence cut off by the end of the file is no UTF-8 either.
    WriteFile("[Allgemein]\nDongleSerienNr=\xC3");
    // Only ASCII comes before the lone byte, so nothing speaks for UTF-8. The next test has
    // complete umlauts before the cut and comes to the other result.
    EXPECT_EQ(TSettingsFile(Path).ReadString("Allgemein", "DongleSerienNr", QString()), QStringLiteral("Ã"));
    EXPECT_EQ(DecodeEightBitText("\xDC"), QStringLiteral("Ü"));
}

// A UTF-8 file cut off inside its last character (a full disk, an interrupted copy) is
// still UTF-8: read as Windows-1252 every umlaut would be garbled, and garbled again at
// every save.
TEST_F(SettingsFileTest, AUtf8FileCutInItsLastCharacterStaysUtf8)
{
    // The literal is split after \x9F because the letter e would otherwise be taken as a further
    // hexadecimal digit. The blank at the end disappears when the value is read, so Name is Größe.
    const QByteArray text = "[Allgemein]\nDongleSerienNr=M\xC3\xBCller\nName=Gr\xC3\xB6\xC3\x9F" "e ";
    const struct {
        const char* Name;
        QByteArray Cut;   // what is left of the last character
    } cases[] = {
        {"two bytes, one left", "\xC3"},
        {"three bytes, one left", "\xE2"},
        {"three bytes, two left", "\xE2\x82"},
        {"four bytes, three left", "\xF0\x9F\x98"},
    };
    for (const auto& c : cases) {
        WriteFile(text + c.Cut);
        {
            TSettingsFile file(Path);
            EXPECT_EQ(file.ReadingNotes(), QStringList({"Die Datei \"" + Path + "\" endet mitten in einem Zeichen; "
                                                        "das unvollständige Zeichen wurde weggelassen."})) << c.Name;
            EXPECT_EQ(file.ReadString("Allgemein", "DongleSerienNr", QString()), QStringLiteral("Müller")) << c.Name;
            EXPECT_EQ(file.ReadString("Allgemein", "Name", QString()), QStringLiteral("Größe")) << c.Name;
            // Any change will do here; it makes UpdateFile write the text again, and the umlauts
            // must come out as the same UTF-8 bytes.
            file.WriteBool("Allgemein", "Lizenz", false);
            ASSERT_TRUE(file.UpdateFile()) << c.Name;
        }
        EXPECT_EQ(FileBytes(), QByteArray("[Allgemein]\nDongleSerienNr=M\xC3\xBCller\nName=Gr\xC3\xB6\xC3\x9F" "e\nLizenz=0\n")) << c.Name;
        // The unfinished character was left out on saving, so the new file ends cleanly and gives
        // no note.
        EXPECT_EQ(TSettingsFile(Path).ReadingNotes(), QStringList()) << c.Name;
    }
}

TEST(TextDecodingTest, OnlyACutLastCharacterKeepsTheTextUtf8)
{
    // An incomplete end is accepted only if the text before it is valid UTF-8 and contains at
    // least one complete character beyond ASCII. A bad byte further ahead, a stray continuation
    // byte or a line feed after the cut turns the whole text into Windows-1252, which is why ö
    // then reads as two characters.
    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Text;
        bool Cut;
    } cases[] = {
        {"UTF-8", "Gr\xC3\xB6\xC3\x9F" "e", QStringLiteral("Größe"), false},
        {"UTF-8, last character cut", "Gr\xC3\xB6\xC3", QStringLiteral("Grö"), true},
        {"Windows-1252", "Gr\xF6\xDF" "e \x80", QStringLiteral("Größe €"), false},
        // One byte that may start a UTF-8 character, after nothing but ASCII: no sign of
        // UTF-8, so it is the Windows-1252 character.
        {"Windows-1252, last byte alone", "Gr\xC4", QStringLiteral("GrÄ"), false},
        {"UTF-8 with a bad byte before the end", "\xC3\xB6\xFF\xC3", QStringLiteral("Ã¶ÿÃ"), false},
        {"a continuation byte last", "\xC3\xB6\x80", QStringLiteral("Ã¶€"), false},
        {"a character cut, then a line feed", "\xC3\xB6\xC3\n", QStringLiteral("Ã¶Ã\n"), false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so the check passes only if the function
        // sets it in both cases.
        bool cut = !c.Cut;
        EXPECT_EQ(DecodeEightBitText(c.Bytes, &cut), c.Text) << c.Name;
        EXPECT_EQ(cut, c.Cut) << c.Name;
    }
}

TEST_F(SettingsFileTest, AFailedWriteIsReportedAndAMissingFolderIsCreated)
{
    ASSERT_TRUE(QDir().mkdir(Path));   // a folder where the file should be
    TSettingsFile blocked(Path);
    blocked.WriteInteger("A", "k", 1);
    // The value is accepted in memory before; the failure shows only when the file is to be
    // written.
    EXPECT_FALSE(blocked.UpdateFile());

    // Two levels of folders are missing here, and both have to be created before the file can be.
    const QString nested = Folder.filePath("neu/tiefer/Telvarin.ini");
    TSettingsFile file(nested);
    file.WriteInteger("A", "k", 1);
    ASSERT_TRUE(file.UpdateFile());
    EXPECT_EQ(TSettingsFile(nested).ReadInteger("A", "k", 0), 1);
}

TEST(SettingsPathTest, BesideTheProgramUnlessItsFolderIsNotWritable)
{
    QTemporaryDir folder;
    // Returns the path to read and the path to write as a pair, so that both are compared at once.
    const auto paths = [](const QString& program) {
        const TSettingsPaths found = SettingsPathsFor(program, "/home/u/.config/Telvarin");
        return QStringList({found.Read, found.Write});
    };
    const QString beside = folder.filePath("Telvarin.ini");
    // No settings file exists yet; a writable folder is enough for the place beside the program to
    // be chosen for reading and writing.
    EXPECT_EQ(paths(folder.filePath("Telvarin")), QStringList({beside, beside}));
    // The name of the settings file is fixed and not derived from the program's name, so the
    // ending .bin makes no difference.
    EXPECT_EQ(paths(folder.filePath("Telvarin.bin")), QStringList({beside, beside}));
    const QString own = "/home/u/.config/Telvarin/Telvarin.ini";
    EXPECT_EQ(paths("/kein/solcher/Ordner/Telvarin"), QStringList({own, own}));
}

// An installed program may come with its settings file: it is read until the user's
// own file exists, and only the user's file is ever written.
TEST(SettingsPathTest, AReadableFileBesideAReadOnlyProgramIsReadTheUsersOwnIsWritten)
{
    TSmallDisk program;
    SKIP_WITHOUT_SMALL_DISK(program);
    QTemporaryDir config;
    {
        // The inner block closes the file before the disk becomes read-only, so that its contents
        // are written out in time.
        QFile shipped(program.FilePath("Telvarin.ini"));
        ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
        shipped.write("[CAN]\nBaudIdx=6\n");
    }
    ASSERT_TRUE(program.MakeReadOnly());

    const TSettingsPaths first = SettingsPathsFor(program.FilePath("Telvarin"), config.path());
    EXPECT_EQ(first.Read, program.FilePath("Telvarin.ini"));
    EXPECT_EQ(first.Write, config.filePath("Telvarin.ini"));

    // With two paths, the values come from the second and UpdateFile writes to the first.
    TSettingsFile file(first.Write, first.Read);
    EXPECT_EQ(file.ReadInteger("CAN", "BaudIdx", 3), 6);
    file.WriteInteger("CAN", "ListenOnly", 0);
    ASSERT_TRUE(file.UpdateFile());
    // The user's file must also take over BaudIdx=6 from the shipped one, because from now on the
    // shipped file is no longer read.
    EXPECT_EQ(TSettingsFile(first.Write).ReadSectionValues("CAN"), QStringList({"BaudIdx=6", "ListenOnly=0"}));

    // Asked again with the user's file in place: it now wins for reading as well.
    const TSettingsPaths later = SettingsPathsFor(program.FilePath("Telvarin"), config.path());
    EXPECT_EQ(later.Read, config.filePath("Telvarin.ini"));
    EXPECT_EQ(later.Write, config.filePath("Telvarin.ini"));
}

// ---- What the settings file holds -----------------------------------------------

TEST_F(SettingsFileTest, ProgramSettingsHaveTheirDefaultsAndReadBack)
{
    WriteFile("[CAN]\nBaudIdx=0x5\n[Allgemein]\nRxRefresh=$1A\nRxASCIIAnzeige=abc\n");
    // These fields are set to the opposite of what is expected below, so the test notices if
    // ReadProgramSettings leaves a field untouched when its key is missing or unusable.
    TSettings settings;
    settings.Lizenz = false;
    settings.ListenOnly = false;
    settings.RxASCIIAnzeige = true;
    ReadProgramSettings(TSettingsFile(Path), settings);
    EXPECT_TRUE(settings.Lizenz);
    EXPECT_EQ(settings.DongleSerienNr, "");
    EXPECT_EQ(settings.BaudIdx, 5);
    EXPECT_TRUE(settings.ListenOnly);          // absent: listen-only
    EXPECT_EQ(settings.RxRefresh, 26);
    EXPECT_FALSE(settings.RxASCIIAnzeige);     // no integer: the default
    EXPECT_FALSE(settings.VirtuelleBusse);     // absent: only buses whose server runs

    // Each value differs from its default, so a setting that is not written or not read back
    // cannot go unnoticed. The order is that of the struct's fields.
    const TSettings chosen{false, "SNR12345", 250, true, 7, false, true};
    {
        TSettingsFile file(Path);
        WriteProgramSettings(file, chosen);
        ASSERT_TRUE(file.UpdateFile());
    }
    const TSettingsFile file(Path);
    // RxRefresh and RxASCIIAnzeige were in the file already and keep their place; the new keys
    // follow. The unusable abc is replaced by 1.
    EXPECT_EQ(file.ReadSectionValues("Allgemein"),
              QStringList({"RxRefresh=250", "RxASCIIAnzeige=1", "Lizenz=0", "DongleSerienNr=SNR12345"}));
    EXPECT_EQ(file.ReadSectionValues("CAN"), QStringList({"BaudIdx=7", "ListenOnly=0", "VirtuelleBusse=1"}));
    TSettings reread;
    ReadProgramSettings(file, reread);
    EXPECT_EQ(reread.Lizenz, chosen.Lizenz);
    EXPECT_EQ(reread.DongleSerienNr, chosen.DongleSerienNr);
    EXPECT_EQ(reread.RxRefresh, chosen.RxRefresh);
    EXPECT_EQ(reread.RxASCIIAnzeige, chosen.RxASCIIAnzeige);
    EXPECT_EQ(reread.BaudIdx, chosen.BaudIdx);
    EXPECT_EQ(reread.ListenOnly, chosen.ListenOnly);
    EXPECT_EQ(reread.VirtuelleBusse, chosen.VirtuelleBusse);
}

TEST_F(SettingsFileTest, MainWindowBoundsAreRaisedToTheMinimumSize)
{
    const QSize minimum(740, 525);
    const QRect screen(0, 0, 1920, 1080);
    // The file does not exist yet: position 0, 0 and the minimum size.
    EXPECT_EQ(ReadMainWindowBounds(TSettingsFile(Path), minimum, screen), QRect(0, 0, 740, 525));
    WriteFile("[AppliFenster]\nXPos=-8\nYPos=50\nBreite=300\nHoehe=900\n");
    // XPos -8 is moved to the screen's edge and the width 300 raised to 740, while 50 + 900 = 950
    // still fits the height of 1080 and stays.
    EXPECT_EQ(ReadMainWindowBounds(TSettingsFile(Path), minimum, screen), QRect(0, 50, 740, 900));
    // On a screen smaller than that its top left corner, and so its title bar, stays on it.
    EXPECT_EQ(ReadMainWindowBounds(TSettingsFile(Path), minimum, QRect(100, 10, 640, 480)), QRect(100, 10, 740, 525));
}

// Bounds near the integer limits must neither overflow nor give a window that cannot be
// seen or that is larger than the screen (which never paints and eats memory). The main
// window lies wholly on the screen, or its title bar could not be reached to move it; a
// child window keeps a strip in the client area.
TEST_F(SettingsFileTest, HostileBoundsAreBroughtOntoTheScreen)
{
    struct TCase {
        const char* Name;
        const char* Bounds;
        QRect Main;    // on a screen of 1920 x 1080 beside one of 1280 x 1024 on its left
        QRect Child;   // in a client area of the same size
    };
    // The main window is first brought to a size between minimum and screen, then moved in: 1920 -
    // 740 = 1180 is its rightmost position. A child keeps 32 pixels in view, so with a client
    // width of 3200 it starts at 3168 at most, and one 3200 wide at -3168 at least. Children
    // smaller than 32 pixels stop at 0 on the left and top. In the last row, 32 rows of the child
    // remain visible (525 - 493), so it is not moved.
    const TCase cases[] = {
        {"ordinary", "XPos=100\nYPos=50\nBreite=800\nHoehe=600", QRect(100, 50, 800, 600), QRect(100, 50, 800, 600)},
        {"largest", "XPos=2147483647\nYPos=2147483647\nBreite=2147483647\nHoehe=2147483647",
         QRect(-1280, 0, 3200, 1080), QRect(3200 - 32, 1080 - 32, 3200, 1080)},
        {"smallest", "XPos=-2147483648\nYPos=-2147483648\nBreite=-2147483648\nHoehe=-2147483648",
         QRect(-1280, 0, 740, 525), QRect(0, 0, 0, 0)},
        {"far left, wide", "XPos=-2147483600\nYPos=-5000\nBreite=32767\nHoehe=32767",
         QRect(-1280, 0, 3200, 1080), QRect(32 - 3200, 32 - 1080, 3200, 1080)},
        {"narrow window far right", "XPos=99999\nYPos=10\nBreite=20\nHoehe=20", QRect(1920 - 740, 10, 740, 525),
         QRect(3200 - 32, 10, 20, 20)},
        {"hexadecimal", "XPos=$7FFFFFFF\nYPos=0x80000000\nBreite=$FFFFFFFF\nHoehe=10", QRect(1920 - 740, 0, 740, 525),
         QRect(3200 - 32, 0, 0, 10)},
        {"a corner out at the top right", "XPos=1568\nYPos=-493\nBreite=740\nHoehe=525", QRect(1920 - 740, 0, 740, 525),
         QRect(1568, -493, 740, 525)},
    };
    // Both screens as one area: it starts at -1280 and is 1280 + 1920 = 3200 wide.
    const QRect screen(-1280, 0, 3200, 1080);
    for (const TCase& c : cases) {
        // The same bounds go into the main window's section and into a child's, so one file tests
        // both rules.
        WriteFile(QByteArray("[AppliFenster]\n") + c.Bounds + "\n[MDIFormular0]\nTyp=TSendenForm\n" + c.Bounds + "\n");
        const TSettingsFile file(Path);
        EXPECT_EQ(ReadMainWindowBounds(file, QSize(740, 525), screen), c.Main) << c.Name;
        const QList<TChildWindowRecord> records = ReadChildWindowRecords(file, screen.size());
        ASSERT_EQ(records.size(), 1) << c.Name;
        EXPECT_EQ(records[0].Bounds, c.Child) << c.Name;
    }
}

TEST_F(SettingsFileTest, ChildWindowSectionsAreReadFromTheLastToTheFirst)
{
    // The prefix is recognised in any letter case, and what follows it need not be a number. A
    // section with an empty Typ still gives a record, and judging it is left to the caller.
    WriteFile("[MDIFormular0]\nTyp=TSendenForm\nXPos=1\nYPos=2\nBreite=3\nHoehe=4\n"
              "[Allgemein]\nLizenz=0\n"
              "[mdiformular7]\nTyp=TEmpfangForm\nName=x\n"
              "[MDIFormularX]\nTyp=\n");
    const QList<TChildWindowRecord> records = ReadChildWindowRecords(TSettingsFile(Path), QSize(1920, 1080));
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].Typ, "");
    EXPECT_EQ(records[1].Typ, "TEmpfangForm");
    // Missing bounds read as 0 and are not raised to a minimum size, unlike those of the main
    // window.
    EXPECT_EQ(records[1].Bounds, QRect(0, 0, 0, 0));
    // State holds the section's lines unchanged, including Typ and, for the last record, the four
    // bounds.
    EXPECT_EQ(records[1].State, QStringList({"Typ=TEmpfangForm", "Name=x"}));
    EXPECT_EQ(records[2].Typ, "TSendenForm");
    EXPECT_EQ(records[2].Bounds, QRect(1, 2, 3, 4));
    EXPECT_EQ(records[2].State.size(), 5);
}

// Thousands of sections would keep the program from starting for minutes: the first
// ones in the file are restored, and the rest counted.
TEST_F(SettingsFileTest, AtMostMaxChildWindowsSectionsAreRestoredTheFirstInTheFile)
{
    QByteArray text = "[Allgemein]\nLizenz=0\n";
    // 44 sections more than are restored, so the number of skipped ones is known exactly.
    const qsizetype sections = MaxChildWindows + 44;
    for (qsizetype n = 0; n < sections; ++n) {
        text += "[MDIFormular" + QByteArray::number(n) + "]\nTyp=T" + QByteArray::number(n) + "\n";
        // An ordinary section in the midst of the window sections; it must still be found,
        // although windows are skipped behind it.
        if (n == 100)
            text += "[CAN]\nBaudIdx=5\n";
    }
    WriteFile(text);
    const TSettingsFile file(Path);
    qsizetype skipped = -1;
    const QList<TChildWindowRecord> records = ReadChildWindowRecords(file, QSize(1920, 1080), &skipped);
    EXPECT_EQ(skipped, 44);
    ASSERT_EQ(records.size(), MaxChildWindows);
    // The records run from last to first among those restored: the first is number MaxChildWindows
    // - 1 and the last is T0, so the surplus was cut from the end of the file.
    for (qsizetype i = 0; i < records.size(); ++i)
        ASSERT_EQ(records[i].Typ, QStringLiteral("T%1").arg(MaxChildWindows - 1 - i));
    TSettings settings;
    ReadProgramSettings(file, settings);
    EXPECT_EQ(settings.BaudIdx, 5);

    WriteFile("[MDIFormular0]\nTyp=A\n");
    // skipped still holds 44 from the first call and must be set to 0 when nothing is left out.
    ReadChildWindowRecords(TSettingsFile(Path), QSize(1920, 1080), &skipped);
    EXPECT_EQ(skipped, 0);
}

TEST_F(SettingsFileTest, WritingChildWindowsLeavesExactlyOneSectionPerWindow)
{
    WriteFile("[Allgemein]\nLizenz=0\n[MDIFormular0]\nTyp=A\n[MDIFormular1]\nTyp=B\n[mdiformular7]\nTyp=C\n"
              "[CAN]\nBaudIdx=2\n[MDIFormularAlt]\nTyp=D\n[MDIFormular2]\nTyp=E\n");
    TSettingsFile file(Path);
    // The state lines go through the key rules: "name" repeats "Name" and is dropped in favour of
    // the first value, and a line without an equals sign or without a name before it is not
    // written.
    WriteChildWindowRecords(file, {{"TWertAnzeigeForm", QRect(10, 20, 300, 200), {"Name=Drehzahl", "Term=d0", "name=zweiter", "ohne Gleichheitszeichen", "=leer"}},
                                   {"TProtokollForm", QRect(-5, 0, 433, 392), {}}});
    ASSERT_TRUE(file.UpdateFile());

    const TSettingsFile reread(Path);
    // All old window sections are gone, also those with other numbers or a word behind the prefix;
    // the new ones are numbered from 0 and stand at the end. Otherwise closed windows would come
    // back at the next start.
    EXPECT_EQ(reread.ReadSections(), QStringList({"Allgemein", "CAN", "MDIFormular0", "MDIFormular1"}));
    const QStringList first = reread.ReadSectionValues("MDIFormular0");
    EXPECT_EQ(first.mid(0, 5), QStringList({"Typ=TWertAnzeigeForm", "XPos=10", "YPos=20", "Breite=300", "Hoehe=200"}));
    // Five keys for type and bounds, plus Name and Term.
    ASSERT_EQ(first.size(), 7);   // the name that occurs twice becomes one key with its first value
    EXPECT_EQ(reread.ReadString("MDIFormular0", "Name", QString()), "Drehzahl");
    EXPECT_EQ(first[6], "Term=d0");
    EXPECT_EQ(reread.ReadSectionValues("MDIFormular1"), QStringList({"Typ=TProtokollForm", "XPos=-5", "YPos=0", "Breite=433", "Hoehe=392"}));
}

// Whatever the file holds, reading gives values or the defaults and never fails.
TEST_F(SettingsFileTest, BadFilesReadAsDefaults)
{
    QByteArray garbage(64 * 1024, '\0');
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (char& byte : garbage)
        byte = char(random.bounded(256));
    // More than four megabytes of one section repeated, followed by a value of three megabytes.
    // The repeats must join into a single window record and the value be cut to its limit.
    QByteArray huge;
    while (huge.size() < 4 * 1024 * 1024)
        huge += "[MDIFormular1]\nTyp=TEmpfangForm\nSchluessel=Wert\n";
    huge += "[Allgemein]\nRxRefresh=50\nDongleSerienNr=" + QByteArray(3 * 1024 * 1024, 'S') + "\n";

    // A header without its closing bracket opens no section: in the first such case RxRefresh=9
    // belongs to none and reads as 0, in the second the value 8 of the section before it remains.
    // A file cut off in a later header keeps what came before, here 12.
    const struct {
        const char* Name;
        QByteArray Bytes;
        int32_t RxRefresh;
    } cases[] = {
        {"empty", "", 0},
        {"truncated", "[Allgemein]\nRxRefresh=12\n[CA", 12},
        {"garbage", garbage, 0},
        {"zero bytes", QByteArray(4, '\0') + "[Allgemein]\nRxRefresh=13\n", 13},
        {"no closing bracket", "[Allgemein\nRxRefresh=9\n[CAN\nBaudIdx=5\n", 0},
        {"no closing bracket in a section", "[Allgemein]\nRxRefresh=8\r\n  [CAN\r\nBaudIdx=5\r\n", 8},
        {"values", "[Allgemein]\nRxRefresh=99999999999\nLizenz=\n[CAN]\nBaudIdx=abc\nListenOnly\n", 0},
        {"megabytes", huge, 50},
    };
    for (const auto& c : cases) {
        WriteFile(c.Bytes);
        const TSettingsFile file(Path);
        TSettings settings;
        ReadProgramSettings(file, settings);
        EXPECT_EQ(settings.RxRefresh, c.RxRefresh) << c.Name;
        EXPECT_TRUE(settings.Lizenz) << c.Name;
        // 3 is the default: none of the files has a usable BaudIdx in a properly closed CAN
        // section.
        EXPECT_EQ(settings.BaudIdx, 3) << c.Name;
        EXPECT_TRUE(settings.ListenOnly) << c.Name;
        EXPECT_LE(settings.DongleSerienNr.size(), TSettingsFile::MaxValueLength) << c.Name;
        // At most one record, even for the large file, whose many window sections share one name.
        EXPECT_LE(ReadChildWindowRecords(file, QSize(1920, 1080)).size(), 1) << c.Name;
        for (const QString& section : file.ReadSections())
            EXPECT_FALSE(section.contains(QLatin1Char('\n'))) << c.Name;
    }
}

} // namespace
