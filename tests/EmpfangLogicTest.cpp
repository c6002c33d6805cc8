/*
 * Checks the data classes behind the receive lists without opening a window: the frame store, the
 * identifier list with its interval figures, the collected repaint changes, the silence watch, the
 * CAN log writer and the code page 437 text. Most tests build frames with Message(), feed them to
 * one class and compare what it then holds or returns. The identifier list is also run against
 * LinearReceive(), a plain second implementation of the same rules. The watch tests read a small
 * database written to a temporary folder, and the log tests write real files there. Each test
 * builds its own objects, so their order does not matter.
 */
#include "lists/AsciiText.h"
#include "lists/CanLog.h"
#include "lists/EntryStore.h"
#include "lists/IdList.h"
#include "lists/ListChanges.h"
#include "lists/MessageWatch.h"
#include "tests/FileSizeLimit.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <random>

namespace {

// Dlc comes from the number of bytes given, so {0x11, 0x22} gives length 2; a test that needs
// another length sets it afterwards. TimeUs is not set here, which gives the store a record with
// milliseconds only.
TCanMessage Message(uint32_t id, uint32_t time, std::initializer_list<uint8_t> data = {}, uint8_t flags = 0)
{
    TCanMessage message;
    message.Id = id;
    message.Time = time;
    message.Flags = flags;
    message.Dlc = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), message.Data);
    return message;
}

// Fails every chunk after the first `chunks`.
class TShortOfMemoryStore : public TEntryStore {
public:
    explicit TShortOfMemoryStore(int chunks) : ChunksLeft(chunks) {}

protected:
    TChunk AllocateChunk() override
    {
        // The counter is tested before it drops: with 1, the first call sees 1 and passes, the
        // second sees 0 and throws. It keeps falling below zero, so later calls throw too.
        if (ChunksLeft-- <= 0)
            throw std::bad_alloc();
        return TEntryStore::AllocateChunk();
    }

private:
    int ChunksLeft;
};

// The identifier list as a linear walk over the entries, from the first.
void LinearReceive(std::vector<TCanMessage>& entries, const TCanMessage& message)
{
    // Ends as the index of the first larger identifier, or as the size when there is none.
    // Inserting there keeps the entries ascending with one entry per number.
    size_t place = 0;
    for (; place < entries.size(); ++place) {
        TCanMessage& entry = entries[place];
        if (entry.Id == message.Id) {
            // The copy is needed because entry is a reference: the next line overwrites the old
            // time and interval figures that the new ones are computed from.
            const TCanMessage old = entry;
            entry = message;
            // Only a strictly later time counts as an interval, so the unsigned subtraction cannot
            // wrap.
            if (old.Time < message.Time) {
                entry.IntervalSum = old.IntervalSum + (message.Time - old.Time);
                entry.IntervalCount = old.IntervalCount + 1;
            } else {
                // An equal or earlier time restarts the figures with the mean so far as a single
                // sample: sum 400 over 4 intervals becomes sum 100, count 1. Without any interval
                // the sum is 0, which also avoids dividing by zero.
                entry.IntervalSum = old.IntervalCount > 0 ? old.IntervalSum / old.IntervalCount : 0;
                entry.IntervalCount = 1;
            }
            return;
        }
        // The entries are sorted, so past the first larger identifier the number cannot come any
        // more.
        if (entry.Id > message.Id)
            break;
    }
    TCanMessage inserted = message;
    // A first frame has no predecessor to measure from, so its figures start at zero whatever the
    // message carried.
    inserted.IntervalCount = 0;
    inserted.IntervalSum = 0;
    entries.insert(entries.begin() + std::ptrdiff_t(place), inserted);
}

QByteArray Line(const TCanMessage& entry, TAnsicht view)
{
    QByteArray line;
    AppendCanLogLine(line, entry, view);
    return line;
}

} // namespace

