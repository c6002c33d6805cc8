/*
 * Formats identifiers and data bytes for display and reads numbers back under two rules. Typed
 * input goes through ReadTyped, which keeps the digits before the first foreign character, while
 * ParseIntValue rejects the whole text for one such character. The name=value readers find their
 * line with LookUpValue and fall back to the default when the value is absent or empty.
 */
#include "core/ValueFormat.h"

#include "core/CanMessage.h"

#include <limits>

QString FormatId(uint32_t id, const TDisplaySettings& display, bool extended)
{
    if (display.IdRadix == TIdRadix::Decimal)
        return QString::number(id);
    // The padding adds zeros but cuts nothing: $100 as an extended identifier shows as $00000100.
    const int digits = extended || id > MaxStandardId ? 8 : display.IdDigits;
    return QLatin1Char('$') + QString::number(id, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString IdLimitText(bool extendedIds)
{
    const uint32_t limit = extendedIds ? MaxExtendedId : MaxStandardId;
    return QStringLiteral("Im Modus \"%1\" ist ein Identifier höchstens %2 ($%3).")
        .arg(extendedIds ? QStringLiteral("Erweiterte ID") : QStringLiteral("Standard ID"))
        .arg(limit)
        .arg(QString::number(limit, 16).toUpper());
}

QString FormatDataByte(uint8_t value, TDataRadix radix)
{
    switch (radix) {
    case TDataRadix::Decimal:
        return QString::number(value);
    case TDataRadix::Binary:
        return QString::number(value, 2).rightJustified(8, QLatin1Char('0'));
    case TDataRadix::Hexadecimal:
        // Hexadecimal shares the return below the switch, which also gives the function a result
        // for a value outside the enum.
        break;
    }
    return QLatin1Char('$') + QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

namespace {

// Covers codes 0 to 32, so tabs and line breaks count but a no-break space does not.
bool IsBlankOrControl(QChar c) { return c.unicode() <= 32; }

QString TrimBlanksAndControls(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlankOrControl(text[first]))
        ++first;
    while (last > first && IsBlankOrControl(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

// Value of `c` as a digit of `base`, or -1.
int DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int digit = -1;
    if (u >= '0' && u <= '9')
        digit = u - '0';
    else if (u >= 'a' && u <= 'f')
        digit = u - 'a' + 10;
    // Knows lower-case letters only, so callers convert first. The base check turns "f" in a
    // decimal number into -1.
    return digit < base ? digit : -1;
}

// The rule of typed numbers in the arithmetic of `Value`: in 32 bits a digit may wrap the
// value, as the rule says; in 64 bits nothing wraps. False when the text is not recognised.
template <typename Value>
bool ReadTyped(const QString& text, Value& value, uint32_t limit)
{
    QString t = TrimBlanksAndControls(text);
    for (QChar& c : t)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    if (t.isEmpty())
        return false;

    int base;
    qsizetype pos = 0;
    const QChar first = t[0];
    if (first == QLatin1Char('$')) {
        base = 16;
        pos = 1;
    } else if (first >= QLatin1Char('0') && first <= QLatin1Char('9')) {
        // The position stays at 0 because this first character is already a digit.
        base = 10;
    } else if (first == QLatin1Char('b')) {
        base = 2;
        pos = 1;
    } else {
        return false;
    }

    // Reset only once the start is recognised, so a false return leaves the caller's value alone.
    // A lone "$" or "b" reads as 0.
    value = 0;
    // The limit is tested before each digit, so the result can pass it by one digit: "99999" with
    // limit 2047 stops at 9999. Callers that need the range kept must compare it themselves.
    for (; pos < t.size() && value <= limit; ++pos) {
        const int digit = DigitValue(t[pos], base);
        if (digit < 0)
            break;
        value = value * static_cast<Value>(base) + static_cast<Value>(digit);
    }
    return true;
}

} // namespace

void ParseNumber(const QString& text, uint32_t& value, uint32_t limit)
{
    // The result can be dropped because unrecognised text leaves `value` as it was.
    ReadTyped(text, value, limit);
}

std::optional<uint64_t> ReadTypedNumber(const QString& text, uint32_t limit)
{
    uint64_t value = 0;
    if (!ReadTyped(text, value, limit))
        return std::nullopt;
    return value;
}

void ParseByte(const QString& text, uint8_t& value, uint32_t limit)
{
    // Starting from the old value keeps it when the text is not recognised.
    uint32_t wide = value;
    ParseNumber(text, wide, limit);
    // Keeps the low byte: "300" with limit 255 reads as 300 and is stored as 44.
    value = static_cast<uint8_t>(wide & 0xFF);
}

bool ParseIntValue(const QString& text, int32_t& value)
{
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == QLatin1Char(' '))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }

    int base = 10;
    const QStringView rest = QStringView(text).mid(pos);
    if (rest.startsWith(QLatin1Char('$')) || rest.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
        base = 16;
        pos += 1;
    } else if (rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        pos += 2;
    }
    // A sign or prefix without digits fails, as does empty text.
    if (pos >= text.size())
        return false;

    uint64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = DigitValue(text[pos].toLower(), base);
        if (digit < 0)
            return false;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }

    if (base == 16) {
        // Hexadecimal sets the bit pattern: "$FFFFFFFF" gives -1, and so does "-$1", by wrapping
        // around.
        const uint32_t bits = static_cast<uint32_t>(negative ? 0u - magnitude : magnitude);
        value = static_cast<int32_t>(bits);
        return true;
    }
    // The range is tested in 64 bits with the sign applied, so "-2147483648" passes and
    // "2147483648" fails.
    const int64_t signedValue = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (signedValue < std::numeric_limits<int32_t>::min() || signedValue > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(signedValue);
    return true;
}

namespace {

// The value part of the first line "name=..." or a null string when there is none.
QString LookUpValue(const QStringList& list, const QString& name)
{
    for (const QString& line : list) {
        // The "=" must follow the name directly, so looking up "Id" passes over "IdMax=5". The
        // size test comes first and keeps the index inside the line.
        if (line.size() > name.size() && line[name.size()] == QLatin1Char('=')
            && QStringView(line).left(name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(name.size() + 1);
    }
    return QString();
}

} // namespace

int32_t ReadIntValue(const QStringList& list, const QString& name, int32_t defaultValue)
{
    int32_t value;
    const QString text = LookUpValue(list, name);
    // `value` has no initial value and is read only after a successful parse has set it.
    return !text.isEmpty() && ParseIntValue(text, value) ? value : defaultValue;
}

QString ReadStringValue(const QStringList& list, const QString& name, const QString& defaultValue)
{
    const QString text = LookUpValue(list, name);
    // "Name=" and a missing line both give the default, so an empty text cannot be told from an
    // absent one.
    return text.isEmpty() ? defaultValue : text;
}
