#include "instruments/CinFile.h"

#include "core/SettingsFile.h"
#include "instruments/InstrumentState.h"

namespace {

const QString Allgemein = QStringLiteral("Allgemein");
const QString Instrument = QStringLiteral("Instrument");
const QString BitIndikator = QStringLiteral("BitIndikator");

void WriteCommon(TSettingsFile& file, const QString& typ, const TCinCommon& cin)
{
    file.WriteString(Allgemein, QStringLiteral("Typ"), typ);
    file.WriteString(Allgemein, QStringLiteral("Name"), cin.Name);
    file.WriteInteger(Allgemein, QStringLiteral("CanID"), static_cast<int32_t>(cin.CanId));
    file.WriteString(Allgemein, QStringLiteral("Term"), cin.Term);
}

void ReadCommon(const TSettingsFile& file, TCinCommon& cin)
{
    cin.Name = file.ReadString(Allgemein, QStringLiteral("Name"), file.FileName());
    cin.CanId = static_cast<uint32_t>(file.ReadInteger(Allgemein, QStringLiteral("CanID"), 0));
    cin.Term = file.ReadString(Allgemein, QStringLiteral("Term"), QStringLiteral("d0"));
}

// Keys of the instrument files beside the state keys they stand for.
const std::pair<QLatin1StringView, QLatin1StringView> StateNames[] = {
    {QLatin1StringView("CanID"), QLatin1StringView("NachrichtenID")},
    {QLatin1StringView("BaseColor"), QLatin1StringView("WidgetColor")},
    {QLatin1StringView("WidgetSize"), QLatin1StringView("SizeType")},
    {QLatin1StringView("MinSkala"), QLatin1StringView("MinWert")},
    {QLatin1StringView("MaxSkala"), QLatin1StringView("MaxWert")},
    {QLatin1StringView("SkalenUnterTeilung"), QLatin1StringView("SkalenSubTeilung")},
    {QLatin1StringView("IndMin"), QLatin1StringView("IndMinimum")},
    {QLatin1StringView("IndMax"), QLatin1StringView("IndMaximum")},
};

} // namespace

void WriteCin(TSettingsFile& file, const QString& typ, const TAnalogCin& cin)
{
    WriteCommon(file, typ, cin);
    file.WriteString(Instrument, QStringLiteral("Einheit"), cin.Einheit);
    const std::pair<const char*, int32_t> numbers[] = {
        {"BaseColor", cin.BaseColor}, {"WidgetSize", cin.WidgetSize}, {"MinSkala", cin.MinSkala},
        {"MaxSkala", cin.MaxSkala}, {"SkalenTeilung", cin.SkalenTeilung}, {"SkalenUnterTeilung", cin.SkalenUnterTeilung},
        {"IndMin", cin.IndMin}, {"IndMax", cin.IndMax}};
    for (const auto& [key, value] : numbers)
        file.WriteInteger(Instrument, QLatin1String(key), value);
    file.WriteBool(Instrument, QStringLiteral("EnableMinRange"), cin.EnableMinRange);
    file.WriteBool(Instrument, QStringLiteral("EnableMidRange"), cin.EnableMidRange);
    file.WriteBool(Instrument, QStringLiteral("EnableMaxRange"), cin.EnableMaxRange);
    file.WriteInteger(Instrument, QStringLiteral("MinRangeColor"), cin.MinRangeColor);
    file.WriteInteger(Instrument, QStringLiteral("MidRangeColor"), cin.MidRangeColor);
    file.WriteInteger(Instrument, QStringLiteral("MaxRangeColor"), cin.MaxRangeColor);
}