TEST(EntryStoreTest, KeepsEveryFrameInOrderAcrossChunks)
{
    TEntryStore store;
    // Three full chunks and five entries more, so the indices run into a fourth chunk.
    const size_t count = 3 * TEntryStore::ChunkEntries + 5;
    for (size_t i = 0; i < count; ++i)
        ASSERT_TRUE(store.Append(Message(uint32_t(i), uint32_t(i * 3), {uint8_t(i), 0, 0, 0, 0, 0, 0, uint8_t(~i)})));
    ASSERT_EQ(store.Count(), count);
    // The places where a wrong split of the index into chunk and offset would show: the first
    // entry, both sides of the first chunk border, and the last entry.
    for (size_t i : {size_t(0), TEntryStore::ChunkEntries - 1, TEntryStore::ChunkEntries, count - 1}) {
        const TCanMessage stored = store[i];
        EXPECT_EQ(stored.Id, i);
        EXPECT_EQ(stored.Time, i * 3);
        EXPECT_EQ(stored.Data[0], uint8_t(i));
        EXPECT_EQ(stored.Data[7], uint8_t(~i));
    }
    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
    // After Clear() the store must be usable again and count from index 0.
    ASSERT_TRUE(store.Append(Message(7, 1)));
    EXPECT_EQ(store[0].Id, 7u);
}

