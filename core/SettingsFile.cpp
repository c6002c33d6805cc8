#include "core/SettingsFile.h"

#include "core/FileSave.h"
#include "core/TextDecoding.h"
#include "core/ValueFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Section and key names are ASCII; no conversion is wanted, the store is UTF-8. The
// template bodies are compiled here (Debian's header keeps them behind SI_IMPLEMENTATION).
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {
using TSimpleIni = CSimpleIniA;   // the variant that ignores letter case

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// A line break inside a key or value would start a new line of the file.
std::string OneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return Utf8(text);
}

QString ValueText(const char* value)
{
    return QString::fromUtf8(value).left(TSettingsFile::MaxValueLength);
}

int CountOverlongValues(const TSimpleIni& ini)
{
    TSimpleIni::TNamesDepend sections;
    ini.GetAllSections(sections);
    int count = 0;
    for (const TSimpleIni::Entry& section : sections)
        if (const TSimpleIni::TKeyVal* keys = ini.GetSection(section.pItem))
            for (const auto& [key, value] : *keys)   // a character takes one UTF-8 byte at least
                count += std::strlen(value) > size_t(TSettingsFile::MaxValueLength)
                         && QString::fromUtf8(value).size() > TSettingsFile::MaxValueLength;
    return count;
}

// Two kinds of damage that SimpleIni would carry further: it stops reading at a NUL
// byte, and it names a section after a section line without "]" together with the next
// key line, a name that grows at every save. Such a line is blanked out, so the keys
// below it stay with the section before.
void MakeParseable(QByteArray& text)
{
    text.replace('\0', '\n');
    char* data = text.data();
    const qsizetype size = text.size();
    const auto isLineEnd = [data](qsizetype pos) { return data[pos] == '\n' || data[pos] == '\r'; };
    for (qsizetype pos = 0; pos < size; ++pos) {
        qsizetype end = pos;
        while (end < size && !isLineEnd(end))
            ++end;
        qsizetype first = pos;
        while (first < end && (data[first] == ' ' || data[first] == '\t'))
            ++first;
        if (first < end && data[first] == '[' && !std::memchr(data + first, ']', size_t(end - first)))
            std::fill(data + first, data + end, ' ');
        pos = end;
    }
}
}

class TSettingsFile::TIni : public TSimpleIni {
public:
    // Several values per key are kept so that the first of them is the one read.
    TIni() : TSimpleIni(true, true, false) { SetSpaces(false); }
};

TSettingsFile::TSettingsFile(QString fileName, const QString& readFrom)
    : Path(std::move(fileName))
    , ReadPath(readFrom.isEmpty() ? Path : readFrom)
    , Ini(std::make_unique<TIni>())
{
    QFile file(ReadPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray text = DecodeEightBitText(file.readAll(), &LastCharacterCut).toUtf8();
    MakeParseable(text);
    if (Ini->LoadData(text.constData(), size_t(text.size())) < 0)
        Ini->Reset();
    OverlongValues = CountOverlongValues(*Ini);
}

QStringList TSettingsFile::ReadingNotes() const
{
    QStringList notes;
    if (LastCharacterCut)
        notes << QStringLiteral("Die Datei \"%1\" endet mitten in einem Zeichen; das unvollständige Zeichen wurde weggelassen.").arg(ReadPath);
    if (OverlongValues > 0)
        notes << QStringLiteral("Die Datei \"%1\" enthält %2 Werte mit mehr als %3 Zeichen; von ihnen werden nur die ersten %3 Zeichen gelesen.")
                     .arg(ReadPath).arg(OverlongValues).arg(MaxValueLength);
    return notes;
}

TSettingsFile::~TSettingsFile() = default;

QString TSettingsFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const char* value = Ini->GetValue(Utf8(section).c_str(), Utf8(key).c_str(), nullptr);
    return value ? ValueText(value) : defaultValue;
}

int32_t TSettingsFile::ReadInteger(const QString& section, const QString& key, int32_t defaultValue) const
{
    int32_t value;
    const QString text = ReadString(section, key, QString());
    return !text.isEmpty() && ParseIntValue(text, value) ? value : defaultValue;
}

bool TSettingsFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TSettingsFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    Ini->SetValue(OneLine(section).c_str(), OneLine(key).c_str(), OneLine(value).c_str(), nullptr, true);
}

void TSettingsFile::WriteInteger(const QString& section, const QString& key, int32_t value)
{
    WriteString(section, key, QString::number(value));
}

void TSettingsFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteInteger(section, key, value ? 1 : 0);
}

QStringList TSettingsFile::ReadSections() const
{
    TSimpleIni::TNamesDepend sections;
    Ini->GetAllSections(sections);
    sections.sort(TSimpleIni::Entry::LoadOrder());
    QStringList names;
    for (const TSimpleIni::Entry& section : sections)
        names << QString::fromUtf8(section.pItem);
    return names;
}

QStringList TSettingsFile::ReadSectionValues(const QString& section) const
{
    QStringList lines;
    const TSimpleIni::TKeyVal* keys = Ini->GetSection(Utf8(section).c_str());
    if (!keys)
        return lines;
    std::vector<std::pair<int, QString>> ordered;
    for (const auto& [key, value] : *keys)
        ordered.emplace_back(key.nOrder, QString::fromUtf8(key.pItem) + QLatin1Char('=') + ValueText(value));
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& line : ordered)
        lines << std::move(line.second);
    return lines;
}

void TSettingsFile::EraseSection(const QString& section)
{
    Ini->Delete(Utf8(section).c_str(), nullptr);
}

void TSettingsFile::DeleteKey(const QString& section, const QString& key)
{
    Ini->Delete(Utf8(section).c_str(), Utf8(key).c_str());
}

bool TSettingsFile::UpdateFile(QString* errorText) const
{
    std::string text;
    if (Ini->Save(text) < 0) {
        if (errorText)
            *errorText = QStringLiteral("Schreibfehler.");
        return false;
    }
    // The user's configuration folder may not exist yet.
    return SaveFileWhole(Path, QByteArray::fromStdString(text), errorText, TMissingFolder::Make);
}

TSettingsPaths SettingsPathsFor(const QString& programPath, const QString& configFolder)
{
    const QFileInfo program(programPath);
    const QString fileName = program.completeBaseName() + QStringLiteral(".ini");
    const QString beside = QDir(program.absolutePath()).filePath(fileName);
    if (QFileInfo(program.absolutePath()).isWritable())
        return {beside, beside};
    const QString own = QDir(configFolder).filePath(fileName);
    const bool shipped = !QFileInfo::exists(own) && QFileInfo(beside).isReadable();
    return {shipped ? beside : own, own};
}
