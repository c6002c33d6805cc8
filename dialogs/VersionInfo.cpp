/*
 * Finds the file version in a version record by turning the first translation into a table name
 * and searching the string tables for it, ignoring case.
 */
#include "dialogs/VersionInfo.h"

namespace {
// Four hexadecimal digits for each number, filled with zeros: language 0x407 and code page 1252,
// which is 0x4E4, give "040704E4".
QString TableName(const TVersionInfo::TTranslation& translation)
{
    return QStringLiteral("%1%2")
        .arg(translation.Language, 4, 16, QLatin1Char('0'))
        .arg(translation.CodePage, 4, 16, QLatin1Char('0'))
        .toUpper();
}
}

QString FileVersionText(const TVersionInfo* info)
{
    if (!info || info->Translation.isEmpty())
        return QString();
    const QString tableName = TableName(info->Translation.first());
    for (const TVersionInfo::TStringTable& table : info->StringFileInfo) {
        if (table.Name.compare(tableName, Qt::CaseInsensitive) != 0)
            continue;
        for (const auto& [name, value] : table.Strings)
            if (name.compare(QLatin1String("FileVersion"), Qt::CaseInsensitive) == 0)
                return value;
    }
    return QString();
}
