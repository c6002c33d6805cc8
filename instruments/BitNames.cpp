/*
 * Converts between the list of bit names and state lines, the position in the list being the bit
 * number.
 */
#include "instruments/BitNames.h"

QStringList BitNamesFromState(const QStringList& state)
{
    QStringList names;
    for (const QString& line : state) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QStringView key = QStringView(line).left(equals < 0 ? line.size() : equals);
        if (!key.startsWith(QLatin1String("Bit"), Qt::CaseInsensitive))
            continue;
        // Four digits at most bound the padding below to 10000 entries: "Bit12345=x" names bit
        // 1234.
        const QStringView digits = key.mid(3, 4);
        bool decimal = !digits.isEmpty();
        for (QChar c : digits)
            decimal = decimal && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!decimal)
            continue;
        const int bit = digits.toInt();
        while (names.size() <= bit)
            names << QString();
        // A later line for the same bit replaces the earlier name.
        names[bit] = equals < 0 ? QString() : line.mid(equals + 1);
    }
    if (names.isEmpty())
        names << QStringLiteral("Bit 0");
    return names;
}

void SaveBitNames(const QStringList& names, QStringList& state)
{
    for (qsizetype bit = 0; bit < names.size(); ++bit)
        state << QStringLiteral("Bit%1=%2").arg(bit).arg(names[bit]);
}
