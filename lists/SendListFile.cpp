/*
 * Turns send rows into lines of numbers separated by semicolons and back, both for whole files and
 * for single rows. Reading goes by field position: a field is converted first and stored after, so
 * a bad one ends its row, and in a file the whole load, while the rows before it are kept.
 * Positions that have no place in a row are still checked as numbers.
 */
#include "lists/SendListFile.h"

#include "core/TextDecoding.h"
#include "core/ValueFormat.h"

namespace {

// One more than the fourteen fields that are written; text after the fifteenth is ignored
// unchecked.
constexpr int MaxFields = 15;

// Field positions, counted from 1.
enum Field { FieldId = 1, FieldDlc = 2, FieldD0 = 3, FieldD7 = 10, FieldInterval = 13, FieldFlags = 14 };

// Plain decimal beyond the signed range, so that every value written reads back.
bool ReadUnsignedDecimal(QStringView text, uint32_t& value)
{
    uint64_t wide = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        // Testing the limit after each digit keeps the 64-bit sum from wrapping, however long the
        // text is.
        wide = wide * 10 + (c.unicode() - '0');
        if (wide > 0xFFFFFFFFull)
            return false;
    }
    value = static_cast<uint32_t>(wide);
    return true;
}

bool ReadField(QStringView text, uint32_t& value)
{
    if (text.isEmpty()) {
        value = 0;
        return true;
    }
    int32_t signedValue;
    // A negative number is stored as its two's complement, so -1 as an identifier becomes
    // 4294967295.
    if (ParseIntValue(text.toString(), signedValue)) {
        value = static_cast<uint32_t>(signedValue);
        return true;
    }
    return ReadUnsignedDecimal(text, value);
}

void Store(TSendRow& row, int field, uint32_t value)
{
    // Byte fields keep their low eight bits: 264 as a DLC becomes 8. Interval also fills
    // Countdown, so a row just read waits one interval before its first cyclic frame.
    const auto low8 = static_cast<uint8_t>(value & 0xFF);
    if (field == FieldId)
        row.Id = value;
    else if (field == FieldDlc)
        row.Dlc = low8;
    else if (field >= FieldD0 && field <= FieldD7)
        row.Data[field - FieldD0] = low8;
    else if (field == FieldInterval)
        row.Interval = row.Countdown = value;
    else if (field == FieldFlags)
        row.Flags = low8;
}

// False with `bad` set when a field is not an integer.
bool ReadRow(QStringView line, TSendRow& row, QString& bad)
{
    qsizetype start = 0;
    // With `<=` an empty field after a last semicolon is read too, and an empty line gives a row
    // of zeros. Fields a short line lacks keep their defaults.
    for (int field = 1; field <= MaxFields && start <= line.size(); ++field) {
        qsizetype end = line.indexOf(QLatin1Char(';'), start);
        if (end < 0)
            end = line.size();
        const QStringView text = line.mid(start, end - start);
        uint32_t value;
        if (!ReadField(text, value)) {
            bad = text.toString();
            return false;
        }
        Store(row, field, value);
        start = end + 1;
    }
    return true;
}

} // namespace

QString SendRowLine(const TSendRow& row, bool withAuto)
{
    const unsigned flags = withAuto ? row.Flags : row.Flags & ~SendFlags::Auto;
    // The constant 0 and the empty field hold positions 11 and 12; without them Interval and flags
    // would be read back from the wrong places.
    return QString::asprintf("%u;%u;%u;%u;%u;%u;%u;%u;%u;%u;0;;%u;%u", row.Id, unsigned(row.Dlc), unsigned(row.Data[0]),
                             unsigned(row.Data[1]), unsigned(row.Data[2]), unsigned(row.Data[3]), unsigned(row.Data[4]),
                             unsigned(row.Data[5]), unsigned(row.Data[6]), unsigned(row.Data[7]), row.Interval, flags);
}

std::optional<TSendRow> ReadSendRow(QStringView line)
{
    TSendRow row;
    QString bad;
    if (!ReadRow(line, row, bad))
        return std::nullopt;
    return row;
}

QByteArray WriteSendList(const std::vector<TSendRow>& rows)
{
    QByteArray file = "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval;Flag\r\n";
    for (const TSendRow& row : rows)
        file += SendRowLine(row, false).toLatin1() + "\r\n";
    return file;
}

TSendListContent ReadSendList(const QByteArray& file)
{
    TSendListContent content;
    const QString decoded = DecodeEightBitText(file);
    const QStringView text(decoded);
    // Lines are walked in place and the rows allocated once: a file of empty lines
    // needs little more than its rows.
    qsizetype start = text.indexOf(QLatin1Char('\n')) + 1;   // after the header line
    if (start == 0)
        return content;
    // The header's line feed makes up for a last line without one, so the count is never too
    // small.
    content.Rows.reserve(size_t(text.count(QLatin1Char('\n'))));
    QString bad;
    while (start < text.size()) {   // the line end of the last line starts no new one
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QStringView line = text.mid(start, end - start);
        // Left in place, the carriage return would make the last field unreadable as a number.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        TSendRow row;
        if (!ReadRow(line, row, bad)) {
            // The row with the bad field is dropped whole, and the room reserved for the rest is
            // given back.
            content.BadValue = bad;
            content.Rows.shrink_to_fit();
            break;
        }
        content.Rows.push_back(row);
        start = end + 1;
    }
    return content;
}

QString BadValueMessage(const QString& bad)
{
    constexpr qsizetype Shown = 40;
    const QString value = bad.size() > Shown ? bad.left(Shown) + QStringLiteral("…") : bad;
    return QStringLiteral("'%1' is not a valid integer value").arg(value);
}
