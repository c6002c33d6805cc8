/*
 * Drives recording, replay and trace saving as a user would, through the main window's actions, F2
 * and prepared answers to file dialogs, then checks lists, log lines, error boxes and the files
 * written. Frames come from the simulator, on a clock the test moves by hand, or straight through
 * the main window's receive handler. A dialog's answer has to be set before the action that opens
 * the dialog, and a list has to be open before connecting if its entries are to match the
 * recording. Formats are checked by opening the files again with the trace readers.
 */
#include "bus/SimulatorBackend.h"
#include "traces/TraceFormat.h"
#include "dialogs/Protokoll.h"
#include "lists/Empfang.h"
#include "tests/MainFormFixture.h"
#include "tests/TraceFiles.h"

#include <QPushButton>
#include <QRadioButton>

namespace {

// A file dialog's answer: the name typed and the filter chosen, and what should come of it.
struct TChosenFile {
    const char* Typed;
    const char* Filter;
    // The name the file must have on disk. It differs from Typed where the filter adds its
    // extension: "rec" with the TRC filter becomes "rec.trc", while "i.txt" with the same filter
    // keeps its name.
    const char* Saved;
    TTraceFormat Format;
};

// The main window on the simulator alone, on time the test moves, with the log window open.
class RecordingWindowTest : public MainFormFixture {
protected:
    TManualClock BusTime;

    void SetUp() override
    {
        // Filled with push_back because a braced list would copy its elements, and a unique_ptr
        // can only be moved.
        std::vector<std::unique_ptr<TCanBackend>> extra;
        extra.push_back(std::make_unique<TSimulatorBackend>(BusTime));
        CreateMainForm({}, std::move(extra));
        // LogLines() reads from the log window without checking that there is one, so it has to be
        // open before a test starts.
        Main->actProtokoll->trigger();
    }

    TEmpfangForm* NewTraceList()
    {
        Main->actEmpfangsFenster->trigger();
        // The front child is taken to be the window just opened. The replay test calls this twice
        // and needs the newer list the second time.
        auto* list = qobject_cast<TEmpfangForm*>(Main->ChildWindows().front());
        // In this view each frame is an entry of its own, which is what lets the tests use
        // EntryCount() as a number of frames.
        list->ProtokollRadio->click();
        return list;
    }

    void AnswerFileDialog(const TChosenFile& answer)
    {
        // One name answers one dialog. A further dialog without a new name counts as cancelled, so
        // each save or recording needs its own call.
        Prompts->FileNames = {Folder.filePath(QString::fromLatin1(answer.Typed))};
        Prompts->ChosenFilters = {QString::fromLatin1(answer.Filter)};
    }

    QStringList LogLines() const { return qobject_cast<TProtokollForm*>(Main->LogWindow.data())->Lines(); }

    // Runs the event loop while waiting, so frames and log lines can arrive, and gives up with
    // false after ten seconds.
    static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }
};

