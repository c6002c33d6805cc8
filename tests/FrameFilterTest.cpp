/*
 * Tests the text filter of the receive lists, from parsing to the rows a list shows. A text
 * becomes a TFrameFilter, whose Keeps decides for one frame; TShownEntries then maps visible rows
 * to entries of a trace or an identifier list. The first two tests cover the filter language and
 * its error messages, the last two the mapping. That mapping is built once with Rebuild and
 * afterwards has to be told of each entry inserted or newly shown, otherwise its indexes no longer
 * fit the list.
 */
#include "traces/CandumpLine.h"
#include "lists/EntryStore.h"
#include "lists/FrameFilter.h"
#include "lists/IdList.h"
#include "lists/ShownEntries.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace {

// Builds a frame whose length is the number of bytes given, so a case can also test a data byte
// that lies beyond the end of the frame. The bytes have to fit into Data, since std::copy doesn't
// check the room.
TCanMessage Frame(uint32_t id, std::initializer_list<uint8_t> data = {}, uint8_t flags = 0)
{
    TCanMessage frame;
    frame.Id = id;
    frame.Flags = flags;
    frame.Dlc = uint8_t(data.size());
    std::copy(data.begin(), data.end(), frame.Data);
    return frame;
}

// Parses a text that is expected to be valid. A function with a return value can't use ASSERT, so
// a bad text is reported and the test goes on with a default filter.
TFrameFilter Parsed(const QString& text)
{
    QString error;
    const std::optional<TFrameFilter> filter = TFrameFilter::Parse(text, &error);
    EXPECT_TRUE(filter) << text.toStdString() << ": " << error.toStdString();
    return filter.value_or(TFrameFilter());
}

// One filter text, one frame, and whether the filter lets that frame through.
struct TKeepCase {
    const char* Text;
    TCanMessage Frame;
    bool Kept;
};