// A stored frame keeps its whole time, to the microsecond, with everything else it carries;
// a record without one keeps its milliseconds.
TEST(EntryStoreTest, KeepsEveryFieldAndTheWholeTime)
{
    const struct {
        uint32_t Id;
        uint32_t Flags;   // of the driver frame
        uint32_t Sec;
        uint32_t USec;
    } cases[] = {
        {0x123, 2, 0, 0},
        {0x18FEF100, DriverFlags::Extended | 8, 1797566400, 842'109},   // 18.12.2026 05:00 in Berlin
        {0x7FF, DriverFlags::Remote | 15, 4294967, 295'999},            // its milliseconds wrap just there
        {0x1FFFFFFF, DriverFlags::Error | 8, UINT32_MAX, 999'999},      // the latest time a frame carries
    };
    TEntryStore store;
    std::vector<TCanMessage> built;
    for (const auto& c : cases) {
        TCanMsg frame;
        frame.Id = c.Id;
        frame.Flags = c.Flags;
        // Shifting by one more bit per byte gives mostly different neighbours (0x123 gives 0x23,
        // 0x91, 0x48 and so on), so swapped or lost bytes show up.
        for (uint8_t i = 0; i < 8; ++i)
            frame.Data[i] = uint8_t(c.Id >> i);
        frame.TimeSec = c.Sec;
        frame.TimeUSec = c.USec;
        built.emplace_back();
        BuildCanMessage(frame, built.back());
        ASSERT_TRUE(store.Append(built.back()));
    }
    for (size_t i = 0; i < built.size(); ++i) {
        SCOPED_TRACE(i);
        const TCanMessage stored = store[i];
        EXPECT_EQ(stored.Id, built[i].Id);
        EXPECT_EQ(stored.Flags, built[i].Flags);
        EXPECT_EQ(stored.Dlc, built[i].Dlc);
        EXPECT_EQ(0, std::memcmp(stored.Data, built[i].Data, 8));
        EXPECT_EQ(stored.Time, built[i].Time);
        // The expected time comes from the case, not from the built message, so an error in
        // BuildCanMessage shows as well. Widening to 64 bits must come before the multiplication,
        // since the seconds times a million exceed 32 bits.
        EXPECT_EQ(stored.TimeUs, int64_t(cases[i].Sec) * 1'000'000 + cases[i].USec);
    }
    // This record has only 5000 ms, which the store has to give back as 5000 * 1000 µs.
    ASSERT_TRUE(store.Append(Message(1, 5000)));
    EXPECT_EQ(store[built.size()].TimeUs, 5'000'000);
}

TEST(EntryStoreTest, RunningOutOfMemoryDropsTheFrameAndKeepsTheStoreWhole)
{
    TShortOfMemoryStore store(1);
    // Fills the one chunk that may be allocated; the next Append needs a second one and meets the
    // bad_alloc.
    for (size_t i = 0; i < TEntryStore::ChunkEntries; ++i)
        ASSERT_TRUE(store.Append(Message(uint32_t(i), 0)));
    EXPECT_FALSE(store.Append(Message(0xABC, 0)));
    // A second try checks that the first failure left no half-added chunk behind that a later
    // frame would be written into.
    EXPECT_FALSE(store.Append(Message(0xABD, 0)));
    ASSERT_EQ(store.Count(), TEntryStore::ChunkEntries);
    EXPECT_EQ(store[TEntryStore::ChunkEntries - 1].Id, TEntryStore::ChunkEntries - 1);
}

TEST(IdListTest, GivesTheSameEntriesAsALinearWalk)
{
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(42);
    // 41 multiples, each with 0 or 1 added, give at most 82 identifiers, so the 20000 frames are
    // mostly updates. The largest, 40 * 0x06000000 + 1 = 0xF0000001, still fits 32 bits.
    std::uniform_int_distribution<uint32_t> idPick(0, 40);
    std::uniform_int_distribution<int> step(-30, 60);   // equal and earlier times restart the mean
    TIdList list;
    std::vector<TCanMessage> expected;
    uint32_t time = 1000;
    for (int i = 0; i < 20000; ++i) {
        // A negative step becomes a large unsigned number, and the wrapping addition then moves
        // the time back by that amount.
        time += uint32_t(step(random));
        // Identifiers spread over the whole unsigned range, standard and extended alike.
        const uint32_t id = idPick(random) * 0x06000000u + (i % 2);
        const TCanMessage message = Message(id, time, {uint8_t(i), uint8_t(i >> 8)}, (i % 3) ? ExtendedFlag : 0);
        list.Receive(message);
        LinearReceive(expected, message);
    }
    // Has to stop the test on a mismatch, because the loop below indexes the list up to the
    // expected size.
    ASSERT_EQ(list.Count(), expected.size());
    // Comparing whole objects byte by byte covers every field, and comparing index by index covers
    // the order too.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::memcmp(&list[i], &expected[i], sizeof(TCanMessage)), 0) << "entry " << i;
    }
}

TEST(IdListTest, KeysOnTheNumberAloneAndTellsWhetherTheFrameWasKept)
{
    TIdList list;
    EXPECT_EQ(list.Receive(Message(0x200, 0)), TIdList::TResult::Inserted);
    EXPECT_EQ(list.Receive(Message(0x100, 0)), TIdList::TResult::Inserted);
    // The same number as an extended frame updates the standard frame's row instead of opening a
    // second one.
    EXPECT_EQ(list.Receive(Message(0x200, 5, {1}, ExtendedFlag)), TIdList::TResult::Updated);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0].Id, 0x100u);
    EXPECT_EQ(list[1].Flags, ExtendedFlag);
    EXPECT_EQ(list[1].Dlc, 1);
}