TEST_F(RecordingWindowTest, FramesRecordedFromTheSimulatorReplayIntoAReceiveListAsTheyCame)
{
    const QString path = Folder.filePath("sim.log");
    TEmpfangForm* original = NewTraceList();
    Prompts->FileNames = {path};
    // Recording starts before F2 connects, and the list is open too, so the file and the list both
    // begin with the first frame and can be compared one to one.
    Main->actAufzeichnen->trigger();
    ASSERT_TRUE(Main->Recording());
    EXPECT_TRUE(Main->actAufzeichnen->isChecked());
    EXPECT_EQ(Prompts->FileDialogs.back().DefaultExt, "log");
    EXPECT_EQ(Prompts->FileDialogs.back().Filter,
              "candump-Log (*.log)|*.log|CSV (*.csv)|*.csv|Vector ASC (*.asc)|*.asc|BLF (*.blf)|*.blf|"
              "TRC (*.trc)|*.trc|Alle Dateien (*.*)|*.*");

    Press(QKeySequence(Qt::Key_F2));
    ASSERT_TRUE(Main->Connection().Connected());
    BusTime.SetMs(900);   // every simulated unit, the extended one and the remote frame too
    ASSERT_TRUE(WaitFor([&] { return original->EntryCount() > 100; }));
    Press(QKeySequence(Qt::Key_F2));   // disconnecting ends the recording
    EXPECT_FALSE(Main->Recording());
    EXPECT_FALSE(Main->actAufzeichnen->isChecked());
    // Counted only after disconnecting, when no further frame can raise the number between here
    // and the comparisons.
    const size_t recorded = original->EntryCount();
    ASSERT_GT(recorded, 100u);
    EXPECT_TRUE(LogLines().contains(QStringLiteral("Aufzeichnung in \"%1\" gestartet").arg(path)));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("Aufzeichnung in \"%1\" beendet: %2 Nachrichten geschrieben").arg(path).arg(recorded)));

    TEmpfangForm* replayed = NewTraceList();
    Prompts->FileNames = {path};
    Main->actAufzeichnungAbspielen->trigger();
    ASSERT_TRUE(Main->Connection().Connected());
    EXPECT_EQ(Prompts->FileDialogs.back().Title, "Aufzeichnung abspielen");
    EXPECT_FALSE(Main->actAufzeichnungAbspielen->isEnabled());
    EXPECT_FALSE(Main->actStandardID->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return replayed->EntryCount() >= recorded; }));
    // The wait above ends as soon as enough frames are there. Waiting for the closing log line as
    // well means the exact count below would also catch frames too many.
    ASSERT_TRUE(WaitFor([&] { return LogLines().last().startsWith(QStringLiteral("Ende der Aufzeichnung")); }));
    EXPECT_EQ(LogLines().last(), QStringLiteral("Ende der Aufzeichnung \"%1\": %2 Nachrichten abgespielt").arg(path).arg(recorded));
    EXPECT_EQ(Panel(3), "CAN: Ok");
    ASSERT_EQ(replayed->EntryCount(), recorded);
    bool sawExtended = false, sawRemote = false;
    // Only the first `recorded` entries of the original list are read, so it would not matter if
    // the replay added frames to it.
    for (size_t i = 0; i < recorded; ++i) {
        const TCanMessage a = original->Entry(i);
        const TCanMessage b = replayed->Entry(i);
        ASSERT_EQ(a.Id, b.Id) << i;
        ASSERT_EQ(a.Flags, b.Flags) << i;
        ASSERT_EQ(a.Dlc, b.Dlc) << i;
        // Compares all eight bytes whatever the Dlc, so the unused ones have to agree too.
        ASSERT_EQ(0, std::memcmp(a.Data, b.Data, 8)) << i;
        // The smaller time is taken from the larger because the milliseconds are unsigned: 899 -
        // 900 would wrap to 4294967295 instead of giving a distance of 1.
        ASSERT_LE(std::max(a.Time, b.Time) - std::min(a.Time, b.Time), 1u) << i;
        sawExtended |= (a.Flags & ExtendedFlag) != 0;
        sawRemote |= (a.Flags & RemoteFlag) != 0;
    }
    // Without these two checks the comparison would also pass on a recording that held plain data
    // frames alone.
    EXPECT_TRUE(sawExtended);
    EXPECT_TRUE(sawRemote);

    Press(QKeySequence(Qt::Key_F2));   // "Trennen" ends the replay
    EXPECT_FALSE(Main->Connection().Connected());
    EXPECT_TRUE(Main->actAufzeichnungAbspielen->isEnabled());
}

