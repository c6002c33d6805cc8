// Searching a trace of a million rows in "Protokoll", jumping to a time, and what the
// status bar tells of the active list.
#include "lists/Empfang.h"
#include "lists/SuchenDialog.h"
#include "tests/MainFormFixture.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

constexpr int Rows = 1'000'000;
// The one frames that stand out: identifier $7FF at two rows, data byte D1=$EE at one.
constexpr int FirstRare = 123'456;
constexpr int SecondRare = 654'321;
constexpr int Marked = 500'000;

// Row i: one of 64 identifiers from $100 on, at 1000 + i ms and 250 µs.
TCanMsg TraceFrame(int i)
{
    TCanMsg frame;
    frame.Id = i == FirstRare || i == SecondRare ? 0x7FF : 0x100 + uint32_t(i % 64);
    frame.Flags = 2;
    frame.Data[0] = uint8_t(i % 251);
    frame.Data[1] = i == Marked ? 0xEE : 0;
    SetFrameTime(frame, (1000 + int64_t(i)) * 1000 + 250);
    return frame;
}

class EmpfangSucheTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        CreateMainForm();
        Press(QKeySequence(Qt::Key_F2));
        ASSERT_TRUE(Main->Connection().Connected());
        Press(QKeySequence(Qt::CTRL | Qt::Key_E));
        List = qobject_cast<TEmpfangForm*>(Main->ChildWindows().value(0));
        ASSERT_TRUE(List);
        List->ProtokollRadio->setChecked(true);
        std::vector<TCanMsg> batch;
        for (int i = 0; i < Rows; ++i) {
            batch.push_back(TraceFrame(i));
            if (batch.size() == TCanDriver::TakeFrames || i == Rows - 1) {
                Backend->LastDevice->Receive(batch);
                Main->Driver().TakeReceived();
                batch.clear();
            }
        }
        ASSERT_EQ(List->EntryCount(), size_t(Rows));
        ASSERT_TRUE(QTest::qWaitFor([this] { return List->NachrichtenGrid->RowCount() == Rows + 1; }, 10000));
        List->NachrichtenGrid->setFocus();
    }

    // Answers the next "Suchen" or "Gehe zu Zeit" dialog with the text.
    void Answer(const QString& text, bool byName = false)
    {
        Prompts->OnModal = [text, byName](QDialog& dialog) {
            if (auto* suchen = qobject_cast<TSuchenDialog*>(&dialog)) {
                suchen->SuchEdit->setText(text);
                (byName ? suchen->NamesRadio : suchen->FramesRadio)->setChecked(true);
            } else if (auto* zeit = qobject_cast<TZeitDialog*>(&dialog)) {
                zeit->ZeitEdit->setText(text);
            }
            return int(QDialog::Accepted);
        };
    }

    // The keys, pressed where the user stands: in the list's grid.
    void Keys(QKeyCombination keys)
    {
        QTest::keyClick(List->NachrichtenGrid, keys.key(), keys.keyboardModifiers());
        QCoreApplication::processEvents();
    }

    // The model row the list stands on; -1 for none.
    int CurrentRow() const { return List->NachrichtenGrid->currentIndex().row(); }
    QString Status() const { return Main->ChildStatusPanel->isHidden() ? QString() : Main->ChildStatusPanel->text(); }

    TEmpfangForm* List = nullptr;
};

