/*
 * Checks how DBC files get into the main window, through the menu, through LoadDatabases and from
 * the settings at start, and how they leave it again. A load adds to the one SignalDatabase of the
 * window, writes a line to the log and, for a file chosen in the menu that fails, shows an error
 * box. Closing the window saves the list of paths, so several tests close it, destroy it and
 * create a new one over the same settings file to play the next run of the program.
 */
#include "app/SettingsStore.h"
#include "core/SettingsFile.h"
#include "dialogs/Protokoll.h"
#include "tests/MainFormFixture.h"
#include "tests/TestFiles.h"
#include "ui/ChildForm.h"

#include <QMdiSubWindow>

namespace {

// Decimal 256 and 512 in the DBC text are the identifiers 0x100 and 0x200 that the tests look up.
// The two files differ in their number of signals, so their log lines cannot be mixed up.
const char* const Motor = "BO_ 256 Motor: 8 X\n SG_ Drehzahl : 0|16@1+ (1,0) [0|0] \"1/min\" X\n";
const char* const Bremse = "BO_ 512 Bremse: 8 X\n SG_ Druck : 0|8@1+ (1,0) [0|0] \"bar\" X\n SG_ Aktiv : 8|1@1+ (1,0) [0|0] \"\" X\n";

class DatabaseLoadTest : public MainFormFixture {
protected:
    QString WriteFile(const QString& name, const QByteArray& text) { return WriteTestFile(Folder.filePath(name), text); }

    // Gives an empty list when no log window is open, so a test that compares lines has to open
    // one or have it restored first.
    QStringList LogLines() const
    {
        auto* log = qobject_cast<TProtokollForm*>(Main->LogWindow.data());
        return log ? log->Lines() : QStringList();
    }

