#include "app/SettingsStore.h"

#include "core/SettingsFile.h"
#include "core/ValueFormat.h"

#include <algorithm>

namespace {
const QString Allgemein = QStringLiteral("Allgemein");
const QString Can = QStringLiteral("CAN");
const QString AppliFenster = QStringLiteral("AppliFenster");
const QString MdiFormular = QStringLiteral("MDIFormular");

QRect ReadBounds(const TSettingsFile& file, const QString& section)
{
    return QRect(file.ReadInteger(section, QStringLiteral("XPos"), 0), file.ReadInteger(section, QStringLiteral("YPos"), 0),
                 file.ReadInteger(section, QStringLiteral("Breite"), 0), file.ReadInteger(section, QStringLiteral("Hoehe"), 0));
}

void WriteBounds(TSettingsFile& file, const QString& section, const QRect& bounds)
{
    file.WriteInteger(section, QStringLiteral("XPos"), bounds.x());
    file.WriteInteger(section, QStringLiteral("YPos"), bounds.y());
    file.WriteInteger(section, QStringLiteral("Breite"), bounds.width());
    file.WriteInteger(section, QStringLiteral("Hoehe"), bounds.height());
}

bool IsChildWindowSection(const QString& section)
{
    return section.startsWith(MdiFormular, Qt::CaseInsensitive);
}
}

void ReadProgramSettings(const TSettingsFile& file, TSettings& settings)
{
    settings.Lizenz = file.ReadBool(Allgemein, QStringLiteral("Lizenz"), true);
    settings.DongleSerienNr = file.ReadString(Allgemein, QStringLiteral("DongleSerienNr"), QString());
    settings.BaudIdx = file.ReadInteger(Can, QStringLiteral("BaudIdx"), 3);
    settings.ListenOnly = file.ReadBool(Can, QStringLiteral("ListenOnly"), true);
    settings.RxRefresh = file.ReadInteger(Allgemein, QStringLiteral("RxRefresh"), 0);
    settings.RxASCIIAnzeige = file.ReadBool(Allgemein, QStringLiteral("RxASCIIAnzeige"), false);
}

void WriteProgramSettings(TSettingsFile& file, const TSettings& settings)
{
    file.WriteBool(Allgemein, QStringLiteral("Lizenz"), settings.Lizenz);
    file.WriteString(Allgemein, QStringLiteral("DongleSerienNr"), settings.DongleSerienNr);
    file.WriteInteger(Can, QStringLiteral("BaudIdx"), settings.BaudIdx);
    file.WriteBool(Can, QStringLiteral("ListenOnly"), settings.ListenOnly);
    file.WriteInteger(Allgemein, QStringLiteral("RxRefresh"), settings.RxRefresh);
    file.WriteBool(Allgemein, QStringLiteral("RxASCIIAnzeige"), settings.RxASCIIAnzeige);
}

QRect ReadMainWindowBounds(const TSettingsFile& file, const QSize& minimumSize)
{
    QRect bounds = ReadBounds(file, AppliFenster);
    bounds.setWidth(std::max(bounds.width(), minimumSize.width()));
    bounds.setHeight(std::max(bounds.height(), minimumSize.height()));
    return bounds;
}

void WriteMainWindowBounds(TSettingsFile& file, const QRect& bounds)
{
    WriteBounds(file, AppliFenster, bounds);
}

QList<TChildWindowRecord> ReadChildWindowRecords(const TSettingsFile& file)
{
    QList<TChildWindowRecord> records;
    const QStringList sections = file.ReadSections();
    for (auto section = sections.crbegin(); section != sections.crend(); ++section) {
        if (!IsChildWindowSection(*section))
            continue;
        records.append({file.ReadString(*section, QStringLiteral("Typ"), QString()), ReadBounds(file, *section),
                        file.ReadSectionValues(*section)});
    }
    return records;
}

void WriteChildWindowRecords(TSettingsFile& file, const QList<TChildWindowRecord>& records)
{
    for (const QString& section : file.ReadSections())
        if (IsChildWindowSection(section))
            file.EraseSection(section);

    for (qsizetype n = 0; n < records.size(); ++n) {
        const TChildWindowRecord& record = records[n];
        const QString section = MdiFormular + QString::number(n);
        file.WriteString(section, QStringLiteral("Typ"), record.Typ);
        WriteBounds(file, section, record.Bounds);
        for (const QString& line : record.State) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals <= 0)
                continue;   // no name to write it under
            const QString name = line.left(equals);
            file.WriteString(section, name, ReadStringValue(record.State, name, QString()));
        }
    }
}
