#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A CAN database read from a DBC file: the messages of a bus and the signals
// packed into their data bytes.

enum class DbcByteOrder { Intel, Motorola };
enum class DbcValueType { Integer, Float, Double };

struct DbcValueText {
    qint64 value = 0;
    QString text;
};

struct DbcSignal {
    QString name;
    int startBit = 0;   // Motorola: the most significant bit, in the byte-wise numbering
    int length = 1;
    DbcByteOrder byteOrder = DbcByteOrder::Intel;
    bool isSigned = false;
    DbcValueType valueType = DbcValueType::Integer;
    double factor = 1.0;
    double offset = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    QString unit;
    QStringList receivers;
    bool isMultiplexer = false;
    int multiplexValue = -1;   // present only while the multiplexer has this value; -1: always
    double startValue = 0.0;   // raw
    QString comment;
    QList<DbcValueText> valueTexts;
};

struct DbcMessage {
    quint32 id = 0;   // without the marker bit of extended identifiers
    bool extended = false;
    QString name;
    int dlc = 0;
    QString sender;
    QString comment;
    int cycleTimeMs = 0;   // 0: not cyclic, or not given
    QList<DbcSignal> signalList;
    int multiplexerIndex = -1;   // into signalList

    DbcSignal* findSignal(const QString& signalName);
};

struct DbcDatabase {
    QList<DbcMessage> messages;
    QString comment;

    const DbcMessage* findMessage(quint32 id, bool extended) const;
};

// `fileName` only names the file in the error text. On failure returns false,
// leaves `database` as it was and sets `error` to a German text naming file and line.
bool ParseDbcText(const QString& text, const QString& fileName, DbcDatabase& database, QString& error);
// Decodes the bytes as UTF-8, else Windows-1252, like every text file of the program.
bool ReadDbcFile(const QString& path, DbcDatabase& database, QString& error);
