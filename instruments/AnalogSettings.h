#pragma once

#include "instruments/GaugeScale.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// Everything an analog gauge is configured with, in the order its state lines are written.
struct TAnalogSettings {
    QString Name = QStringLiteral("Analog Instrument");
    uint32_t MessageId = 0;
    QString Unit = QStringLiteral("x");
    QString Term = QStringLiteral("(d0 << 8) + d1");
    uint32_t FaceColor = 0xFFFFFF;   // 0x00BBGGRR
    int32_t SizeType = 1;
    TGaugeScale Scale;
    uint32_t BandColors[3] = {0x008000, 0x00FFFF, 0x0000FF};

    void SaveState(QStringList& state) const;
    // Keys missing or not valid keep their value; the scale before its range bounds.
    void LoadState(const QStringList& state);
};