// The simulator dates its frames by the wall clock at connecting; the trace keeps each time
// to the microsecond, so a save in every trace format gives the same times and the date,
// while the CAN-Log keeps its milliseconds.
TEST_F(RecordingWindowTest, TheTraceOfTheSimulatorIsSavedWithItsDateAndMicroseconds)
{
    constexpr int64_t ConnectedUs = 1797566400'842109;   // 18.12.2026 05:00:00.842109 in Berlin
    TEmpfangForm* list = NewTraceList();
    BusTime.WallUs = ConnectedUs;
    Press(QKeySequence(Qt::Key_F2));
    BusTime.SetMs(900);
    ASSERT_TRUE(WaitFor([&] { return list->EntryCount() > 100; }));
    Press(QKeySequence(Qt::Key_F2));
    const size_t count = list->EntryCount();
    ASSERT_EQ(list->Entry(0).TimeUs, ConnectedUs);
    // Time holds the low 32 bits of the milliseconds: 1797566400842 becomes 2270071114, so the
    // date survives in TimeUs alone.
    EXPECT_EQ(list->Entry(0).Time, uint32_t(ConnectedUs / 1000));
    // "b.csv" and "f.csv" share an extension but not a format: with the CSV filter it is CSV,
    // otherwise the CAN-Log.
    const TChosenFile cases[] = {
        {"a.log", "", "a.log", TTraceFormat::Candump},
        {"b.csv", "CSV (*.csv)", "b.csv", TTraceFormat::Csv},
        {"c.asc", "", "c.asc", TTraceFormat::Asc},
        {"d.blf", "", "d.blf", TTraceFormat::Blf},
        {"e.trc", "", "e.trc", TTraceFormat::Trc},
        {"f.csv", "", "f.csv", TTraceFormat::CanLog},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        AnswerFileDialog(c);
        list->SpeichernBtn->click();
        const ReadBack back = ReadTrace(Folder.filePath(QString::fromLatin1(c.Saved)));
        ASSERT_TRUE(back.Reader) << back.Error.toStdString();
        EXPECT_EQ(back.Reader->Format(), c.Format);
        ASSERT_EQ(back.Frames.size(), count);
        for (size_t i = 0; i < count; ++i) {
            const int64_t savedUs = FrameTimeUs(back.Frames[i]);
            // Widened before multiplying, since 32 bits would overflow. For the first entry the
            // CAN-Log has to give 2270071114000, the shortened milliseconds, and not the wall
            // time.
            ASSERT_EQ(savedUs, c.Format == TTraceFormat::CanLog ? int64_t(list->Entry(i).Time) * 1000 : list->Entry(i).TimeUs) << i;
        }
    }
    EXPECT_TRUE(Prompts->Errors.isEmpty());
}

TEST_F(RecordingWindowTest, AFileThatIsNoRecordingGivesAnErrorBoxAndNoConnection)
{
    const QString path = Folder.filePath("brief.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Sehr geehrte Damen und Herren,\n");
    // Closed before the replay is tried, so that the buffered text is really in the file.
    file.close();
    Prompts->FileNames = {path};
    Main->actAufzeichnungAbspielen->trigger();
    EXPECT_FALSE(Main->Connection().Connected());
    EXPECT_EQ(Prompts->Errors, QStringList(QStringLiteral("Die Datei \"%1\" ist keine Aufzeichnung (candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC).").arg(path)));

    Main->actAufzeichnungAbspielen->trigger();   // cancelled: nothing
    EXPECT_FALSE(Main->Connection().Connected());
    EXPECT_EQ(Prompts->Errors.size(), 1);
}

TEST_F(RecordingWindowTest, AFailedWriteStopsTheRecordingWithAnErrorBoxNamingTheFile)
{
    // On Linux /dev/full can be opened but refuses every write for want of space, so the recording
    // starts normally and fails only once frames are written out.
    Prompts->FileNames = {QStringLiteral("/dev/full")};
    Main->actAufzeichnen->trigger();
    ASSERT_TRUE(Main->Recording());
    Press(QKeySequence(Qt::Key_F2));
    ASSERT_TRUE(WaitFor([&] { return !Prompts->Errors.isEmpty(); }));   // at the first flush
    EXPECT_FALSE(Main->Recording());
    EXPECT_FALSE(Main->actAufzeichnen->isChecked());
    EXPECT_TRUE(Main->Connection().Connected());   // receiving goes on
    EXPECT_TRUE(Prompts->Errors.front().startsWith(
        QStringLiteral("Die Aufzeichnung \"/dev/full\" kann nicht geschrieben werden: Kein Speicherplatz mehr auf dem Datenträger.\r\n")))
        << Prompts->Errors.front().toStdString();
    EXPECT_TRUE(LogLines().contains(QStringLiteral("Aufzeichnung in \"/dev/full\" abgebrochen: 0 Nachrichten geschrieben")));

    // Here creating the file already fails, so Recording() never becomes true and the message is a
    // different one. The connection from above is still up.
    Prompts->FileNames = {Folder.filePath("no/such/folder.log")};
    Main->actAufzeichnen->trigger();
    EXPECT_FALSE(Main->Recording());
    EXPECT_FALSE(Main->actAufzeichnen->isChecked());
    EXPECT_EQ(Prompts->Errors.last(), QStringLiteral("Die Aufzeichnung \"%1\" kann nicht angelegt werden: Der Ordner ist nicht vorhanden.")
                                          .arg(Folder.filePath("no/such/folder.log")));
}