TEST(IdListTest, IntervalStatistics)
{
    struct TCase {
        const char* Name;
        std::vector<uint32_t> Times;
        uint32_t Count;
        uint32_t Sum;
    };
    // Traced for "then 50 ms later": four intervals of 100 ms give sum 400, count 4; the repeated
    // 400 restarts with sum 100, count 1; 450 adds 50, giving sum 150, count 2. In the case with
    // the earlier time, (100 + 200) / 2 = 150 is kept as one sample.
    const TCase cases[] = {
        {"first frame", {1000}, 0, 0},
        {"second frame 20 ms later", {1000, 1020}, 1, 20},
        {"four intervals", {0, 100, 200, 300, 400}, 4, 400},
        {"same time keeps the mean as one sample", {0, 100, 200, 300, 400, 400}, 1, 100},
        {"then 50 ms later", {0, 100, 200, 300, 400, 400, 450}, 2, 150},
        {"earlier time after a restart", {5000, 5100, 5300, 10}, 1, 150},
        {"equal time on the second frame", {70, 70}, 1, 0},
    };
    for (const TCase& test : cases) {
        TIdList list;
        for (uint32_t time : test.Times)
            list.Receive(Message(0x7FF, time));
        ASSERT_EQ(list.Count(), 1u) << test.Name;
        EXPECT_EQ(list[0].IntervalCount, test.Count) << test.Name;
        EXPECT_EQ(list[0].IntervalSum, test.Sum) << test.Name;
        // The time is the last one received, even where it is earlier than the one before.
        EXPECT_EQ(list[0].Time, test.Times.back()) << test.Name;
    }
}

// An update names what it changed of what the list shows, so that only those cells are
// painted again.
TEST(IdListTest, AnUpdateTellsWhatItChanged)
{
    using L = TIdList;
    // In Changed, bits 0 to 7 stand for the data bytes, so 0b101 means bytes 0 and 2; the other
    // bits are the named constants of TIdList.
    struct TCase {
        const char* Name;
        TCanMessage Next;
        uint16_t Changed;
    };
    // Each case follows frames at 0 and 10 ms: a mean interval of 10 ms. Every later
    // frame counts another interval, unless the time base restarted.
    constexpr uint16_t I = L::IntervalsChanged;
    // A frame at 20 ms leaves the mean at (10 + 10) / 2 = 10, so only the interval bit is set; one
    // at 30 ms makes it (10 + 20) / 2 = 15. The same time again restarts with sum 10, count 1,
    // exactly the figures before, so nothing changed.
    const TCase cases[] = {
        {"the same bytes 10 ms later", Message(0x123, 20, {1, 2, 3}), I},
        {"bytes 0 and 2", Message(0x123, 20, {9, 2, 8}), 0b101 | I},
        {"a longer frame", Message(0x123, 20, {1, 2, 3, 0}), L::DlcChanged | I},
        {"the remote flag", Message(0x123, 20, {1, 2, 3}, RemoteFlag), L::FlagsChanged | I},
        {"a mean interval of 15 ms", Message(0x123, 30, {1, 2, 3}), L::MeanIntervalChanged | I},
        {"byte 7 beyond the length", [] { TCanMessage m = Message(0x123, 20, {1, 2, 3}); m.Data[7] = 1; return m; }(), 0x80 | I},
        {"the same time again", Message(0x123, 10, {1, 2, 3}), 0},
    };
    for (const TCase& test : cases) {
        TIdList list;
        list.Receive(Message(0x123, 0, {1, 2, 3}));
        // Starts with all bits set, so a Receive that left the mask alone or only added bits to it
        // would fail.
        uint16_t changed = 0xFFFF;
        EXPECT_EQ(list.Receive(Message(0x123, 10, {1, 2, 3}), nullptr, &changed), L::TResult::Updated);
        EXPECT_EQ(changed, L::MeanIntervalChanged | I) << "the first interval";
        list.Receive(test.Next, nullptr, &changed);
        EXPECT_EQ(changed, test.Changed) << test.Name;
    }
}

