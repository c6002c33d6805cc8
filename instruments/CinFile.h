#pragma once

#include "instruments/InstrumentCore.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class TSettingsFile;

// The instrument files (".cin"): what each configuration dialog saves and loads.
// Writing sets each key in place, so other keys and sections of an existing file stay.
// Integers are written signed; reading takes decimal, "$" or 0x hexadecimal, and gives
// the default below for anything else. Name defaults to the file's full path.

struct TCinCommon {
    QString Name;
    uint32_t CanId = 0;
    QString Term = QStringLiteral("d0");
    // "SignalNachricht" and "Signal" of "Allgemein", written only while a signal is chosen.
    TSignalChoice Signal;
};

struct TAnalogCin : TCinCommon {
    QString Einheit = QStringLiteral("Einheit");
    int32_t BaseColor = 0;
    int32_t WidgetSize = 0;   // -1: nothing chosen
    int32_t MinSkala = 0;
    int32_t MaxSkala = 1000;
    int32_t SkalenTeilung = 10;
    int32_t SkalenUnterTeilung = 5;
    int32_t IndMin = 1;
    int32_t IndMax = 1;
    bool EnableMinRange = false;
    bool EnableMidRange = false;
    bool EnableMaxRange = false;
    int32_t MinRangeColor = 0;
    int32_t MidRangeColor = 0;
    int32_t MaxRangeColor = 0;
};

struct TWerteCin : TCinCommon {
    QString Einheit = QStringLiteral("Einheit");
    int32_t BaseColor = 0;
    int32_t WidgetSize = 0;
    int32_t PrecDigits = 0;
};

struct TBitCin : TCinCommon {
    QStringList BitNames{QString()};   // one row per bit
};

// `typ` is the class name of the window the dialog serves.
void WriteCin(TSettingsFile& file, const QString& typ, const TAnalogCin& cin);
void WriteCin(TSettingsFile& file, const QString& typ, const TWerteCin& cin);
void WriteCin(TSettingsFile& file, const QString& typ, const TBitCin& cin);
void ReadCin(const TSettingsFile& file, TAnalogCin& cin);
void ReadCin(const TSettingsFile& file, TWerteCin& cin);
// Bit names: one empty row, then every key "Bit<n>" of "BitIndikator" in file order, rows
// added up to n; a key without a number is passed over.
void ReadCin(const TSettingsFile& file, TBitCin& cin);

// "Typ" of "Allgemein": the class of window the file opens.
QString CinTyp(const TSettingsFile& file);
// Every key line of every section, in file order, as the main window hands it to a new
// window; keys whose state key has another name (CanID, BaseColor, ...) are renamed to it.
QStringList CinLines(const TSettingsFile& file);
QStringList CinLinesAsState(QStringList lines);
