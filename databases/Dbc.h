#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A CAN database read from a DBC file: the messages of a bus and the signals
// packed into their data bytes.

enum class TDbcByteOrder { Intel, Motorola };
enum class TDbcValueType { Integer, Float, Double };

struct TDbcValueText {
    qint64 Value = 0;
    QString Text;
};

// Raw values of a multiplexer switch, both ends included.
struct TDbcMultiplexRange {
    quint64 Min = 0;
    quint64 Max = 0;
};

struct TDbcSignal {
    QString Name;
    int StartBit = 0;   // Motorola: the most significant bit, in the byte-wise numbering
    int Length = 1;
    TDbcByteOrder ByteOrder = TDbcByteOrder::Intel;
    bool IsSigned = false;
    TDbcValueType ValueType = TDbcValueType::Integer;
    double Factor = 1.0;
    double Offset = 0.0;
    double Minimum = 0.0;
    double Maximum = 0.0;
    QString Unit;
    QStringList Receivers;
    bool IsMultiplexer = false;   // a switch: "M", or "m<n>M" inside another switch
    int MultiplexValue = -1;   // present only while the multiplexer has this value; -1: always
    // Extended multiplexing: present only while the switch (an index into the message's
    // Signals) is present and has a value in one of the ranges. It overrides MultiplexValue.
    int MultiplexSwitch = -1;
    QList<TDbcMultiplexRange> MultiplexRanges;
    double StartValue = 0.0;   // raw
    QString Comment;
    QList<TDbcValueText> ValueTexts;
};

struct TDbcMessage {
    quint32 Id = 0;   // without the marker bit of extended identifiers
    bool Extended = false;
    QString Name;
    int Dlc = 0;
    QString Sender;
    QString Comment;
    int CycleTimeMs = 0;   // 0: not cyclic, or not given
    QList<TDbcSignal> Signals;
    int MultiplexerIndex = -1;   // into Signals: the "M" switch of simple multiplexing

    TDbcSignal* FindSignal(const QString& signalName);
    const TDbcSignal* FindSignal(const QString& signalName) const
    {
        return const_cast<TDbcMessage*>(this)->FindSignal(signalName);
    }
};

struct TDbcDatabase {
    QList<TDbcMessage> Messages;
    QString Comment;

    const TDbcMessage* FindMessage(quint32 id, bool extended) const;
};

// `fileName` only names the file in the error text. On failure returns false,
// leaves `database` as it was and sets `error` to a German text naming file and line.
bool ParseDbcText(const QString& text, const QString& fileName, TDbcDatabase& database, QString& error);
// Decodes the bytes as UTF-8, else Windows-1252, like every text file of the program.
bool ReadDbcFile(const QString& path, TDbcDatabase& database, QString& error);
