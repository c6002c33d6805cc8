/*
 * Tests the search through a recorded trace by frame filter or by database name, the lookup of a
 * row by time, and the reading of a typed time. The fixture fills a store with seven entries and a
 * database with two messages from a small file. A search is first parsed from text and then run
 * over the store and the list of shown rows. Positions passed in and returned are rows of the
 * shown list, which match the store's indexes only as long as nothing is filtered out.
 */
#include "databases/SignalDatabase.h"
#include "lists/TraceSearch.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a store entry from a time in microseconds. The length is taken from the data given, so an
// entry without data has length 0.
TCanMessage Message(uint32_t id, int64_t timeUs, std::initializer_list<uint8_t> data = {}, uint8_t flags = 0)
{
    TCanMessage message;
    message.Id = id;
    message.Flags = flags;
    message.Dlc = uint8_t(data.size());
    std::copy(data.begin(), data.end(), message.Data);
    message.TimeUs = timeUs;
    // The millisecond time is cut, not rounded: 2500 microseconds give 2.
    message.Time = uint32_t(timeUs / 1000);
    return message;
}

class TraceSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Rows 0..6; row 4 is an error frame, row 5 extended.
        for (const TCanMessage& message :
             {Message(0x100, 1000, {0x12}), Message(0x200, 2000, {0x34, 0x56}), Message(0x100, 2500, {0x13}),
              Message(0x300, 3000), Message(0x88, 3000, {}, ErrorFlag), Message(0x100, 4000, {0x12}, ExtendedFlag),
              Message(0x7FF, 4000, {}, RemoteFlag)})
            ASSERT_TRUE(Trace.Append(message));
        // In a DBC file bit 31 of the number marks an extended identifier. So 512 is the standard
        // 0x200 of row 1, while 2147483904 is 0x80000100, the extended 0x100 of row 5, and not the
        // standard 0x100 of rows 0 and 2.
        const QString dbc = Folder.filePath("namen.dbc");
        QFile file(dbc);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BO_ 512 Lenkung: 2 ECU\n SG_ Lenkwinkel : 0|16@1+ (1,0) [0|65535] \"\" ECU\n\n"
                   "BO_ 2147483904 Motor_Erweitert: 8 ECU\n SG_ Drehzahl : 0|16@1+ (1,0) [0|65535] \"\" ECU\n");
        // The file is closed first so that its buffered text is on disk when the database reads
        // it.
        file.close();
        QString error;
        QStringList notes;
        ASSERT_TRUE(Database.AddFile(dbc, error, notes)) << error.toStdString();
    }

    // Parses a text that is expected to be valid. A failure is recorded but the test goes on,
    // since a helper that returns a value cannot use ASSERT.
    TTraceSearch Parse(TTraceSearch::TKind kind, const QString& text) const
    {
        QString error;
        const std::optional<TTraceSearch> search = TTraceSearch::Parse(kind, text, Database, &error);
        EXPECT_TRUE(search.has_value()) << text.toStdString() << ": " << error.toStdString();
        // The substitute is parsed on each call, also when it is not needed, because value_or
        // evaluates its argument first. It must therefore be a text that always parses.
        return search.value_or(*TTraceSearch::Parse(TTraceSearch::TKind::Frames, QStringLiteral("Fehler"), Database));
    }

    QTemporaryDir Folder;
    TEntryStore Trace;
    TShownEntries Shown;   // every entry
    TSignalDatabase Database;
};

// Forwards from a row, the nearest match after it, going on at the start; backwards the
// other way; the row itself comes last.
TEST_F(TraceSearchTest, FindsTheNearestMatchingRowEitherWayRoundTheEnds)
{
    using K = TTraceSearch::TKind;
    const struct {
        K Kind;
        const char* Text;
        size_t From;
        bool Forward;
        // Worked rows: D0=$12/$FE from row 0 stops at row 2, because $13 masked with $FE is $12.
        // With $100-$2FF, !D0=$13 from row 2, row 3 is out of range, row 4 is an error frame, and
        // row 5 matches.
        std::optional<size_t> Row;
    } cases[] = {
        {K::Frames, "$100", 0, true, 2},
        {K::Frames, "$100", 2, true, 5},     // extended frames of the number too, as the filter
        {K::Frames, "$100", 5, true, 0},     // on from the start
        {K::Frames, "$100", 0, false, 5},    // on from the end
        {K::Frames, "$100", 5, false, 2},
        {K::Frames, "$200", 1, true, 1},     // the only one: the row itself, last
        {K::Frames, "$400", 3, true, std::nullopt},
        {K::Frames, "D0=$12", 0, true, 5},
        {K::Frames, "D0=$12/$FE", 0, true, 2},
        {K::Frames, "$100-$2FF, !D0=$13", 2, true, 5},
        {K::Frames, "D0=$00", 0, true, std::nullopt},   // the remote and the short frames carry no byte
        {K::Frames, "Fehler", 0, true, 4},
        {K::Frames, "$88", 0, true, std::nullopt},       // an error frame has no identifier
        {K::Frames, "$7FF", 0, true, 6},
        {K::Names, "lenk", 6, true, 1},        // a message's name, in any case
        {K::Names, "DREHZAHL", 0, true, 5},    // a signal's name, in the message's format only
        {K::Names, "Motor", 6, false, 5},
        {K::Names, "Bremse", 0, true, std::nullopt},
    };
    for (const auto& c : cases) {
        const TTraceSearch search = Parse(c.Kind, QString::fromUtf8(c.Text));
        EXPECT_EQ(search.FindRow(Trace, Shown, c.From, c.Forward), c.Row) << c.Text << " from " << c.From;
    }
}

