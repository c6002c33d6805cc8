#pragma once

#include "core/Settings.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class TSettingsFile;

// What the settings file holds: the program's settings, the main window's bounds and
// one "MDIFormular" section per open child window.

void ReadProgramSettings(const TSettingsFile& file, TSettings& settings);
void WriteProgramSettings(TSettingsFile& file, const TSettings& settings);

// Bounds are made no larger than `screen` and brought wholly onto it; width and height
// below the main window's minimum size are then raised to it (and the window's top left
// corner kept on the screen).
QRect ReadMainWindowBounds(const TSettingsFile& file, const QSize& minimumSize, const QRect& screen);
void WriteMainWindowBounds(TSettingsFile& file, const QRect& bounds);

// The loaded DBC files in loading order: section "Datenbanken", keys "Datei1", "Datei2", ...
// Reading takes the keys in the order of their numbers, wherever a gap lies; writing
// without any file erases the section.
QStringList ReadDatabasePaths(const TSettingsFile& file);
void WriteDatabasePaths(TSettingsFile& file, const QStringList& paths);

// One child window as saved: class name, bounds inside the main window's client area,
// and for receiving windows their state lines.
struct TChildWindowRecord {
    QString Typ;
    QRect Bounds;
    QStringList State;   // Name=Value lines
};

// At most this many child windows are restored: a file of thousands of sections would
// keep the program from starting for minutes.
constexpr qsizetype MaxChildWindows = 256;

// The first MaxChildWindows "MDIFormular" sections, from the last of them to the first:
// the order in which the windows are created, so the window saved first ends up in
// front. `skipped` counts the sections beyond. State holds every key line of the section.
// Bounds are made no larger than `screen` and at least partly inside a client area of
// that size.
QList<TChildWindowRecord> ReadChildWindowRecords(const TSettingsFile& file, const QSize& screen, qsizetype* skipped = nullptr);
// Replaces every "MDIFormular" section by "MDIFormular0" onwards, one per record. A
// state name that occurs twice is written with its first value.
void WriteChildWindowRecords(TSettingsFile& file, const QList<TChildWindowRecord>& records);
