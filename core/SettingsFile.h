#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// An INI file held in memory: section and key names ignore letter case, sections and
// keys keep their file order, and nothing reaches the disk before UpdateFile.
// A missing or unreadable file reads as empty.
//
// A key that occurs twice in a section reads as its first value; writing it leaves one
// key with the new value. A section that occurs twice is one section holding the keys
// of both, in file order. A section line without "]" is passed over.
class TSettingsFile {
public:
    static constexpr int MaxValueLength = 2047;

    // Reads `readFrom` instead of the file itself where that is given (a file shipped
    // beside a read-only program); UpdateFile always writes `fileName`.
    explicit TSettingsFile(QString fileName, const QString& readFrom = QString());
    ~TSettingsFile();
    TSettingsFile(const TSettingsFile&) = delete;
    TSettingsFile& operator=(const TSettingsFile&) = delete;

    const QString& FileName() const { return Path; }
    // Lines for the log window about reading the file: a last character that was cut off
    // and dropped, values longer than MaxValueLength that read cut.
    QStringList ReadingNotes() const;

    // Texts are cut to MaxValueLength characters (ReadingNotes tells of it); an integer
    // that does not parse (or is absent or empty) gives the default; a boolean is an
    // integer, non-zero is true.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int32_t ReadInteger(const QString& section, const QString& key, int32_t defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int32_t value);
    void WriteBool(const QString& section, const QString& key, bool value);

    QStringList ReadSections() const;
    // Every key line of the section as "Name=Value", in file order.
    QStringList ReadSectionValues(const QString& section) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Replaces the file at once (temporary file and rename); false when that failed,
    // and the old file is then left whole and `errorText` says why.
    bool UpdateFile(QString* errorText = nullptr) const;

private:
    class TIni;
    QString Path;
    QString ReadPath;   // the file read, named in the notes
    std::unique_ptr<TIni> Ini;
    bool LastCharacterCut = false;
    int OverlongValues = 0;
};

struct TSettingsPaths {
    QString Read;    // where the settings are read at start
    QString Write;   // where they are written
};

// "<program>.ini" beside the program. When the program's folder is not writable (an
// installed program), the same name in configFolder is written; it is read from there
// once it exists, before that from beside the program where a readable file lies.
TSettingsPaths SettingsPathsFor(const QString& programPath, const QString& configFolder);