TEST(FrameFilter, KeepsWhatMatchesAnInclusionAndNoExclusion)
{
    // Numbers without a prefix are decimal: "291" is 0x123, while "123" is 0x7B and misses it. A
    // mask applies to both sides: 0x18FEF1AB and $18FEF1FF both become 0x00FEF100 under $1FFFF00,
    // so bits set outside the mask don't matter. A data test fails on a frame too short for the
    // byte and on a remote frame, which is why its negation "!D0=$12" keeps a frame without data.
    const TKeepCase cases[] = {
        {"", Frame(0x123), true},
        {" , ", Frame(0x123), true},
        // single identifiers in hexadecimal, decimal and binary
        {"$123", Frame(0x123), true},
        {"$123", Frame(0x124), false},
        {"291", Frame(0x123), true},
        {"123", Frame(0x123), false},
        {"b100100011", Frame(0x123), true},
        {"$1a0", Frame(0x1A0), true},
        // ranges include both ends
        {"$100-$1FF", Frame(0xFF), false},
        {"$100-$1FF", Frame(0x100), true},
        {"$100-$1FF", Frame(0x1FF), true},
        {"$100-$1FF", Frame(0x200), false},
        {" $100 - $1FF ", Frame(0x180), true},
        // overlapping and touching ranges, given in any order
        {"$180-$2FF, $100-$1FF", Frame(0x2FF), true},
        {"$180-$2FF, $100-$1FF", Frame(0x300), false},
        {"$300-$3FF, $100-$1FF, $200-$2FF", Frame(0x250), true},
        {"$300-$3FF, $100-$10F, $100-$3FF", Frame(0x2A0), true},
        {"$300-$3FF, $100-$10F", Frame(0x200), false},
        // masks: the masked bits must be equal
        {"$18FEF100/$1FFFF00", Frame(0x18FEF1AB, {}, ExtendedFlag), true},
        {"$18FEF100/$1FFFF00", Frame(0x18FEF200, {}, ExtendedFlag), false},
        {"$18FEF1FF/$1FFFF00", Frame(0x18FEF100, {}, ExtendedFlag), true},
        {"$100/$700", Frame(0x1FF), true},
        {"$100/$700", Frame(0x2FF), false},
        {"$0/$0", Frame(0x7FF), true},
        // exclusions alone keep everything else
        {"!$123", Frame(0x123), false},
        {"!$123", Frame(0x124), true},
        {"!$100-$1FF, !$300", Frame(0x300), false},
        {"!$100-$1FF, !$300", Frame(0x200), true},
        {"!$18FEF100/$1FFFF00", Frame(0x18FEF1AB, {}, ExtendedFlag), false},
        // an exclusion wins over an inclusion
        {"$100-$1FF, !$123", Frame(0x123), false},
        {"$100-$1FF, !$123", Frame(0x122), true},
        {"$100-$1FF, !$123", Frame(0x300), false},
        // standard and extended frames of one number are alike
        {"$123", Frame(0x123, {}, ExtendedFlag), true},
        {"$18FEF100", Frame(0x18FEF100, {}, ExtendedFlag), true},
        {"$0-$7FF", Frame(0x800, {}, ExtendedFlag), false},
        {"$800-$1FFFFFFF", Frame(0x1FFFFFFF, {}, ExtendedFlag), true},
        // data bytes: every test must hold
        {"D0=$12", Frame(0x100, {0x12, 0x34}), true},
        {"D0=$12", Frame(0x100, {0x13, 0x34}), false},
        {"d1=52", Frame(0x100, {0x12, 0x34}), true},
        {"D2=$12", Frame(0x100, {0x12, 0x34}), false},   // too short for the byte
        {"D0=$12", Frame(0x100, {0x12}, RemoteFlag), false},
        {"D0=$10/$F0", Frame(0x100, {0x1F}), true},
        {"D0=$10/$F0", Frame(0x100, {0x2F}), false},
        {"D0=b1/b1", Frame(0x100, {0x03}), true},
        {"!D0=$12", Frame(0x100, {0x12}), false},
        {"!D0=$12", Frame(0x100, {}), true},
        {"$100, D7=$FF", Frame(0x100, {0, 0, 0, 0, 0, 0, 0, 0xFF}), true},
        {"$100, D7=$FF", Frame(0x101, {0, 0, 0, 0, 0, 0, 0, 0xFF}), false},
        {"D0=1, D1=2", Frame(0x100, {1, 3}), false},
        // error frames: no identifier or data test touches them; "Fehler" selects them
        {"$100", Frame(0x88, {}, ErrorFlag), true},
        {"!$88, !D0=0", Frame(0x88, {}, ErrorFlag), true},
        {"fehler", Frame(0x88, {}, ErrorFlag), true},
        {"fehler", Frame(0x100), false},
        {" FEHLER , $100", Frame(0x100), true},
        {"Fehler, $100", Frame(0x101), false},
        {"!fehler", Frame(0x88, {}, ErrorFlag), false},
        {"! Fehler", Frame(0x100), true},
        {"$100, !Fehler", Frame(0x88, {}, ErrorFlag), false},
    };
    // The identifier is printed in hexadecimal, as most of the texts write it.
    for (const TKeepCase& c : cases)
        EXPECT_EQ(Parsed(QString::fromUtf8(c.Text)).Keeps(c.Frame), c.Kept) << c.Text << " " << std::hex << c.Frame.Id;
}

