#include "instruments/WerteKonfig.h"
#include "lists/Empfang.h"
#include "tests/SendenFixture.h"
#include "tests/SmallDisk.h"

// Every save of the program on a real file system that is full or read-only: the old
// file stays byte for byte, a German box names the file, and closing is refused while
// the settings cannot be written.

namespace {

struct TBrokenDisk {
    const char* Name;
    bool ReadOnly;
    const char* Reason;
};

const TBrokenDisk BrokenDisks[] = {
    {"Voll", false, "Kein Speicherplatz mehr auf dem Datenträger."},
    {"Schreibgeschuetzt", true, "Der Datenträger ist schreibgeschützt."},
};

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(keine Datei)");
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

QString Message(const QString& path, const char* reason)
{
    return "Datei \"" + path + "\" kann nicht geschrieben werden.\n" + QString::fromUtf8(reason);
}

} // namespace

class SaveFailureTest : public SendenFixture, public ::testing::WithParamInterface<TBrokenDisk> {
protected:
    TSmallDisk Disk;

    QString SettingsPath() const override { return Disk.FilePath("Telvarin.ini"); }

    void BreakDisk()
    {
        if (GetParam().ReadOnly)
            ASSERT_TRUE(Disk.MakeReadOnly());
        else
            Disk.Fill();
    }
};

TEST_P(SaveFailureTest, OldFilesStayWholeAndEveryFailureIsShown)
{
    SKIP_WITHOUT_SMALL_DISK(Disk);
    const QByteArray oldSettings = "[Allgemein]\r\nLizenz=0\r\nDongleSerienNr=ALT\r\n";
    const QByteArray oldList = "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval;Flag\r\n1;0;0;0;0;0;0;0;0;0;0;;0;0\r\n";
    const QByteArray oldLog = "alte Aufzeichnung\r\n";
    const QString listPath = Disk.FilePath("liste.csv");
    const QString logPath = Disk.FilePath("log.csv");
    WriteFile(SettingsPath(), oldSettings);
    WriteFile(listPath, oldList);
    WriteFile(logPath, oldLog);

    OpenSendList();
    Main->actVerbinden->trigger();
    ASSERT_TRUE(Main->Connection().Connected());
    Press(QKeySequence(Qt::CTRL | Qt::Key_E));
    auto* receiveList = qobject_cast<TEmpfangForm*>(Main->ChildWindows().value(0));
    ASSERT_NE(receiveList, nullptr);
    TCanMsg frame;
    frame.Id = 0x123;
    frame.Flags = 1;
    Backend->LastDevice->Receive(&frame, 1);
    Main->Driver().TakeReceived();
    ASSERT_EQ(receiveList->EntryCount(), 1u);

    BreakDisk();
    const char* reason = GetParam().Reason;

    Prompts->FileNames.push_back(listPath);
    ClickButton(Senden->SpeichernBtn);
    EXPECT_EQ(ReadFile(listPath), oldList);
    EXPECT_EQ(Prompts->Errors.value(0), Message(listPath, reason));

    Prompts->FileNames.push_back(logPath);
    ClickButton(receiveList->SpeichernBtn);
    EXPECT_EQ(ReadFile(logPath), oldLog);
    EXPECT_EQ(Prompts->Errors.value(1), Message(logPath, reason));

    EXPECT_FALSE(Main->close());
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(ReadFile(SettingsPath()), oldSettings);
    EXPECT_EQ(Prompts->Errors.value(2), Message(SettingsPath(), reason));
    EXPECT_EQ(Prompts->Errors.size(), 3);
}

// The instrument file and a live recording on the same disks: the reason in German.
TEST_P(SaveFailureTest, InstrumentFilesAndRecordingsSayWhyInGerman)
{
    SKIP_WITHOUT_SMALL_DISK(Disk);
    CreateMainForm();
    BreakDisk();
    const char* reason = GetParam().Reason;

    TWerteKonfigForm dialog({Main->Prompts(), Main->Display(), Main->ButtonImages()}, Main.get());
    const QString cinPath = Disk.FilePath("wert.cin");
    Prompts->FileNames.push_back(cinPath);
    QTest::mouseClick(dialog.SpeichernBtn, Qt::LeftButton);
    EXPECT_EQ(Prompts->Errors.value(0), Message(cinPath, reason));

    // A full disk takes the new file and fails at its first write; a read-only one refuses it.
    const QString logPath = Disk.FilePath("aufzeichnung.log");
    Prompts->FileNames.push_back(logPath);
    Main->actAufzeichnen->trigger();
    if (GetParam().ReadOnly) {
        EXPECT_EQ(Prompts->Errors.value(1), QStringLiteral("Die Aufzeichnung \"%1\" kann nicht angelegt werden: %2").arg(logPath, reason));
    } else {
        ASSERT_TRUE(Main->Recording());
        Main->actVerbinden->trigger();
        ASSERT_TRUE(Main->Connection().Connected());
        Backend->LastDevice->Receive(std::vector<TCanMsg>(5000));   // recorded as the adapter reads them
        ASSERT_TRUE(QTest::qWaitFor([&] { return Prompts->Errors.size() > 1; }, 10000));
        EXPECT_TRUE(Prompts->Errors.value(1).startsWith(
            QStringLiteral("Die Aufzeichnung \"%1\" kann nicht geschrieben werden: %2\r\n").arg(logPath, reason)))
            << Prompts->Errors.value(1).toStdString();
    }
    EXPECT_FALSE(Main->Recording());
}

INSTANTIATE_TEST_SUITE_P(Disks, SaveFailureTest, ::testing::ValuesIn(BrokenDisks),
                         [](const auto& info) { return std::string(info.param.Name); });

// The settings belong in a folder that does not exist yet and cannot be made: closing is
// refused for that reason, not for the folder being missing.
class UnwritableSettingsFolderTest : public MainFormFixture {
protected:
    TSmallDisk Disk;
    QString SettingsPath() const override { return Disk.FilePath("Konfiguration/Telvarin.ini"); }
};

TEST_F(UnwritableSettingsFolderTest, ClosingIsRefusedWithTheFolderReason)
{
    SKIP_WITHOUT_SMALL_DISK(Disk);
    ASSERT_TRUE(Disk.MakeReadOnly());
    CreateMainForm();
    EXPECT_FALSE(Main->close());
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(Prompts->Errors.value(Prompts->Errors.size() - 1), Message(SettingsPath(), "Der Datenträger ist schreibgeschützt."));
}
