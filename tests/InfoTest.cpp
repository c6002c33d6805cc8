/*
 * Tests the version text and the info dialog, first built directly, then opened through the main
 * form at start and by its action. The fixture's folder holds the readme and the settings file
 * that the forms read, and Prompts records error boxes and modal dialogs. Files that matter at
 * start must therefore be in place before CreateMainForm.
 */
#include "core/SettingsFile.h"
#include "dialogs/Info.h"
#include "dialogs/VersionInfo.h"
#include "tests/MainFormFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using TTable = TVersionInfo::TStringTable;

// The key is language and code page as four hex digits each: 0x0407 and 1252, which is 0x04E4.
const TTable German = {"040704E4", {{"ProductName", "Telvarin"}, {"FileVersion", "2.0.0.0"}}};

// The lookup goes by name, not position: in the second case 0x0409 with 0x04B0 selects "040904B0",
// although the German table comes first. A name without a table gives empty text, with no fallback
// to another table.
TEST(VersionInfoTest, FileVersionOfTheTableThatTheFirstTranslationNames)
{
    const struct {
        const char* Name;
        TVersionInfo Info;
        QString Expected;
    } cases[] = {
        {"German 1252", {{{0x0407, 1252}}, {German}}, "2.0.0.0"},
        {"first translation counts", {{{0x0409, 0x04B0}, {0x0407, 1252}}, {German, {"040904B0", {{"FileVersion", "3.1"}}}}}, "3.1"},
        {"no translation", {{}, {German}}, ""},
        {"no table of that name", {{{0x0409, 1252}}, {German}}, ""},
        {"no file version", {{{0x0407, 1252}}, {{"040704E4", {{"ProductName", "Telvarin"}}}}}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileVersionText(&c.Info), c.Expected) << c.Name;
    EXPECT_EQ(FileVersionText(nullptr), "");
}

TEST(VersionInfoTest, TheProgramCarriesTheProjectVersion)
{
    EXPECT_EQ(FileVersionText(&ProgramVersionInfo()), TELVARIN_PROJECT_VERSION);
}

// ASSERT_NE returns from the enclosing function and needs it to be void, so the check can't stand
// in the handlers that return a dialog result.
void TickInfoBox(QDialog& dialog, bool tick)
{
    auto* info = qobject_cast<TInfoForm*>(&dialog);
    ASSERT_NE(info, nullptr);
    info->CheckBox->setChecked(tick);
}

class InfoTest : public MainFormFixture {
protected:
    // Takes raw bytes so that a test sets encoding and line ends itself. The file is closed on
    // return, before a dialog reads it.
    void WriteReadme(const QByteArray& bytes)
    {
        QFile file(Folder.filePath("readme.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString MissingReadmeError() const
    {
        return "Datei \"" + Folder.filePath("readme.txt") + "\" kann nicht geöffnet werden.\nDie Datei ist nicht vorhanden.";
    }
};

TEST_F(InfoTest, ShowsTheVersionTheReadmeAndAnUncheckedBox)
{
    CreateMainForm();
    WriteReadme("Erste Zeile\r\nZweite Zeile\r\n");
    const TVersionInfo version{{{0x0407, 1252}}, {German}};
    TInfoForm info(Main.get(), *Prompts, Folder.path(), &version);
    EXPECT_EQ(info.windowTitle(), "Info");
    EXPECT_EQ(info.size(), QSize(461, 261));
    EXPECT_EQ(info.Label2->text(), "Version :");
    EXPECT_EQ(info.VersionLabel->text(), "2.0.0.0");
    // Each CR LF of the file must arrive as a single line break.
    EXPECT_EQ(info.Memo->toPlainText(), "Erste Zeile\nZweite Zeile\n");
    EXPECT_FALSE(info.Memo->isReadOnly());
    EXPECT_FALSE(info.CheckBox->isChecked());
    // The button ends at (454, 254), 7 pixels inside the right and bottom edges of the 461x261
    // dialog.
    EXPECT_EQ(info.OKBtn->geometry(), QRect(379, 229, 75, 25));
    EXPECT_FALSE(info.LogoImage->pixmap().isNull());
    EXPECT_TRUE(Prompts->Errors.isEmpty());

    info.OKBtn->click();
    EXPECT_EQ(info.result(), QDialog::Accepted);
}

TEST_F(InfoTest, AReadmeInWindows1252IsShownAsWritten)
{
    CreateMainForm();
    // The bytes fc and df are not valid UTF-8 here. The literal is split because a hex escape
    // would also swallow the following "e" as a digit.
    WriteReadme("Gr\xfc\xdf" "e\r\n");
    TInfoForm info(Main.get(), *Prompts, Folder.path());
    EXPECT_EQ(info.Memo->toPlainText(), QStringLiteral("Grüße\n"));
}

TEST_F(InfoTest, AMissingReadmeIsReportedAndLeavesTheTextEmpty)
{
    CreateMainForm();
    const TVersionInfo noVersion;
    TInfoForm info(Main.get(), *Prompts, Folder.path(), &noVersion);
    // Comparing the whole list also rules out a second error box.
    EXPECT_EQ(Prompts->Errors, QStringList({MissingReadmeError()}));
    EXPECT_EQ(info.Memo->toPlainText(), "");
    EXPECT_EQ(info.VersionLabel->text(), "");
}

// Without a settings file the dialog comes at start, after the error box of the missing
// readme; only OK takes the box over.
TEST_F(InfoTest, TheBoxTickedAtStartWithOkKeepsTheDialogAwayNextTime)
{
    SkipInfoAtStart = false;
    const struct {
        bool Tick;
        int Result;
        bool Lizenz;
    } cases[] = {
        {true, QDialog::Accepted, false},
        {false, QDialog::Accepted, true},
        {true, QDialog::Rejected, true},
    };
    for (const auto& c : cases) {
        // Each case must begin as a first start, without the choice left by the case before.
        QFile::remove(SettingsPath());
        QStringList errorsWhenShown;
        // Copying the errors while the dialog is open proves that the readme error came first. The
        // handler refers to a local of this loop pass, so it is cleared below before that local
        // goes.
        OnModalAtStart = [&, c](QDialog& dialog) {
            errorsWhenShown = Prompts->Errors;
            TickInfoBox(dialog, c.Tick);
            return c.Result;
        };
        CreateMainForm();
        EXPECT_EQ(Prompts->ModalCount, 1);
        EXPECT_EQ(errorsWhenShown, QStringList({MissingReadmeError()}));
        EXPECT_EQ(Main->Settings().Lizenz, c.Lizenz);

        // The second form can learn the choice only from what the first one stored, so the first
        // is closed and destroyed before it starts.
        ASSERT_TRUE(Main->close());
        OnModalAtStart = nullptr;
        Main.reset();
        CreateMainForm();
        // Counts the second start alone: a dialog that comes again gives 1, not 2.
        EXPECT_EQ(Prompts->ModalCount, c.Lizenz ? 1 : 0);
        Main.reset();
    }
}

TEST_F(InfoTest, TheBoxHasNoEffectThroughInfoUeber)
{
    WriteReadme("Telvarin\n");
    for (const bool lizenz : {false, true}) {
        TSettingsFile file(SettingsPath());
        file.WriteBool("Allgemein", "Lizenz", lizenz);
        ASSERT_TRUE(file.UpdateFile());
        CreateMainForm();   // a dialog at start is cancelled
        Prompts->OnModal = [](QDialog& dialog) {
            TickInfoBox(dialog, true);
            return int(QDialog::Accepted);
        };
        // Taken after the start, since a dialog shown there has already been counted.
        const int shownAtStart = Prompts->ModalCount;
        ASSERT_TRUE(Main->actInfo->isEnabled());
        Main->actInfo->trigger();
        EXPECT_EQ(Prompts->ModalCount, shownAtStart + 1);
        // True is the telling case: the same tick and OK at start would have turned it to false.
        EXPECT_EQ(Main->Settings().Lizenz, lizenz);
        EXPECT_TRUE(Prompts->Errors.isEmpty());
        Main.reset();
    }
}

} // namespace