TEST(ListChangesTest, SingleFieldsUntilTooManyThenWholeRows)
{
    TListChanges changes;
    std::vector<std::pair<size_t, size_t>> rows;
    std::vector<std::pair<size_t, uint16_t>> fields;
    // Empties both vectors first, so they hold what this one Take() reported and nothing from an
    // earlier one.
    const auto take = [&] {
        rows.clear();
        fields.clear();
        changes.Take([&](size_t first, size_t last) { rows.emplace_back(first, last); },
                     [&](size_t row, uint16_t changed) { fields.emplace_back(row, changed); });
    };
    changes.Fields(5, 0x10);
    changes.Fields(3, 0x01);
    changes.Fields(9, 0);   // nothing to show
    // Joins the earlier change of row 5: 0x10 | 0x20 is reported once as 0x30. Row 3 comes out
    // before it although it was noted later.
    changes.Fields(5, 0x20);
    changes.Rows(4, 4);
    changes.Fields(4, 0x02);   // within the whole row
    take();
    EXPECT_EQ(rows, (std::vector<std::pair<size_t, size_t>>{{4, 4}}));
    EXPECT_EQ(fields, (std::vector<std::pair<size_t, uint16_t>>{{3, 0x01}, {5, 0x30}}));

    take();
    EXPECT_TRUE(rows.empty() && fields.empty()) << "taken changes are forgotten";

    // Two rows more than can be kept singly: the first MaxFieldChanges stay single fields, and the
    // two left over come out as one range of whole rows.
    for (size_t row = 0; row < TListChanges::MaxFieldChanges + 2; ++row)
        changes.Fields(100 + row, 0x01);
    take();
    const size_t lastSingle = 100 + TListChanges::MaxFieldChanges - 1;
    EXPECT_EQ(rows, (std::vector<std::pair<size_t, size_t>>{{lastSingle + 1, lastSingle + 2}}));
    EXPECT_EQ(fields.size(), TListChanges::MaxFieldChanges);
}

// One message per cycle time: 0x100 every 100 ms, 0x101 every 10 ms, 0x102 not cyclic;
// 0x100 as an extended identifier is another message.
TSignalDatabase WatchedDatabase(const QTemporaryDir& dir)
{
    // 2147483904 is 0x80000000 + 256: a DBC file marks an extended identifier by the top bit, so
    // this is 0x100 in the extended format.
    const QString path = WriteTestFile(
        dir.filePath("watch.dbc"),
        "BO_ 256 Langsam: 8 X\nBO_ 257 Schnell: 8 X\nBO_ 258 Einmal: 8 X\nBO_ 2147483904 Erweitert: 8 X\n"
        "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\n"
        "BA_ \"GenMsgCycleTime\" BO_ 256 100;\nBA_ \"GenMsgCycleTime\" BO_ 257 10;\n");
    TSignalDatabase database;
    QString error;
    QStringList notes;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns one.
    EXPECT_TRUE(database.AddFile(path, error, notes)) << error.toStdString();
    return database;
}

TEST(MessageWatchTest, ACyclicMessageFallsSilentAfterThreeCycleTimesAndThreeRefreshesAtLeast)
{
    QTemporaryDir dir;
    const TSignalDatabase database = WatchedDatabase(dir);
    // The limit is the larger of three cycle times and three refresh periods. For 0x101 that is
    // max(30, 120) ms, so silence starts at 1120; for 0x100 with a 1000 ms refresh it is max(300,
    // 3000), so at 4000.
    struct TCase {
        uint32_t Id;
        int64_t RefreshMs;
        std::optional<int64_t> SilentFromMs;   // after the beat that saw it at 1000
    };
    const TCase cases[] = {
        {0x100, 40, 1300},     // three cycle times
        {0x101, 40, 1120},     // three screen beats: frames come in batches of a beat
        {0x100, 1000, 4000},   // three refresh periods
        {0x102, 40, std::nullopt},
        {0x7FF, 40, std::nullopt},   // not in the database
    };
    for (const TCase& c : cases) {
        TIdList ids;
        ids.Receive(Message(c.Id, 0));
        TMessageWatch watch;
        ASSERT_TRUE(watch.MakeRoom(1));
        // Place 0 in the watch stands for row 0 of the identifier list; the two have to be kept in
        // step.
        watch.Insert(0);
        int changes = 0;
        // A beat returns the time at which the next message falls silent, or nothing if none will,
        // and calls back for each row whose state changed.
        const auto beat = [&](int64_t ms) { return watch.Beat(ids, database, ms, c.RefreshMs, [&](size_t) { ++changes; }); };
        EXPECT_EQ(beat(1000), c.SilentFromMs) << c.Id;
        if (!c.SilentFromMs)
            continue;
        // One millisecond before the limit the message must still count as present.
        beat(*c.SilentFromMs - 1);
        EXPECT_FALSE(watch.Silent(0)) << c.Id;
        // Once the only message is silent there is no later moment to wait for.
        EXPECT_EQ(beat(*c.SilentFromMs), std::nullopt) << c.Id;
        EXPECT_TRUE(watch.Silent(0)) << c.Id;
        watch.Received(0, false);
        // The new wait starts at the beat that sees the frame: for the first case that beat is at
        // 6300, so silence is due at 6600.
        EXPECT_EQ(beat(*c.SilentFromMs + 5000), *c.SilentFromMs + 5000 + (*c.SilentFromMs - 1000)) << c.Id;
        EXPECT_FALSE(watch.Silent(0)) << c.Id;
        // One change for falling silent and one for coming back; the beats in between report none.
        EXPECT_EQ(changes, 2) << c.Id;
    }
}

