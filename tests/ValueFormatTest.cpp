/*
 * Tests how numbers are turned into display text and how typed text is turned back into numbers.
 * FormatId and FormatDataByte are checked for their digits in each radix. The parsers differ in
 * how strict they are: ParseNumber, ReadTypedNumber and ParseByte stop at the first character that
 * does not fit and keep what they have, while ParseIntValue takes the whole text or refuses it.
 * The last test covers lists of Name=Value lines, where a default stands in for what cannot be
 * used.
 */
#include "core/ValueFormat.h"

#include <gtest/gtest.h>

namespace {

// Starts from the default settings and changes only the radix and, if asked, the identifier mode.
TDisplaySettings Display(TIdRadix radix, bool extended)
{
    TDisplaySettings display;
    display.IdRadix = radix;
    if (extended)
        display.SetExtendedIds();
    return display;
}

} // namespace

// An identifier is never cut: an extended one (by its flag, or beyond the standard range)
// shows all eight digits in either mode, so $18FEF100 never reads as $100.
TEST(ValueFormat, FormatIdKeepsEveryDigit)
{
    // extendedMode is a setting of the display, extendedFrame a property of the single frame.
    // Either one, or a value above 0x7FF, widens the hexadecimal text from three digits to eight:
    // 0x7FF gives $7FF, 0x800 gives $00000800. Decimal text is not padded in any row.
    struct Case { uint32_t id; TIdRadix radix; bool extendedMode; bool extendedFrame; const char* text; };
    const Case cases[] = {
        {1291, TIdRadix::Decimal, false, false, "1291"},
        {0x50B, TIdRadix::Hexadecimal, false, false, "$50B"},
        {0x7, TIdRadix::Hexadecimal, false, false, "$007"},
        {0, TIdRadix::Hexadecimal, false, false, "$000"},
        {0x7FF, TIdRadix::Hexadecimal, false, false, "$7FF"},
        {0x800, TIdRadix::Hexadecimal, false, false, "$00000800"},
        {0x12345, TIdRadix::Hexadecimal, false, false, "$00012345"},
        {0x18FEF100, TIdRadix::Hexadecimal, false, false, "$18FEF100"},
        {0xFFFFFFFF, TIdRadix::Hexadecimal, false, false, "$FFFFFFFF"},
        {0x100, TIdRadix::Hexadecimal, false, true, "$00000100"},
        {0x18FEF100, TIdRadix::Hexadecimal, false, true, "$18FEF100"},
        {0x50B, TIdRadix::Hexadecimal, true, false, "$0000050B"},
        {0x100, TIdRadix::Hexadecimal, true, true, "$00000100"},
        {0, TIdRadix::Hexadecimal, true, false, "$00000000"},
        {0xFFFFFFFF, TIdRadix::Hexadecimal, true, false, "$FFFFFFFF"},
        {0x1FFFFFFF, TIdRadix::Decimal, true, false, "536870911"},
        {0x18FEF100, TIdRadix::Decimal, false, true, "419361024"},
        {9999, TIdRadix::Decimal, false, false, "9999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatId(c.id, Display(c.radix, c.extendedMode), c.extendedFrame), QString::fromLatin1(c.text)) << c.text;
    // The limits are the largest numbers of 11 and 29 bits.
    EXPECT_EQ(IdLimitText(false), "Im Modus \"Standard ID\" ist ein Identifier höchstens 2047 ($7FF).");
    EXPECT_EQ(IdLimitText(true), "Im Modus \"Erweiterte ID\" ist ein Identifier höchstens 536870911 ($1FFFFFFF).");
}

// Hexadecimal bytes have two digits and binary ones eight, so columns line up, while decimal ones
// are not padded. Binary text has no leading b, although ParseNumber needs one to read it as
// binary.
TEST(ValueFormat, FormatDataByte)
{
    EXPECT_EQ(FormatDataByte(7, TDataRadix::Decimal), "7");
    EXPECT_EQ(FormatDataByte(255, TDataRadix::Decimal), "255");
    EXPECT_EQ(FormatDataByte(7, TDataRadix::Hexadecimal), "$07");
    EXPECT_EQ(FormatDataByte(255, TDataRadix::Hexadecimal), "$FF");
    EXPECT_EQ(FormatDataByte(0xA5, TDataRadix::Binary), "10100101");
    EXPECT_EQ(FormatDataByte(0, TDataRadix::Binary), "00000000");
}

TEST(ValueFormat, ParseNumber)
{
    // A start value that no row yields by parsing, so a variable left alone can be told from one
    // set to 0. Text without a usable first character leaves it alone, but a lone $ already counts
    // as a number and gives 0.
    constexpr uint32_t Unchanged = 0xCAFE;
    // The limit is tested after each digit, and the digit that passes it is kept. $FFFF with limit
    // 2047 runs through 15, 255 and 4095 and stops there. So a result above the limit tells the
    // caller that the input was too large.
    struct Case { const char* text; uint32_t limit; uint32_t value; };
    const Case cases[] = {
        {"$7ff", 2047, 2047},
        {" \t$1A  ", 2047, 26},
        {"$FFFF", 2047, 4095},       // reading stops once the value passed the limit
        {"b101", 2047, 5},
        {"B101", 2047, 5},
        {"bad", 2047, 0},            // binary, ends at the a
        {"12x", 2047, 12},
        {"0x1F", 2047, 0},           // decimal, ends at the x
        {"h12", 2047, Unchanged},
        {"x1", 2047, Unchanged},
        {"", 2047, Unchanged},
        {"   ", 2047, Unchanged},
        {"-5", 2047, Unchanged},
        {"$", 2047, 0},
        {"$1fffffff", 0x1FFFFFFF, 0x1FFFFFFF},
        {"$1fffffff", 2047, 0x1FFF}, // standard identifiers stop after the fourth digit
        {"99999999999", 0xFFFFFFFF, 1215752191u},   // wraps in 32 bits
    };
    for (const Case& c : cases) {
        uint32_t value = Unchanged;
        ParseNumber(QString::fromLatin1(c.text), value, c.limit);
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

// Read as ParseNumber reads, without its 32-bit wrap: a text that passes the limit is told
// by its value, never by what is left of it in 32 bits.
TEST(ValueFormat, ReadTypedNumberTellsTheValueAsTyped)
{
    // The 64-bit result keeps what would be lost in 32 bits. $100000000 is still within the limit
    // after eight digits, at 0x10000000, and the ninth takes it past, to 0x100000000. No number at
    // all is told by an empty optional instead of an unchanged variable.
    struct Case { const char* text; uint32_t limit; std::optional<uint64_t> value; };
    const Case cases[] = {
        {"$7ff", 2047, 2047},
        {"2048", 2047, 2048},
        {"9999", 2047, 9999},
        {"$1fffffff", 2047, 0x1FFF},
        {"$100000000", 0x1FFFFFFF, 0x100000000},    // 0 in 32 bits
        {"99999999999", 0xFFFFFFFF, 9999999999},    // reading stops once past the limit
        {"12x", 2047, 12},
        {"h12", 2047, std::nullopt},
        {"", 2047, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadTypedNumber(QString::fromLatin1(c.text), c.limit), c.value) << '"' << c.text << '"';
    }
}

TEST(ValueFormat, ParseByteKeepsTheLowEightBits)
{
    uint8_t value = 3;
    // 0x1FF is 511, and its low eight bits are 0xFF. In the same way 300 is 256 + 44 and leaves
    // 44.
    ParseByte(QStringLiteral("$1FF"), value, 255);
    EXPECT_EQ(value, 0xFF);
    ParseByte(QStringLiteral("300"), value, 255);
    EXPECT_EQ(value, 44);
    // Text without a number changes nothing, so the 44 of the call before is still there.
    ParseByte(QStringLiteral("zz"), value, 255);
    EXPECT_EQ(value, 44);
}

TEST(ValueFormat, ParseIntValue)
{
    // Hexadecimal input may fill all 32 bits and is taken as a bit pattern, so $FFFFFFFF is -1.
    // Decimal input must fit the signed range, so 2147483648 is refused. Blanks are accepted in
    // front but not behind.
    struct Case { const char* text; bool valid; int32_t value; };
    const Case cases[] = {
        {"42", true, 42},
        {"  -42", true, -42},
        {"+7", true, 7},
        {"$1A", true, 26},
        {"0x1A", true, 26},
        {"0X1a", true, 26},
        {"x1A", true, 26},
        {"X1A", true, 26},
        {"0x5", true, 5},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"99999999999", false, 0},
        {"$100000000", false, 0},
        {"abc", false, 0},
        {"12 ", false, 0},
        {"12a", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(ParseIntValue(QString::fromLatin1(c.text), value), c.valid) << '"' << c.text << '"';
        // After a refusal the test leaves the content of value open, so callers should go by the
        // result.
        if (c.valid) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(ValueFormat, ReadValuesFromNameValueLists)
{
    // The list holds the special cases: a name given twice, where the first entry wins, a name in
    // other case, an empty value, a value that is no number, and a value that itself contains an
    // equals sign.
    const QStringList list = {"Name=Motor", "nachrichtenid=$1A", "Leer=", "Zahl=abc", "Name=Zweiter", "Term=a=b"};
    EXPECT_EQ(ReadStringValue(list, "NAME", "x"), "Motor");
    EXPECT_EQ(ReadStringValue(list, "Term", "x"), "a=b");
    // An empty value counts as missing and gives the default.
    EXPECT_EQ(ReadStringValue(list, "Leer", "x"), "x");
    EXPECT_EQ(ReadStringValue(list, "Fehlt", "x"), "x");
    // Names are compared whole, so Nam does not find Name.
    EXPECT_EQ(ReadStringValue(list, "Nam", "x"), "x");
    EXPECT_EQ(ReadIntValue(list, "NachrichtenID", 0), 26);
    EXPECT_EQ(ReadIntValue(list, "Zahl", 5), 5);
    EXPECT_EQ(ReadIntValue(list, "Leer", 5), 5);
    EXPECT_EQ(ReadIntValue(list, "Fehlt", 5), 5);
}
