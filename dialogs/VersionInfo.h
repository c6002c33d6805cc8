#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

// The version information of a program: a list of translations (language and code
// page) and string tables named after them, such as "040704E4" for German, 1252.
struct TVersionInfo {
    struct TTranslation {
        uint16_t Language;
        uint16_t CodePage;
    };
    struct TStringTable {
        QString Name;
        QList<QPair<QString, QString>> Strings;
    };
    QList<TTranslation> Translation;
    QList<TStringTable> StringFileInfo;
};

// Telvarin's own, written by the build from the project version.
const TVersionInfo& ProgramVersionInfo();

// "FileVersion" of the table that the first translation names; empty when the program
// has no version information (null) or the translation, table or string is missing.
QString FileVersionText(const TVersionInfo* info);