TEST(MessageWatchTest, LooksAMessageUpOnceUntilTheFormatOrTheDatabaseChanges)
{
    QTemporaryDir dir;
    const TSignalDatabase database = WatchedDatabase(dir);
    const TSignalDatabase empty;
    TMessageWatch watch;
    ASSERT_TRUE(watch.MakeRoom(1));
    watch.Insert(0);
    // A message that is not found gives a null QString, which compares equal to "".
    const auto name = [&](const TCanMessage& frame, const TSignalDatabase& db) {
        const TDbcMessage* message = watch.Message(0, frame, db);
        return message ? message->Name : QString();
    };
    const TCanMessage standard = Message(0x100, 0);
    const TCanMessage extended = Message(0x100, 0, {}, ExtendedFlag);
    EXPECT_EQ(name(standard, database), "Langsam");
    // Both the format and the database differ from the first lookup, so the old name can come only
    // from the cache. Callers therefore have to announce such changes, as the next steps do.
    EXPECT_EQ(name(extended, empty), "Langsam");   // cached
    watch.Received(0, true);
    EXPECT_EQ(name(extended, database), "Erweitert");
    watch.DatabaseChanged();
    EXPECT_EQ(name(extended, empty), "");
}

TEST(CanLogTest, LinesOfBothViews)
{
    TCanMessage entry = Message(0x123, 5000, {0x11, 0x22});
    EXPECT_EQ(Line(entry, TAnsicht::Protokoll), "291;2;17;34;0;0;0;0;0;0;0;5000;;;\r\n");
    // Without an interval the ID list line ends in a plain 0; with three intervals summing to 301
    // it shows the whole-number mean 301 / 3 = 100.
    EXPECT_EQ(Line(entry, TAnsicht::IdListe), "291;2;17;34;0;0;0;0;0;0;0;;0\r\n");
    entry.IntervalCount = 3;
    entry.IntervalSum = 301;
    EXPECT_EQ(Line(entry, TAnsicht::IdListe), "291;2;17;34;0;0;0;0;0;0;0;;100;;\r\n");

    // Numbers are decimal at their full range; every data byte is written.
    TCanMessage wide = Message(0x1FFFFFFF, 0xFFFFFFFF, {255, 0, 1, 2, 3, 4, 5, 128}, ExtendedFlag | RemoteFlag);
    // A length above eight is written as it stands, while the data columns stay at eight.
    wide.Dlc = 15;
    EXPECT_EQ(Line(wide, TAnsicht::Protokoll), "536870911;15;255;0;1;2;3;4;5;128;1;4294967295;;;\r\n");
    EXPECT_EQ(QByteArray(CanLogHeader), "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r\n");
}