TEST_F(TraceSearchTest, AFilteredListIsSearchedAndCountedInItsShownRows)
{
    // Shown rows 0, 1 and 2 now stand for entries 1, 3 and 5, so a result that were an entry index
    // would differ from the row expected below.
    Shown.Rebuild(Trace.Count(), [](size_t entry) { return entry % 2 == 1; });   // entries 1, 3, 5 shown
    ASSERT_TRUE(Trace.Append(Message(0x100, 5000)));                              // row 3 comes in after the filter
    const TTraceSearch search = Parse(TTraceSearch::TKind::Frames, QStringLiteral("$100"));
    // Row 1 is entry 3 with identifier $300, so the search goes on to row 2, which is entry 5.
    EXPECT_EQ(search.FindRow(Trace, Shown, 0, true), 2u);
    EXPECT_EQ(search.FindRow(Trace, Shown, 2, true), 3u);
    // From the last row the search starts again at the top and passes $200 and $300 before it
    // reaches row 2.
    EXPECT_EQ(search.FindRow(Trace, Shown, 3, true), 2u);
    // Entry 2 has exactly this time but is hidden, so the answer is the next shown entry, at 3000.
    EXPECT_EQ(FirstRowAtOrAfter(Trace, Shown, 2'500), 1u);   // entry 3
    EXPECT_EQ(FirstRowAtOrAfter(Trace, Shown, 4'001), 3u);
    // The last shown entry is at 5000. A later time has no row, and the lookup does not go round
    // to the start.
    EXPECT_EQ(FirstRowAtOrAfter(Trace, Shown, 5'001), std::nullopt);
}

TEST_F(TraceSearchTest, WhatCannotBeSearchedSaysWhy)
{
    const TSignalDatabase none;
    const struct {
        TTraceSearch::TKind Kind;
        const char* Text;
        // A reference, so the table names the filled or the empty database without copying either.
        const TSignalDatabase& Names;
        const char* Error;
    } cases[] = {
        {TTraceSearch::TKind::Frames, "  ", Database, "Es fehlt, wonach gesucht werden soll."},
        {TTraceSearch::TKind::Names, "", Database, "Es fehlt, wonach gesucht werden soll."},
        {TTraceSearch::TKind::Names, "Lenkung", none, "Namen können erst gesucht werden, wenn eine Datenbank geladen ist."},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(TTraceSearch::Parse(c.Kind, QString::fromUtf8(c.Text), c.Names, &error)) << c.Text;
        EXPECT_EQ(error.toStdString(), c.Error);
    }
    QString error;
    EXPECT_FALSE(TTraceSearch::Parse(TTraceSearch::TKind::Frames, QStringLiteral("$100-"), Database, &error));
    // Only the presence of a text is checked here, since its wording belongs to the filter.
    EXPECT_FALSE(error.isEmpty());   // the filter's own reason
}

TEST(TraceTimeTest, ATimeIsReadAsTheTimeColumnShowsIt)
{
    const struct {
        const char* Text;
        // The text is in milliseconds and the result in microseconds, so up to three decimals are
        // exact: 1234,5 is 1234500 and ,25 is 250. Comma and point both separate the decimals. The
        // largest value, 4294967295 ms, needs the 64-bit type once multiplied by 1000.
        std::optional<int64_t> Us;
    } cases[] = {
        {"1234", 1'234'000},
        {" 1234 ", 1'234'000},
        {"1234,5", 1'234'500},
        {"1234.567", 1'234'567},
        {",25", 250},
        {"1234,", 1'234'000},
        {"4294967295", int64_t(UINT32_MAX) * 1000},
        {"4294967296", std::nullopt},   // beyond what the column counts
        {"1234,5678", std::nullopt},
        {"12:00", std::nullopt},
        {"-5", std::nullopt},
        {"", std::nullopt},
        {",", std::nullopt},
        {"1,2,3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTraceTime(QString::fromUtf8(c.Text)), c.Us) << c.Text;
    QString error;
    ParseTraceTime(QStringLiteral("morgen"), &error);
    EXPECT_EQ(error, QStringLiteral("„morgen“ ist keine Zeit in ms wie in der Spalte „Zeitst.“ (z. B. 1234 oder 1234,5)."));
}

} // namespace