TEST(FrameFilter, NamesTheBadPartOfABadText)
{
    // The message quotes the smallest part that is wrong, such as the end of a range or the mask,
    // not the whole text. $20000000 and 536870912 are the same number, one above the largest
    // 29-bit identifier 0x1FFFFFFF. The number with twenty digits doesn't fit into 64 bits and
    // must be refused rather than wrap to a valid identifier.
    const struct {
        const char* Text;
        const char* Error;
    } cases[] = {
        {"$12G", "„$12G“ ist keine Kennung"},
        {"$100, $12G, $200", "„$12G“ ist keine Kennung"},
        {"$100-$1FG", "„$1FG“ ist keine Kennung"},
        {"$100-", "„$100-“ ist keine Kennung"},
        {"!", "„!“ ist keine Kennung"},
        {"abc", "„abc“ ist keine Kennung"},
        {"$", "„$“ ist keine Kennung"},
        {"12 34", "„12 34“ ist keine Kennung"},
        {"-5", "„-5“ ist keine Kennung"},
        {"$20000000", "„$20000000“ ist keine Kennung"},
        {"536870912", "„536870912“ ist keine Kennung"},
        {"99999999999999999999", "„99999999999999999999“ ist keine Kennung"},
        {"$200-$100", "„$200-$100“ ist kein Bereich: das Ende liegt vor dem Anfang"},
        {"$100/$2000000G", "„$2000000G“ ist keine Maske"},
        {"$100/", "„$100/“ ist keine Maske"},
        {"D8=1", "„D8“ ist kein Datenbyte (D0 bis D7)"},
        {"Dx=1", "„Dx“ ist kein Datenbyte (D0 bis D7)"},
        {"D0=$100", "„$100“ ist kein Bytewert"},
        {"D0=", "„D0=“ ist kein Bytewert"},
        {"D0=$10/$1FF", "„$1FF“ ist keine Bytemaske"},
    };
    for (const auto& c : cases) {
        QString error;
        // A failed parse returns no filter and fills error, which the next line compares byte for
        // byte as UTF-8.
        EXPECT_FALSE(TFrameFilter::Parse(QString::fromUtf8(c.Text), &error)) << c.Text;
        EXPECT_EQ(error.toStdString(), c.Error) << c.Text;
    }
}

// A trace as a list holds it, read from a candump log, and what the filter shows of it.
TEST(FrameFilter, ShowsTheMatchingEntriesOfAStoredTrace)
{
    // The position of a line here is the entry index used in the expected results below. The last
    // line is a remote frame without data bytes.
    const std::string_view log[] = {
        "(1700000000.000000) can0 100#11",
        "(1700000000.010000) can0 123#22",
        "(1700000000.020000) can0 18FEF1AB#33",
        "(1700000000.030000) can0 1FF#12",
        "(1700000000.040000) can0 200#44",
        "(1700000000.050000) can0 100#12",
        "(1700000000.060000) can0 3F0#R",
    };
    TEntryStore trace;
    for (std::string_view line : log) {
        TCanMsg driverFrame;
        int64_t timeUs = 0;
        // Each line has to parse as a frame; one that was skipped would shift all the indexes
        // after it.
        ASSERT_EQ(Candump::ParseLine(line, driverFrame, timeUs), Candump::TLine::Frame) << line;
        TCanMessage frame;
        BuildCanMessage(driverFrame, frame);
        ASSERT_TRUE(trace.Append(frame));
    }
    // Shown lists entry indexes. "$100-$1FF, !$123" keeps the entries 0, 3 and 5, that is 0x100,
    // 0x1FF and 0x100 again, and drops entry 1. "!D0=$12" keeps entry 6 because a remote frame has
    // no D0 to match.
    const struct {
        const char* Text;
        std::vector<size_t> Shown;
    } cases[] = {
        {"$100-$1FF, !$123", {0, 3, 5}},
        {"!$100-$1FF", {2, 4, 6}},
        {"$18FEF100/$1FFFF00, $3F0", {2, 6}},
        {"D0=$12", {3, 5}},
        {"!D0=$12", {0, 1, 2, 4, 6}},
        {"$7FF", {}},
    };
    for (const auto& c : cases) {
        const TFrameFilter filter = Parsed(QString::fromUtf8(c.Text));
        TShownEntries shown;
        // Asks the filter once for each stored entry and remembers those that pass.
        shown.Rebuild(trace.Count(), [&](size_t entry) { return filter.Keeps(trace[entry]); });
        std::vector<size_t> rows;
        for (size_t row = 0; row < shown.Count(trace.Count()); ++row)
            rows.push_back(shown.Entry(row));
        EXPECT_EQ(rows, c.Shown) << c.Text;

        // What the list takes in from now on passes the filter and shows at the end.
        const size_t withOneMore = trace.Count() + 1;
        // No rebuild happens here: an entry added after Rebuild counts as shown. With three of
        // seven entries shown, an eighth makes four rows, and row 3 is entry 7.
        EXPECT_EQ(shown.Count(withOneMore), c.Shown.size() + 1) << c.Text;
        EXPECT_EQ(shown.Entry(c.Shown.size()), withOneMore - 1) << c.Text;
        EXPECT_EQ(shown.RowFrom(withOneMore - 1), c.Shown.size()) << c.Text;
    }
}

