/*
 * Moves instrument settings between their structs and the sections of an instrument file. The
 * shared fields go through WriteCommon and ReadCommon to "Allgemein", the others to "Instrument"
 * or "BitIndikator". For gauges, tables pairing a key with a member pointer drive both directions,
 * so one row serves reading and writing. A second route goes past the structs: CinLines flattens
 * the file into key lines, and CinLinesAsState gives these the key names of a saved window state.
 */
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
    // An id with the top bit set is written as a negative number: 0x80000001 becomes -2147483647.
    // ReadCommon casts it back to the same bits.
    file.WriteInteger(Allgemein, QStringLiteral("CanID"), static_cast<int32_t>(cin.CanId));
    file.WriteString(Allgemein, QStringLiteral("Term"), cin.Term);
    // One IsSet() decides for the pair, so both keys are written or both are deleted.
    const std::pair<QString, QString> signalKeys[] = {{QStringLiteral("SignalNachricht"), cin.Signal.Message},
                                                      {QStringLiteral("Signal"), cin.Signal.Signal}};
    for (const auto& [key, value] : signalKeys) {
        if (cin.Signal.IsSet())
            file.WriteString(Allgemein, key, value);
        else
            file.DeleteKey(Allgemein, key);   // a file saved over without a signal loses it
    }
}

void ReadCommon(const TSettingsFile& file, TCinCommon& cin)
{
    cin.Name = file.ReadString(Allgemein, QStringLiteral("Name"), file.FileName());
    cin.CanId = static_cast<uint32_t>(file.ReadInteger(Allgemein, QStringLiteral("CanID"), 0));
    cin.Term = file.ReadString(Allgemein, QStringLiteral("Term"), QStringLiteral("d0"));
    // Without these keys both parts become empty strings, which replace any choice cin held
    // before.
    cin.Signal = {file.ReadString(Allgemein, QStringLiteral("SignalNachricht"), QString()),
                  file.ReadString(Allgemein, QStringLiteral("Signal"), QString())};
}

// The "Instrument" keys of a gauge file after "Einheit", in the order they are written.
const std::pair<const char*, int32_t TAnalogCin::*> AnalogScaleKeys[] = {
    {"BaseColor", &TAnalogCin::BaseColor}, {"WidgetSize", &TAnalogCin::WidgetSize},
    {"MinSkala", &TAnalogCin::MinSkala}, {"MaxSkala", &TAnalogCin::MaxSkala},
    {"SkalenTeilung", &TAnalogCin::SkalenTeilung}, {"SkalenUnterTeilung", &TAnalogCin::SkalenUnterTeilung},
    {"IndMin", &TAnalogCin::IndMin}, {"IndMax", &TAnalogCin::IndMax}};
// A table of its own because the members are bool and go through WriteBool and ReadBool.
const std::pair<const char*, bool TAnalogCin::*> AnalogRangeSwitchKeys[] = {
    {"EnableMinRange", &TAnalogCin::EnableMinRange}, {"EnableMidRange", &TAnalogCin::EnableMidRange},
    {"EnableMaxRange", &TAnalogCin::EnableMaxRange}};
// Of the same type as AnalogScaleKeys, but kept apart so that WriteCin writes the colours after
// the switches.
const std::pair<const char*, int32_t TAnalogCin::*> AnalogRangeColourKeys[] = {
    {"MinRangeColor", &TAnalogCin::MinRangeColor}, {"MidRangeColor", &TAnalogCin::MidRangeColor},
    {"MaxRangeColor", &TAnalogCin::MaxRangeColor}};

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
    // The member pointer selects the field of cin, so a further integer setting needs a member and
    // a table row but no new code here or in ReadCin.
    for (const auto& [key, field] : AnalogScaleKeys)
        file.WriteInteger(Instrument, QLatin1String(key), cin.*field);
    for (const auto& [key, field] : AnalogRangeSwitchKeys)
        file.WriteBool(Instrument, QLatin1String(key), cin.*field);
    for (const auto& [key, field] : AnalogRangeColourKeys)
        file.WriteInteger(Instrument, QLatin1String(key), cin.*field);
}

void ReadCin(const TSettingsFile& file, TAnalogCin& cin)
{
    // A fresh struct supplies the fallback values. A key absent from the file therefore resets its
    // field to the default instead of leaving what cin held on entry.
    const TAnalogCin defaults;
    ReadCommon(file, cin);
    cin.Einheit = file.ReadString(Instrument, QStringLiteral("Einheit"), defaults.Einheit);
    for (const auto& [key, field] : AnalogScaleKeys)
        cin.*field = file.ReadInteger(Instrument, QLatin1String(key), defaults.*field);
    for (const auto& [key, field] : AnalogRangeSwitchKeys)
        cin.*field = file.ReadBool(Instrument, QLatin1String(key), defaults.*field);
    for (const auto& [key, field] : AnalogRangeColourKeys)
        cin.*field = file.ReadInteger(Instrument, QLatin1String(key), defaults.*field);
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
    // The fallbacks below repeat the member initialisers of TWerteCin as literals, so a changed
    // default has to be changed in both places.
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
    // Drops the names cin held before, so none of them survives in a row the file leaves out.
    cin.BitNames = QStringList{QString()};
    for (const QString& line : file.ReadSectionValues(BitIndikator)) {
        // The first equals sign separates key and value, so "Bit2=a=b" carries the name "a=b". A
        // line without one gives -1 and a line with an empty key gives 0; both are passed over by
        // the test below.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        int number = 0;
        if (equals > 0 && BitKeyNumber(line.left(equals), number))
            SetBitName(cin.BitNames, number, line.mid(equals + 1));
    }
}

QString CinTyp(const TSettingsFile& file)
{
    // A file without the key gives an empty string.
    return file.ReadString(Allgemein, QStringLiteral("Typ"), QString());
}

QStringList CinLines(const TSettingsFile& file)
{
    QStringList lines;
    // Section names do not go into the result. Equal keys of two sections both stay in the list,
    // in file order.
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
            // A line without an equals sign, or with nothing before it, matches no name and passes
            // unchanged.
            if (equals > 0 && key.compare(cinName, Qt::CaseInsensitive) == 0) {
                // Only the part before the equals sign is exchanged: "MinSkala=0" becomes
                // "MinWert=0". The loop has to end here, because key is a view of the text that
                // has just been changed.
                line.replace(0, equals, stateName);
                break;
            }
        }
    }
    return lines;
}
