#include "app/SettingsStore.h"
#include "core/SettingsFile.h"
#include "dialogs/Protokoll.h"
#include "tests/MainFormFixture.h"
#include "ui/ChildForm.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

struct TWindowLook {
    QString Class;
    QRect Bounds;
    bool operator==(const TWindowLook&) const = default;
};

void PrintTo(const TWindowLook& look, std::ostream* out)
{
    *out << look.Class.toStdString() << " " << look.Bounds.x() << "," << look.Bounds.y() << " " << look.Bounds.width()
         << "x" << look.Bounds.height();
}

class LayoutTest : public MainFormFixture {
protected:
    void WriteSettings(const QByteArray& text)
    {
        QFile file(SettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    bool Registered(const char* className) const { return Main->Registry().Find(className) != nullptr; }

    // Child windows front to back.
    QList<TWindowLook> Windows() const
    {
        QList<TWindowLook> looks;
        for (TChildForm* window : Main->ChildWindows())
            looks.append({window->metaObject()->className(), window->SubWindow()->geometry()});
        return looks;
    }

    TChildForm* Front() const { return Main->ChildWindows().value(0); }

    void Restart()
    {
        Main.reset();
        QCoreApplication::processEvents();
        CreateMainForm();
    }
};

TEST_F(LayoutTest, WindowsSettingsAndBoundsSurviveARestart)
{
    CreateMainForm();
    if (!Registered("TSendenForm") || !Registered("TEmpfangForm"))
        GTEST_SKIP() << "send and receive lists are not registered yet";

    Main->actSendeFenster->trigger();
    TChildForm* sendList = Front();
    Main->actProtokoll->trigger();
    TChildForm* log = Front();
    Main->actEmpfangsFenster->trigger();
    TChildForm* firstReceiveList = Front();
    Main->actEmpfangsFenster->trigger();
    TChildForm* secondReceiveList = Front();
    sendList->SubWindow()->setGeometry(0, 0, 600, 170);
    log->SubWindow()->setGeometry(20, 30, 433, 300);
    firstReceiveList->SubWindow()->setGeometry(40, 60, 651, 193);
    secondReceiveList->SubWindow()->setGeometry(60, 90, 500, 200);
    firstReceiveList->FormShow();
    log->FormShow();
    Main->move(30, 40);
    Main->resize(760, 600);
    Main->Settings().DongleSerienNr = "SNR7";
    Main->Settings().BaudIdx = 6;
    Main->Settings().ListenOnly = false;
    Main->Settings().RxRefresh = 100;
    Main->Settings().RxASCIIAnzeige = true;
    Main->Settings().VirtuelleBusse = true;
    const QList<TWindowLook> before = Windows();
    ASSERT_EQ(before.size(), 4);
    EXPECT_EQ(before[0].Class, "TProtokollForm");
    EXPECT_EQ(before[1].Bounds, QRect(40, 60, 651, 193));

    ASSERT_TRUE(Main->close());
    EXPECT_TRUE(Prompts->Errors.isEmpty());
    const QStringList sections = TSettingsFile(SettingsPath()).ReadSections();
    EXPECT_EQ(sections.filter("MDIFormular"), QStringList({"MDIFormular0", "MDIFormular1", "MDIFormular2", "MDIFormular3"}));

    Restart();
    EXPECT_EQ(Windows(), before);
    EXPECT_EQ(Main->LogWindow, Front());
    EXPECT_EQ(Main->pos(), QPoint(30, 40));
    EXPECT_EQ(Main->size(), QSize(760, 600));
    EXPECT_FALSE(Main->Settings().Lizenz);
    EXPECT_EQ(Main->Settings().DongleSerienNr, "SNR7");
    EXPECT_EQ(Main->Settings().BaudIdx, 6);
    EXPECT_FALSE(Main->Settings().ListenOnly);
    EXPECT_EQ(Main->Settings().RxRefresh, 100);
    EXPECT_TRUE(Main->Settings().RxASCIIAnzeige);
    EXPECT_TRUE(Main->Settings().VirtuelleBusse);
    EXPECT_TRUE(Backend->VirtualBuses);
}

TEST_F(LayoutTest, MinimisedAndMaximisedWindowsKeepTheirNormalBoundsOverARestart)
{
    CreateMainForm();
    if (!Registered("TSendenForm") || !Registered("TEmpfangForm"))
        GTEST_SKIP() << "send and receive lists are not registered yet";
    Main->resize(1000, 800);
    Main->actSendeFenster->trigger();
    TChildForm* sendList = Front();
    Main->actEmpfangsFenster->trigger();
    TChildForm* receiveList = Front();
    sendList->SubWindow()->setGeometry(10, 20, 640, 210);
    receiveList->SubWindow()->setGeometry(30, 240, 660, 250);
    sendList->SubWindow()->showMinimized();
    receiveList->SubWindow()->showMaximized();
    QCoreApplication::processEvents();
    ASSERT_NE(sendList->SubWindow()->geometry(), QRect(10, 20, 640, 210));
    EXPECT_EQ(sendList->NormalBounds(), QRect(10, 20, 640, 210));
    EXPECT_EQ(receiveList->NormalBounds(), QRect(30, 240, 660, 250));

    ASSERT_TRUE(Main->close());
    Restart();
    // Restored in their normal state, at their normal bounds.
    const QList<TWindowLook> after = Windows();
    EXPECT_TRUE(after.contains(TWindowLook{"TSendenForm", QRect(10, 20, 640, 210)}));
    EXPECT_TRUE(after.contains(TWindowLook{"TEmpfangForm", QRect(30, 240, 660, 250)}));
    for (TChildForm* window : Main->ChildWindows())
        EXPECT_FALSE(window->SubWindow()->isMinimized() || window->SubWindow()->isMaximized());
}

// Every window opens, and comes back, wholly inside the MDI area: at the first start in the
// smallest main window, and from a layout of a larger window (or of a smaller scale), where
// windows too large for the area are made smaller, down to their minimum size.
TEST_F(LayoutTest, WindowsOpenAndAreRestoredWhollyInsideTheMdiArea)
{
    const auto inside = [this](const char* where) {
        QCoreApplication::processEvents();
        const QRect area(QPoint(0, 0), Main->MdiArea()->viewport()->size());
        for (TChildForm* window : Main->ChildWindows()) {
            const QMdiSubWindow* frame = window->SubWindow();
            EXPECT_TRUE(area.contains(frame->geometry())) << where << ": " << window->metaObject()->className() << " "
                                                          << frame->x() << "," << frame->y() << " " << frame->width()
                                                          << "x" << frame->height() << " in " << area.width() << "x"
                                                          << area.height();
            EXPECT_GE(frame->width(), frame->minimumWidth());
            EXPECT_GE(frame->height(), frame->minimumHeight());
        }
    };
    CreateMainForm();
    ASSERT_EQ(Main->size(), Main->minimumSize());
    for (QAction* open : {Main->actEmpfangsFenster, Main->actOszillogrammFenster, Main->actSendeFenster, Main->actProtokoll,
                          Main->actEmpfangsFenster, Main->actAnalogInstrumentFenster, Main->actBitIndikatorFenster,
                          Main->actWertAnzeigeFenster}) {
        open->trigger();
        inside(open->text().toUtf8().constData());
    }

    WriteSettings("[Allgemein]\nLizenz=0\n[AppliFenster]\nBreite=1600\nHoehe=1200\n"
                  "[MDIFormular0]\nTyp=TSendenForm\nXPos=900\nYPos=700\nBreite=640\nHoehe=200\n"
                  "[MDIFormular1]\nTyp=TEmpfangForm\nXPos=-50\nYPos=300\nBreite=1500\nHoehe=1000\n"
                  "[MDIFormular2]\nTyp=TProtokollForm\nXPos=700\nYPos=-20\nBreite=433\nHoehe=300\n");
    Main.reset();
    QCoreApplication::processEvents();
    CreateMainForm();
    ASSERT_EQ(Main->ChildWindows().size(), 3);
    inside("restored");
    // Those that fit keep their size.
    EXPECT_EQ(Main->ChildWindows()[0]->SubWindow()->size(), QSize(640, 200));
    EXPECT_EQ(Main->ChildWindows()[2]->SubWindow()->size(), QSize(433, 300));
}

// The hand-edited file: sections in any letter case, unknown and empty classes, two
// send lists, a section without bounds; saving leaves MDIFormular0 to n-1 only.
TEST_F(LayoutTest, HandEditedSectionsAreRestoredAsTheTopmostSaysAndRenumberedOnSaving)
{
    WriteSettings("[Allgemein]\nLizenz=0\n[CAN]\nBaudIdx=0x5\n"
                  "[MDIFormular0]\nTyp=TSendenForm\nXPos=10\nYPos=20\nBreite=600\nHoehe=200\n"
                  "[MDIFormular1]\nTyp=TUnbekanntForm\nXPos=1\n"
                  "[MDIFormular2]\nTyp=\n"
                  "[mdiformular7]\nTyp=tempfangform\nXPos=5\nYPos=6\nBreite=500\nHoehe=170\n"
                  "[MDIFormular9]\nTyp=TSendenForm\nXPos=99\nYPos=99\nBreite=580\nHoehe=300\n"
                  "[MDIFORMULAR10]\nTyp=TProtokollForm\n");
    CreateMainForm();
    if (!Registered("TSendenForm") || !Registered("TEmpfangForm"))
        GTEST_SKIP() << "send and receive lists are not registered yet";

    EXPECT_EQ(Main->Settings().BaudIdx, 5);
    EXPECT_TRUE(Main->Settings().ListenOnly);
    ASSERT_EQ(Main->LogWindow, Main->ChildWindows().value(2));
    const QList<TWindowLook> expected = {{"TSendenForm", QRect(10, 20, 600, 200)},
                                         {"TEmpfangForm", QRect(5, 6, 500, 170)},
                                         {"TProtokollForm", QRect(QPoint(0, 0), Main->LogWindow->DesignedSize())}};
    EXPECT_EQ(Windows(), expected);
    EXPECT_TRUE(Prompts->Errors.isEmpty());

    ASSERT_TRUE(Main->close());
    const TSettingsFile file(SettingsPath());
    EXPECT_EQ(file.ReadSections(), QStringList({"Allgemein", "CAN", "AppliFenster", "MDIFormular0", "MDIFormular1", "MDIFormular2"}));
    EXPECT_EQ(file.ReadString("MDIFormular1", "Typ", QString()), "TEmpfangForm");
    EXPECT_EQ(file.ReadString("MDIFormular2", "Typ", QString()), "TProtokollForm");
}

// Thousands of sections kept the program from starting for minutes: the first ones in the
// file open, the log window counts the rest.
TEST_F(LayoutTest, AtMostMaxChildWindowsOpenTheFirstInTheFile)
{
    QByteArray text = "[Allgemein]\nLizenz=0\n[MDIFormular0]\nTyp=TProtokollForm\nXPos=7\nYPos=8\n";
    const int sections = int(MaxChildWindows) + 30;
    for (int n = 1; n < sections; ++n)
        text += "[MDIFormular" + QByteArray::number(n) + "]\nTyp=TWertAnzeigeForm\nName=W" + QByteArray::number(n)
                + "\nXPos=" + QByteArray::number(n) + "\nYPos=" + QByteArray::number(n) + "\n";
    text += "[CAN]\nBaudIdx=5\n";
    WriteSettings(text);
    CreateMainForm();
    if (!Registered("TWertAnzeigeForm"))
        GTEST_SKIP() << "the value display is not registered yet";

    const QList<TChildForm*> windows = Main->ChildWindows();
    ASSERT_EQ(windows.size(), MaxChildWindows);
    EXPECT_EQ(Main->LogWindow, windows[0]);
    EXPECT_EQ(windows[0]->SubWindow()->pos(), QPoint(7, 8));
    EXPECT_EQ(windows[1]->windowTitle(), "W1");
    EXPECT_EQ(windows[1]->SubWindow()->pos(), QPoint(1, 1));
    EXPECT_EQ(windows.last()->windowTitle(), QStringLiteral("W%1").arg(MaxChildWindows - 1));
    EXPECT_EQ(Main->Settings().BaudIdx, 5);
    EXPECT_EQ(qobject_cast<TProtokollForm*>(Main->LogWindow.data())->Lines(),
              QStringList({"Die Einstellungsdatei nennt mehr als 256 Fenster; 30 weitere Abschnitte \"MDIFormular\" wurden übersprungen."}));
}

// A settings file cut inside its last character is still the UTF-8 file it was: read as
// Windows-1252 and saved, every umlaut and the adapter's serial number would change for good.
TEST_F(LayoutTest, ASettingsFileCutInItsLastCharacterKeepsItsUmlauts)
{
    WriteSettings("[Allgemein]\nLizenz=0\nDongleSerienNr=S\xC3\xBC" "d\n[MDIFormular0]\nTyp=TProtokollForm\n"
                  "[MDIFormular1]\nTyp=TWertAnzeigeForm\nName=\xC3\x96ldruck \xE2\x82");
    CreateMainForm();
    EXPECT_EQ(Main->Settings().DongleSerienNr, QStringLiteral("Süd"));
    ASSERT_NE(Main->LogWindow, nullptr);
    EXPECT_EQ(qobject_cast<TProtokollForm*>(Main->LogWindow.data())->Lines(),
              QStringList({"Die Datei \"" + SettingsPath() + "\" endet mitten in einem Zeichen; das unvollständige Zeichen wurde weggelassen."}));
    if (Registered("TWertAnzeigeForm")) {
        EXPECT_EQ(Main->ChildWindows().value(1)->windowTitle(), QStringLiteral("Öldruck"));
    }

    ASSERT_TRUE(Main->close());
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_TRUE(saved.contains("DongleSerienNr=S\xC3\xBC" "d\n"));
    EXPECT_FALSE(saved.contains("\xC3\x83"));   // no "Ã": nothing was read as Windows-1252
}

TEST_F(LayoutTest, ABrokenSettingsFileStillStartsWithTheDefaults)
{
    const QByteArray bytes = QByteArray(1, '\0') + "\xff\xfe[Allgemein\nLizenz=0\n"
        "[Allgemein]\nLizenz=0\nRxRefresh=abc\n[CAN]\nBaudIdx=99999999999\n[AppliFenster]\nBreite=$\nHoehe=-3\n"
             "[MDIFormular0]\nTyp=TProtokollForm\nXPos=abc\nBreite=0x\n[MDIFormular1\nTyp=TSendenForm\n";
    WriteSettings(bytes);
    CreateMainForm();
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(Prompts->Errors, QStringList());
    EXPECT_EQ(Main->Settings().RxRefresh, 0);
    EXPECT_EQ(Main->Settings().BaudIdx, 3);
    EXPECT_EQ(Main->size(), QSize(740, 525));
    // The broken section line is no section: its key repeats "Typ" of the one before.
    ASSERT_NE(Main->LogWindow, nullptr);
    const QList<TWindowLook> expected = {{"TProtokollForm", QRect(QPoint(0, 0), Main->LogWindow->DesignedSize())}};
    EXPECT_EQ(Windows(), expected);
}

TEST_F(LayoutTest, AFailedWriteIsReportedAndKeepsTheMainWindowOpen)
{
    CreateMainForm();
    ASSERT_TRUE(QFile::remove(SettingsPath()));
    ASSERT_TRUE(QDir().mkdir(SettingsPath()));   // nothing can be written where the file belongs

    EXPECT_FALSE(Main->close());
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(Prompts->Errors, QStringList({"Datei \"" + SettingsPath() + "\" kann nicht geschrieben werden.\nDer Name gehört zu einem Ordner."}));

    ASSERT_TRUE(QDir().rmdir(SettingsPath()));
    EXPECT_TRUE(Main->close());
    EXPECT_FALSE(TSettingsFile(SettingsPath()).ReadBool("Allgemein", "Lizenz", true));
}

} // namespace