    // The paths in the order in which they were loaded.
    QStringList Loaded() const { return Main->SignalDatabase().FilePaths(); }
};

TEST(DatabasePaths, ReadInTheOrderOfTheirNumbersWhateverTheFileOrder)
{
    QTemporaryDir folder;
    // The order comes from the number and not from the text, so 2 stands before 10, and "datei1"
    // counts despite its small letter. Left out are a key without a number, the number 0, a letter
    // in place of a number and an entry with no value.
    const QString path = WriteTestFile(
        folder.filePath("Telvarin.ini"),
        "[Datenbanken]\nDatei10=c.dbc\nDatei2=b.dbc\ndatei1=a.dbc\nDatei=x.dbc\nDatei0=y.dbc\nDateiA=z.dbc\nDatei3=\n");
    TSettingsFile file(path);
    EXPECT_EQ(ReadDatabasePaths(file), QStringList({"a.dbc", "b.dbc", "c.dbc"}));

    // Writing replaces the section: the numbers start at 1 again, and the old Datei10 or DateiA
    // must not remain beside the new entries.
    WriteDatabasePaths(file, {"d.dbc", "e.dbc"});
    EXPECT_EQ(file.ReadSectionValues("Datenbanken"), QStringList({"Datei1=d.dbc", "Datei2=e.dbc"}));
    // An empty list removes the section itself rather than leaving an empty one.
    WriteDatabasePaths(file, {});
    EXPECT_FALSE(file.ReadSections().contains("Datenbanken"));
}

TEST_F(DatabaseLoadTest, TheMenuLoadsSeveralFilesAndRemovesThemAll)
{
    CreateMainForm();
    Main->actProtokoll->trigger();
    const QString motor = WriteFile("motor.dbc", Motor);
    const QString bremse = WriteFile("bremse.dbc", Bremse);
    EXPECT_FALSE(Main->actDatenbankenEntfernen->isEnabled());

    // No file names were queued for the dialog, which it answers as if the user had cancelled.
    Main->actDatenbankLaden->trigger();   // cancelled
    EXPECT_TRUE(Loaded().isEmpty());
    EXPECT_FALSE(Main->actDatenbankenEntfernen->isEnabled());
    ASSERT_EQ(Prompts->FileDialogs.size(), 1);
    EXPECT_EQ(Prompts->FileDialogs[0].Title, "Datenbank laden");
    EXPECT_EQ(Prompts->FileDialogs[0].Filter, "CAN-Datenbanken (*.dbc)|*.dbc|Alle Dateien (*.*)|*.*");

    // Queued before the trigger, as the dialog takes its answer from this list while the action
    // runs.
    Prompts->FileNameLists.push_back({motor, bremse});
    Main->actDatenbankLaden->trigger();
    EXPECT_EQ(Loaded(), QStringList({motor, bremse}));
    EXPECT_NE(Main->SignalDatabase().FindMessage(0x200, false), nullptr);
    EXPECT_TRUE(Main->actDatenbankenEntfernen->isEnabled());
    EXPECT_TRUE(Prompts->Errors.isEmpty());

    Main->actDatenbankenEntfernen->trigger();
    EXPECT_TRUE(Loaded().isEmpty());
    // Looked up as well as listed: removing must drop the messages, not just the paths.
    EXPECT_EQ(Main->SignalDatabase().FindMessage(0x100, false), nullptr);
    EXPECT_FALSE(Main->actDatenbankenEntfernen->isEnabled());
    // The cancelled dialog left no line, and removing writes one line however many files were
    // loaded.
    EXPECT_EQ(LogLines(), QStringList({QStringLiteral("Datenbank \"motor.dbc\" geladen: 1 Nachrichten, 1 Signale."),
                                       QStringLiteral("Datenbank \"bremse.dbc\" geladen: 1 Nachrichten, 2 Signale."),
                                       QStringLiteral("Alle Datenbanken entfernt.")}));
}

// A file that cannot be read is named in a box and in the log; what was loaded stays,
// and the files of the same choice that can be read still load.
TEST_F(DatabaseLoadTest, AFileThatCannotBeReadIsRefusedAndTheLoadedOnesStay)
{
    struct Case {
        const char* Name;
        QByteArray Text;   // empty: the file does not exist
        QString Error;
    } const cases[] = {
        {"kaputt.dbc", "VERSION \"\"\n\nBO_ 768 Kaputt: 8 X\n SG_ A : 0|8@3+ (1,0) [0|0] \"\" X\n",
         QStringLiteral("Die Datenbank \"kaputt.dbc\" kann nicht gelesen werden: Zeile 4 ist fehlerhaft.")},
        {"fehlt.dbc", QByteArray(), QStringLiteral("Die Datenbank \"fehlt.dbc\" kann nicht geöffnet werden.")},
    };
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.Name);
        // A new window for each case, so its log and its databases begin empty.
        CreateMainForm();
        Main->actProtokoll->trigger();
        const QString motor = WriteFile("motor.dbc", Motor);
        const QString bremse = WriteFile("bremse.dbc", Bremse);
        const QString path = refused.Text.isEmpty() ? Folder.filePath(refused.Name) : WriteFile(refused.Name, refused.Text);
        Main->LoadDatabases({motor});

        // The bad file comes first, so that bremse.dbc shows that reading goes on after a refusal.
        Prompts->FileNameLists.push_back({path, bremse});
        Main->actDatenbankLaden->trigger();
        EXPECT_EQ(Prompts->Errors, QStringList({refused.Error}));
        EXPECT_EQ(Loaded(), QStringList({motor, bremse}));
        // 0x300 is the message 768 of kaputt.dbc. A file that fails halfway must not leave behind
        // what was read before the fault.
        EXPECT_EQ(Main->SignalDatabase().FindMessage(0x300, false), nullptr);
        ASSERT_NE(Main->SignalDatabase().FindMessage(0x100, false), nullptr);
        EXPECT_EQ(Main->SignalDatabase().FindMessage(0x100, false)->Name, "Motor");
        // The first line tells of motor.dbc, loaded before, and is skipped.
        EXPECT_EQ(LogLines().mid(1), QStringList({refused.Error, QStringLiteral("Datenbank \"bremse.dbc\" geladen: 1 Nachrichten, 2 Signale.")}));
        // The window goes before its settings file is removed, so that nothing can write it again
        // and the next case finds no databases to load.
        Main.reset();
        QFile::remove(SettingsPath());
    }
}

// Counts the loaded database files at the moment each child window is put into its frame,
// so a test sees what a restored window found when it was made.
class TDatabasesAtWindowCreation : public QObject {
public:
    QList<qsizetype> Counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<TChildForm*>(watched);
        // ParentChange arrives when the new parent is already set. Just the move into an MDI frame
        // counts, and only once that frame belongs to a main window, whose database can then be
        // asked.
        if (event->type() == QEvent::ParentChange && window && qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            if (auto* main = qobject_cast<TMainForm*>(window->window()))
                Counts.append(main->SignalDatabase().FilePaths().size());
        // The event goes on as usual; the filter merely watches.
        return false;
    }
};