TEST_F(EmpfangSucheTest, SearchFindsIdentifiersDataAndNamesForwardAndBackAcrossAMillionRows)
{
    Answer(QStringLiteral("$7FF"));
    Keys(Qt::CTRL | Qt::Key_F);
    EXPECT_EQ(Prompts->ModalCount, 1);
    EXPECT_EQ(CurrentRow(), FirstRare);   // from the top
    Keys(Qt::CTRL | Qt::Key_G);
    EXPECT_EQ(CurrentRow(), SecondRare);
    Keys(Qt::CTRL | Qt::Key_G);
    EXPECT_EQ(CurrentRow(), FirstRare);   // on from the start
    Keys(Qt::SHIFT | Qt::CTRL | Qt::Key_G);
    EXPECT_EQ(CurrentRow(), SecondRare);  // back round the start
    EXPECT_EQ(Prompts->ModalCount, 1);    // the next matches ask nothing

    Answer(QStringLiteral("D1=$EE"));
    Keys(Qt::CTRL | Qt::Key_F);
    EXPECT_EQ(CurrentRow(), Marked);
    EXPECT_TRUE(List->NachrichtenGrid->viewport()->rect().contains(List->NachrichtenGrid->visualRect(List->NachrichtenGrid->currentIndex())));

    // A name in a database: the signal of $13F, the 64th identifier.
    const QString dbc = Folder.filePath("lenkung.dbc");
    QFile file(dbc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BO_ 319 Lenkung: 2 ECU\n SG_ Lenkwinkel : 0|16@1+ (1,0) [0|65535] \"\" ECU\n");
    file.close();
    Main->LoadDatabases({dbc});
    Answer(QStringLiteral("winkel"), true);
    Keys(Qt::CTRL | Qt::Key_F);
    EXPECT_EQ(CurrentRow(), Marked + 63 - Marked % 64);
    Keys(Qt::SHIFT | Qt::CTRL | Qt::Key_G);
    EXPECT_EQ(CurrentRow(), Marked + 63 - Marked % 64 - 64);

    // Nothing found: the row stays, the status bar says so until the row moves.
    Answer(QStringLiteral("$200"));
    Keys(Qt::CTRL | Qt::Key_F);
    EXPECT_EQ(CurrentRow(), Marked + 63 - Marked % 64 - 64);
    EXPECT_TRUE(Status().endsWith(QStringLiteral(" | „$200“ nicht gefunden"))) << Status().toStdString();
    // A bad text is refused with its reason.
    Answer(QStringLiteral("$7FF-"));
    Keys(Qt::CTRL | Qt::Key_F);
    EXPECT_EQ(Prompts->Errors.size(), 1);
    EXPECT_TRUE(Prompts->Errors.value(0).contains(QStringLiteral("$7FF-"))) << Prompts->Errors.value(0).toStdString();
}

TEST_F(EmpfangSucheTest, GoToTimeFindsTheFirstFrameAtOrAfterIt)
{
    const struct {
        const char* Time;
        int Row;
    } cases[] = {
        {"600999,5", 600'000},   // 600999,25 is earlier
        {"600999,25", 599'999},  // the same time counts
        {"0", 0},
        {"1000999.250", Rows - 1},
    };
    for (const auto& c : cases) {
        Answer(QString::fromUtf8(c.Time));
        Keys(Qt::CTRL | Qt::Key_T);
        EXPECT_EQ(CurrentRow(), c.Row) << c.Time;
    }
    Answer(QStringLiteral("1000999,251"));
    Keys(Qt::CTRL | Qt::Key_T);
    EXPECT_EQ(CurrentRow(), Rows - 1);
    EXPECT_TRUE(Status().endsWith(QStringLiteral(" | Keine Nachricht ab 1000999,251 ms"))) << Status().toStdString();
    Answer(QStringLiteral("gestern"));
    Keys(Qt::CTRL | Qt::Key_T);
    EXPECT_EQ(Prompts->Errors.size(), 1);
}

TEST_F(EmpfangSucheTest, TheStatusBarTellsTheRowsTheCurrentTimeAndTheTimeBetweenTwoSelectedRows)
{
    // The grid took the focus on its first row.
    EXPECT_EQ(Status().toStdString(), "1.000.000 Zeilen | Zeile 1: 1000,250 ms");
    List->NachrichtenGrid->SetCurrentCell(0, 11);
    EXPECT_EQ(Status().toStdString(), "1.000.000 Zeilen | Zeile 11: 1010,250 ms");
    const QAbstractItemModel* model = List->NachrichtenGrid->model();
    List->NachrichtenGrid->selectionModel()->select(QItemSelection(model->index(10, 0), model->index(1510, 3)),
                                                    QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(Status().toStdString(), "1.000.000 Zeilen | Zeile 11: 1010,250 ms | Zeile 11 bis 1.511: 1500,000 ms Abstand");

    // Another window active: its own text, or none; back again, the list's.
    Press(QKeySequence(Qt::CTRL | Qt::Key_E));
    auto* second = qobject_cast<TEmpfangForm*>(Main->ChildWindows().value(0));
    ASSERT_NE(second, List);
    EXPECT_EQ(Status().toStdString(), "0 Zeilen");
    Press(QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(Status().toStdString(), "");
    List->FormShow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("1.000.000 Zeilen | Zeile 11: "))) << Status().toStdString();

    // Search and go-to-time are the trace's; the ID list tells its rows.
    List->IDListRadio->setChecked(true);
    EXPECT_FALSE(List->actSuchen->isEnabled());
    EXPECT_FALSE(List->actGeheZuZeit->isEnabled());
    Keys(Qt::CTRL | Qt::Key_F);
    EXPECT_EQ(Prompts->ModalCount, 0);
    EXPECT_EQ(Status().toStdString(), "0 Zeilen");
}

} // namespace