TEST(CanLogTest, SavesHeaderAndEveryEntryAndReplacesTheFile)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath("log.csv");
    {
        QFile old(fileName);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content that is longer than the new file will be ......................\r\n");
    }
    // More lines than one write block holds.
    std::vector<TCanMessage> entries;
    for (uint32_t i = 0; i < 40000; ++i)
        entries.push_back(Message(i, i * 10, {uint8_t(i)}));
    // The writer fetches entries by index through the function, so it does not depend on how a
    // list stores them.
    ASSERT_TRUE(SaveCanLog(fileName, TAnsicht::Protokoll, entries.size(),
                           [&](size_t index) -> const TCanMessage& { return entries[index]; }));
    QFile saved(fileName);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    ASSERT_EQ(lines.size(), 40002);   // header, entries, nothing after the last CR LF
    EXPECT_EQ(lines[0], "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r");
    EXPECT_EQ(lines[1], "0;1;0;0;0;0;0;0;0;0;0;0;;;\r");
    // The first data byte is the low byte of the index: 39999 = 156 * 256 + 63.
    EXPECT_EQ(lines[40000], "39999;1;63;0;0;0;0;0;0;0;0;399990;;;\r");
    EXPECT_EQ(lines[40001], "");
}

TEST(CanLogTest, AFailedSaveLeavesTheOldFileWhole)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath("log.csv");
    const QByteArray oldContent = "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r\n1;0;0;0;0;0;0;0;0;0;0;;0\r\n";
    {
        QFile old(fileName);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(oldContent);
    }
    // Each line takes 31 bytes, so 5000 of them make about 155000, far beyond the 4096 allowed
    // below.
    std::vector<TCanMessage> entries(5000, Message(0x555, 1, {1, 2, 3, 4, 5, 6, 7, 8}));
    const auto entryAt = [&](size_t index) -> const TCanMessage& { return entries[index]; };

    {
        const TFileSizeLimit diskFull(4096);
        // Without a working limit the save would succeed and the test would prove nothing.
        ASSERT_TRUE(diskFull.Active());
        EXPECT_FALSE(SaveCanLog(fileName, TAnsicht::Protokoll, entries.size(), entryAt));
    }

    QString reason;
    // The path treats the existing log file as a folder, so this save fails for another reason
    // than the full disk and must name it.
    EXPECT_FALSE(SaveCanLog(fileName + "/log.csv", TAnsicht::Protokoll, entries.size(), entryAt, &reason));
    EXPECT_EQ(reason, "Der Ordner ist nicht vorhanden.");

    QFile old(fileName);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), oldContent);
    // The folder may hold only the old log; a temporary file left by a failed save would show
    // here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"log.csv"}));
}

TEST(AsciiTextTest, ShowsBytesAsCodePage437UpToTheDlc)
{
    struct TCase {
        std::vector<uint8_t> Data;
        int Dlc;
        QString Text;
    };
    // The text has eight characters whatever the length: missing bytes become blanks, and a length
    // of 12 still shows eight bytes. Control codes below 0x20 show as a dot, while 0x7F has a
    // character of its own.
    const TCase cases[] = {
        {{0x41, 0x0A, 0x7F}, 3, QString::fromUtf16(u"A.⌂     ")},
        {{}, 0, QStringLiteral("        ")},
        {{0x00, 0x1F, 0x20, 0x7E, 0x80, 0xB3, 0xE1, 0xFF}, 8, QString::fromUtf16(u".. ~Ç│ß\u00A0")},
        {{0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37}, 12, QStringLiteral("01234567")},
    };
    for (const TCase& test : cases) {
        TCanMessage message;
        std::copy(test.Data.begin(), test.Data.end(), message.Data);
        message.Dlc = uint8_t(test.Dlc);
        EXPECT_EQ(AsciiText(message), test.Text) << test.Text.toStdString();
    }
    EXPECT_EQ(Cp437Char(0xDB), QChar(u'█'));
    EXPECT_EQ(Cp437Char(0xF8), QChar(u'°'));
}