TEST_F(DatabaseLoadTest, TheFilesAreSavedAndLoadAgainBeforeTheWindowsAreRestored)
{
    CreateMainForm();
    // Closing writes the settings. With nothing loaded the section must not be there at all.
    ASSERT_TRUE(Main->close());
    EXPECT_FALSE(TSettingsFile(SettingsPath()).ReadSections().contains("Datenbanken"));
    Main.reset();
    CreateMainForm();

    const QString motor = WriteFile("motor.dbc", Motor);
    const QString bremse = WriteFile("bremse.dbc", Bremse);
    Main->actProtokoll->trigger();
    Main->actSendeFenster->trigger();
    // Not in alphabetical order, so that a list sorted on saving or loading would be noticed.
    Main->LoadDatabases({bremse, motor});
    ASSERT_TRUE(Main->close());
    EXPECT_EQ(TSettingsFile(SettingsPath()).ReadSectionValues("Datenbanken"),
              QStringList({"Datei1=" + bremse, "Datei2=" + motor}));

    Main.reset();
    TDatabasesAtWindowCreation watcher;
    // Installed just for the time of creation, since the windows are restored in CreateMainForm
    // and later moves are of no interest.
    qApp->installEventFilter(&watcher);
    CreateMainForm();
    qApp->removeEventFilter(&watcher);
    EXPECT_EQ(Loaded(), QStringList({bremse, motor}));
    EXPECT_TRUE(Main->actDatenbankenEntfernen->isEnabled());
    // Each restored window must have been seen once. Without this the loop below could pass on an
    // empty list.
    ASSERT_EQ(watcher.Counts.size(), Main->ChildWindows().size());
    for (qsizetype count : watcher.Counts)
        EXPECT_EQ(count, 2);
    // Both files were loaded before the log window was made, yet their lines appear in it, so
    // messages from the start must be kept until the window is there.
    EXPECT_EQ(LogLines(), QStringList({QStringLiteral("Datenbank \"bremse.dbc\" geladen: 1 Nachrichten, 2 Signale."),
                                       QStringLiteral("Datenbank \"motor.dbc\" geladen: 1 Nachrichten, 1 Signale.")}));

    // Removed, the section goes from the file.
    Main->RemoveDatabases();
    ASSERT_TRUE(Main->close());
    EXPECT_FALSE(TSettingsFile(SettingsPath()).ReadSections().contains("Datenbanken"));
}

// A file gone since the last run is named in the log only: the start asks nothing, and
// the settings keep it for a run in which its drive is there again.
TEST_F(DatabaseLoadTest, AFileGoneAtStartIsLoggedAndKeptInTheSettings)
{
    const QString motor = WriteFile("motor.dbc", Motor);
    // The missing file stands first, so that it is seen neither to stop the second one nor to lose
    // its place. The last section has the log window restored, without which LogLines would be
    // empty.
    WriteFile("Telvarin.ini", "[Allgemein]\nLizenz=0\n[Datenbanken]\nDatei1=" + Folder.filePath("fehlt.dbc").toUtf8()
                                  + "\nDatei2=" + motor.toUtf8() + "\n[MDIFormular0]\nTyp=TProtokollForm\n");
    CreateMainForm();
    // The same failure that brings up a box when a file is chosen in the menu must stay silent at
    // start.
    EXPECT_TRUE(Prompts->Errors.isEmpty());
    EXPECT_EQ(Loaded(), QStringList({motor}));
    EXPECT_EQ(LogLines(), QStringList({QStringLiteral("Die Datenbank \"fehlt.dbc\" kann nicht geöffnet werden."),
                                       QStringLiteral("Datenbank \"motor.dbc\" geladen: 1 Nachrichten, 1 Signale.")}));
    EXPECT_TRUE(Main->actDatenbankenEntfernen->isEnabled());
    ASSERT_TRUE(Main->close());
    // What is saved differs from what is loaded: Loaded gives just motor.dbc, while the settings
    // keep both paths in their old order.
    EXPECT_EQ(ReadDatabasePaths(TSettingsFile(SettingsPath())), QStringList({Folder.filePath("fehlt.dbc"), motor}));
}

} // namespace
