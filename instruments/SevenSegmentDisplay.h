#pragma once

#include "instruments/SevenSegment.h"

#include <QColor>
#include <QWidget>
#include <array>
#include <optional>

// A six-digit seven-segment LED display: bevelled segments in the lit colour, unlit
// segments dimly in the same colour, a decimal point per position, on black. It knows
// nothing of frames or terms; the owner sets the reading and asks for a repaint.
class TSevenSegmentDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TSevenSegmentDisplay(QWidget* parent = nullptr);

    // Setters store only; the owner calls update() when it wants the new look painted.
    void SetValue(int32_t value) { Reading = value; Scaled = false; }
    int32_t Value() const { return Reading; }
    // A reading that holds its decimals: value * 10^FractionDigits.
    void SetScaledValue(int64_t scaled) { ScaledReading = scaled; Scaled = true; }
    int64_t ScaledValue() const { return ScaledReading; }
    bool IsScaled() const { return Scaled; }
    void SetFractionDigits(int digits) { Fraction = digits; }
    int FractionDigits() const { return Fraction; }
    void SetColorLED(const QColor& color) { Lit = color; }
    QColor ColorLED() const { return Lit; }
    // Size of one digit and the width of its segments, in pixels.
    void SetDigitShape(int lineWidth, int height, int width);
    // Asks for a repaint of the positions whose character differs from the screen's.
    void UpdateChangedDigits();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SevenSegment::TPositions Positions() const;
    double Gap() const;
    // Position i with its decimal point, antialiasing included.
    QRect DigitArea(int i) const;

    int32_t Reading = 0;
    int64_t ScaledReading = 0;
    bool Scaled = false;
    int Fraction = 0;
    QColor Lit = QColor(0, 255, 255);
    int DigitLineWidth = 4;
    int DigitHeight = 50;
    int DigitWidth = 28;
    // What the screen shows per position; empty where a paint left parts of two characters.
    std::array<std::optional<SevenSegment::TPosition>, SevenSegment::NumDigits> Shown{};
};
