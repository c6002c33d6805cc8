#include "lists/SendListFile.h"

#include "core/TextDecoding.h"
#include "core/ValueFormat.h"

namespace {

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
    if (ParseIntValue(text.toString(), signedValue)) {
        value = static_cast<uint32_t>(signedValue);
        return true;
    }
    return ReadUnsignedDecimal(text, value);
}

void Store(TSendRow& row, int field, uint32_t value)
{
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

QByteArray WriteSendList(const std::vector<TSendRow>& rows)
{
    QByteArray file = "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval;Flag\r\n";
    for (const TSendRow& row : rows) {
        const unsigned flags = row.Flags & ~SendFlags::Auto;
        file += QString::asprintf("%u;%u;%u;%u;%u;%u;%u;%u;%u;%u;0;;%u;%u\r\n", row.Id, unsigned(row.Dlc),
                                  unsigned(row.Data[0]), unsigned(row.Data[1]), unsigned(row.Data[2]),
                                  unsigned(row.Data[3]), unsigned(row.Data[4]), unsigned(row.Data[5]),
                                  unsigned(row.Data[6]), unsigned(row.Data[7]), row.Interval, flags)
                    .toLatin1();
    }
    return file;
}

TSendListContent ReadSendList(const QByteArray& file)
{
    TSendListContent content;
    const QString text = DecodeEightBitText(file);
    QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    if (lines.last().isEmpty())   // the line end of the last line starts no new one
        lines.removeLast();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringView line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        TSendRow row;
        QString bad;
        if (!ReadRow(line, row, bad)) {
            content.BadValue = bad;
            break;
        }
        content.Rows.push_back(row);
    }
    return content;
}