void ReadCin(const TSettingsFile& file, TAnalogCin& cin)
{
    const TAnalogCin defaults;
    ReadCommon(file, cin);
    cin.Einheit = file.ReadString(Instrument, QStringLiteral("Einheit"), defaults.Einheit);
    const auto readInt = [&](const char* key, int32_t TAnalogCin::*field) {
        cin.*field = file.ReadInteger(Instrument, QLatin1String(key), defaults.*field);
    };
    readInt("BaseColor", &TAnalogCin::BaseColor);
    readInt("WidgetSize", &TAnalogCin::WidgetSize);
    readInt("MinSkala", &TAnalogCin::MinSkala);
    readInt("MaxSkala", &TAnalogCin::MaxSkala);
    readInt("SkalenTeilung", &TAnalogCin::SkalenTeilung);
    readInt("SkalenUnterTeilung", &TAnalogCin::SkalenUnterTeilung);
    readInt("IndMin", &TAnalogCin::IndMin);
    readInt("IndMax", &TAnalogCin::IndMax);
    cin.EnableMinRange = file.ReadBool(Instrument, QStringLiteral("EnableMinRange"), false);
    cin.EnableMidRange = file.ReadBool(Instrument, QStringLiteral("EnableMidRange"), false);
    cin.EnableMaxRange = file.ReadBool(Instrument, QStringLiteral("EnableMaxRange"), false);
    readInt("MinRangeColor", &TAnalogCin::MinRangeColor);
    readInt("MidRangeColor", &TAnalogCin::MidRangeColor);
    readInt("MaxRangeColor", &TAnalogCin::MaxRangeColor);
}

void WriteCin(TSettingsFile& file, const QString& typ, const TWerteCin& cin)
{
    WriteCommon(file, typ, cin);
    file.WriteString(Instrument, QStringLiteral("Einheit"), cin.Einheit);
    file.WriteInteger(Instrument, QStringLiteral("BaseColor"), cin.BaseColor);
    file.WriteInteger(Instrument, QStringLiteral("WidgetSize"), cin.WidgetSize);
    file.WriteInteger(Instrument, QStringLiteral("PrecDigits"), cin.PrecDigits);
}

void ReadCin(const TSettingsFile& file, TWerteCin& cin)
{
    ReadCommon(file, cin);
    cin.Einheit = file.ReadString(Instrument, QStringLiteral("Einheit"), QStringLiteral("Einheit"));
    cin.BaseColor = file.ReadInteger(Instrument, QStringLiteral("BaseColor"), 0);
    cin.WidgetSize = file.ReadInteger(Instrument, QStringLiteral("WidgetSize"), 0);
    cin.PrecDigits = file.ReadInteger(Instrument, QStringLiteral("PrecDigits"), 0);
}

void WriteCin(TSettingsFile& file, const QString& typ, const TBitCin& cin)
{
    WriteCommon(file, typ, cin);
    for (qsizetype n = 0; n < cin.BitNames.size(); ++n)
        file.WriteString(BitIndikator, QStringLiteral("Bit%1").arg(n), cin.BitNames[n]);
}

void ReadCin(const TSettingsFile& file, TBitCin& cin)
{
    ReadCommon(file, cin);
    cin.BitNames = QStringList{QString()};
    for (const QString& line : file.ReadSectionValues(BitIndikator)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        int number = 0;
        if (equals > 0 && BitKeyNumber(line.left(equals), number))
            SetBitName(cin.BitNames, number, line.mid(equals + 1));
    }
}

QString CinTyp(const TSettingsFile& file)
{
    return file.ReadString(Allgemein, QStringLiteral("Typ"), QString());
}

QStringList CinLines(const TSettingsFile& file)
{
    QStringList lines;
    for (const QString& section : file.ReadSections())
        lines << file.ReadSectionValues(section);
    return lines;
}

QStringList CinLinesAsState(QStringList lines)
{
    for (QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QStringView key = QStringView(line).left(equals);
        for (const auto& [cinName, stateName] : StateNames) {
            if (equals > 0 && key.compare(cinName, Qt::CaseInsensitive) == 0) {
                line.replace(0, equals, stateName);
                break;
            }
        }
    }
    return lines;
}