// An identifier list keeps its entries sorted: an entry that comes in between, and a
// hidden one that receives a frame that passes, show in their place.
TEST(FrameFilter, FollowsTheIdentifierListAsEntriesComeAndShow)
{
    TIdList ids;
    for (uint32_t id : {0x100u, 0x200u, 0x300u, 0x400u})
        ids.Receive(Frame(id, {0x00}));
    // Identifier and data must both match. All four entries hold D0 = 0, so the list starts out
    // with nothing shown although three of the identifiers are named.
    const TFrameFilter filter = Parsed(QStringLiteral("$200, $400, $250, $100, D0=$12"));
    TShownEntries shown;
    shown.Rebuild(ids.Count(), [&](size_t entry) { return filter.Keeps(ids[entry]); });
    EXPECT_EQ(shown.Count(ids.Count()), 0u);

    // Filters first, then stores, then updates the mapping. A refused frame doesn't touch the list
    // at all.
    const auto receive = [&](const TCanMessage& frame) {
        if (!filter.Keeps(frame))
            return;
        size_t index = 0;
        // A new identifier moves the entries behind it up by one, so the mapping has to shift its
        // indexes as well. A known identifier keeps its place and just becomes visible.
        if (ids.Receive(frame, &index) == TIdList::TResult::Inserted)
            shown.Inserted(index);
        else
            shown.Show(index);
    };
    const auto shownIds = [&] {
        std::vector<uint32_t> result;
        for (size_t row = 0; row < shown.Count(ids.Count()); ++row)
            result.push_back(ids[shown.Entry(row)].Id);
        return result;
    };
    receive(Frame(0x400, {0x12}));
    receive(Frame(0x300, {0x12}));   // not in the filter
    EXPECT_EQ(shownIds(), (std::vector<uint32_t>{0x400}));
    // 0x250 goes in at index 2, between 0x200 and 0x300. That moves 0x400 from index 3 to 4, and
    // its row must still lead to it.
    receive(Frame(0x250, {0x12}));   // a new entry before a shown one
    receive(Frame(0x200, {0x13}));   // not the data
    EXPECT_EQ(shownIds(), (std::vector<uint32_t>{0x250, 0x400}));
    receive(Frame(0x100, {0x12}));
    // 0x400 is shown already; showing it again must not give it a second row.
    receive(Frame(0x400, {0x12}));
    EXPECT_EQ(shownIds(), (std::vector<uint32_t>{0x100, 0x250, 0x400}));
    // The entries are now 0x100, 0x200, 0x250, 0x300 and 0x400 at the indexes 0 to 4.
    EXPECT_FALSE(shown.Shows(1));   // $200
    // RowFrom gives the row of the first shown entry at or after an index. Entry 1 is hidden, so
    // the answer is the row of entry 2.
    EXPECT_EQ(shown.RowFrom(1), 1u);   // the next shown entry is $250
    EXPECT_EQ(shown.RowFrom(4), 2u);   // $400

    // Without a filter, row and entry index are the same again.
    shown.ShowAll();
    EXPECT_EQ(shown.Count(ids.Count()), 5u);
    EXPECT_EQ(shown.Entry(3), 3u);
}

} // namespace