// The filter chosen or a typed extension decides the format of a recording.
TEST_F(RecordingWindowTest, TheRecordingIsWrittenInTheFormatChosen)
{
    // A known extension that was typed beats the filter, as "rec.log" with the TRC filter shows.
    // Unlike a saved list, a recording typed as ".csv" is CSV and not the CAN-Log.
    const TChosenFile cases[] = {
        {"rec", "TRC (*.trc)", "rec.trc", TTraceFormat::Trc},
        {"rec", "Vector ASC (*.asc)", "rec.asc", TTraceFormat::Asc},
        {"rec", "BLF (*.blf)", "rec.blf", TTraceFormat::Blf},
        {"rec.csv", "", "rec.csv", TTraceFormat::Csv},
        {"rec.log", "TRC (*.trc)", "rec.log", TTraceFormat::Candump},
        {"rec", "", "rec", TTraceFormat::Candump},
    };
    TEmpfangForm* list = NewTraceList();
    // Runs on through the cases, 900, 1800 and so on up to 5400, so the clock never goes back and
    // each connection gets a further 900 ms.
    int64_t ms = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        AnswerFileDialog(c);
        Main->actAufzeichnen->trigger();
        ASSERT_TRUE(Main->Recording());
        // The list keeps the frames of earlier cases, so each recording is measured by what was
        // added since this point.
        const size_t before = list->EntryCount();
        Press(QKeySequence(Qt::Key_F2));
        BusTime.SetMs(ms += 900);
        ASSERT_TRUE(WaitFor([&] { return list->EntryCount() > before + 100; }));
        Press(QKeySequence(Qt::Key_F2));
        ASSERT_FALSE(Main->Recording());
        const QString path = Folder.filePath(QString::fromLatin1(c.Saved));
        const qint64 count = qint64(list->EntryCount() - before);
        EXPECT_TRUE(LogLines().contains(QStringLiteral("Aufzeichnung in \"%1\" beendet: %2 Nachrichten geschrieben").arg(path).arg(count)));
        QString error;
        const std::unique_ptr<TTraceReader> reader = OpenTrace(path, error);
        ASSERT_TRUE(reader) << error.toStdString();
        EXPECT_EQ(reader->Format(), c.Format);
        TCanMsg frame;
        int64_t timeUs, frames = 0;
        // Read to the end, so the number found in the file can be held against both the list and
        // the log line.
        while (reader->Next(frame, timeUs))
            ++frames;
        EXPECT_EQ(frames, count);
        EXPECT_EQ(reader->MalformedCount(), 0);
    }
    EXPECT_TRUE(Prompts->Errors.isEmpty());
}

// A trace is saved in any format with a writer: the filter chosen or a typed extension
// decides, ".csv" is the CAN-Log unless the CSV filter was chosen.
TEST_F(RecordingWindowTest, TheProtokollSaveFollowsTheFilterOrTheExtension)
{
    TEmpfangForm* list = NewTraceList();
    TCanMsg frame = {};
    frame.Id = 0x123;
    frame.Flags = 1;
    frame.TimeSec = 5;
    // Handed straight to the receive handler, so this test needs neither a connection nor the
    // clock.
    Main->CanDriverCanRxDEvent(0, &frame, 1);
    // A known extension decides in upper case too ("h.TRC"). With an unknown one such as ".txt"
    // the filter decides and the name stays as typed.
    const TChosenFile cases[] = {
        {"a", "TRC (*.trc)", "a.trc", TTraceFormat::Trc},
        {"b", "CSV (*.csv)", "b.csv", TTraceFormat::Csv},
        {"c", "CAN-Log (*.csv)", "c.csv", TTraceFormat::CanLog},
        {"d.csv", "", "d.csv", TTraceFormat::CanLog},
        {"e.csv", "CSV (*.csv)", "e.csv", TTraceFormat::Csv},
        {"f.csv", "TRC (*.trc)", "f.csv", TTraceFormat::CanLog},
        {"g.log", "TRC (*.trc)", "g.log", TTraceFormat::Candump},
        {"h.TRC", "", "h.TRC", TTraceFormat::Trc},
        {"i.txt", "TRC (*.trc)", "i.txt", TTraceFormat::Trc},
        {"j.txt", "", "j.txt", TTraceFormat::CanLog},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        AnswerFileDialog(c);
        list->SpeichernBtn->click();
        QString error;
        const std::unique_ptr<TTraceReader> reader = OpenTrace(Folder.filePath(QString::fromLatin1(c.Saved)), error);
        ASSERT_TRUE(reader) << error.toStdString();
        EXPECT_EQ(reader->Format(), c.Format);
        TCanMsg read;
        int64_t timeUs;
        ASSERT_TRUE(reader->Next(read, timeUs));
        EXPECT_EQ(read.Id, 0x123u);
        // The second read has to fail: the file holds the one frame and nothing after it.
        EXPECT_FALSE(reader->Next(read, timeUs));
    }
    EXPECT_TRUE(Prompts->Errors.isEmpty());
}

TEST_F(RecordingWindowTest, TheProtokollViewSavesAsCandumpLogByExtension)
{
    TEmpfangForm* list = NewTraceList();
    TCanMsg frames[2] = {};
    frames[0].Id = 0x123;
    // The low bits of Flags are the length, so 2 gives the two data bytes in "123#1122"; the
    // remote frame below has 8 there and is written as "R8" without data.
    frames[0].Flags = 2;
    frames[0].Data[0] = 0x11;
    frames[0].Data[1] = 0x22;
    frames[0].TimeSec = 5;
    frames[0].TimeUSec = 250'000;
    frames[1].Id = 0x18FEF100;
    frames[1].Flags = DriverFlags::Extended | DriverFlags::Remote | 8;
    // With the 295 ms below this is 4294967295 ms, the largest time that fits into 32 bits.
    frames[1].TimeSec = 4294967;
    frames[1].TimeUSec = 295'000;
    Main->CanDriverCanRxDEvent(0, frames, 2);
    ASSERT_EQ(list->EntryCount(), 2u);

    // The upper-case extension still has to select the candump log.
    const QString path = Folder.filePath("trace.LOG");
    Prompts->FileNames = {path};
    list->SpeichernBtn->click();
    EXPECT_EQ(Prompts->FileDialogs.back().Filter,
              "CAN-Log (*.csv)|*.csv|candump-Log (*.log)|*.log|CSV (*.csv)|*.csv|Vector ASC (*.asc)|*.asc|"
              "BLF (*.blf)|*.blf|TRC (*.trc)|*.trc|Alle Dateien (*.*)|*.*");
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "(0000000005.250000) can0 123#1122\n(0004294967.295000) can0 18FEF100#R8\n");

    // The "ID Liste" offers the CAN-Log alone.
    list->IDListRadio->click();
    // Delivered again after the switch, so that the ID view receives a frame of its own.
    Main->CanDriverCanRxDEvent(0, frames, 1);
    Prompts->FileNames = {Folder.filePath("ids.log")};
    list->SpeichernBtn->click();
    EXPECT_EQ(Prompts->FileDialogs.back().Filter, "CAN-Log (*.csv)|*.csv|Alle Dateien (*.*)|*.*");
    QFile ids(Folder.filePath("ids.log"));
    ASSERT_TRUE(ids.open(QIODevice::ReadOnly));
    // Despite the name "ids.log" the content is the CAN-Log's table; in this view the extension
    // does not choose the format.
    EXPECT_TRUE(ids.readAll().startsWith("ID;DLC;"));
}

} // namespace
