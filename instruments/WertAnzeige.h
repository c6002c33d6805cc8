#pragma once

#include "instruments/InstrumentForm.h"
#include "instruments/InstrumentState.h"

class QLabel;
class TSevenSegmentDisplay;

// A value display: the reading of one identifier as a seven-segment number with a unit.
class TWertAnzeigeForm : public TInstrumentForm {
    Q_OBJECT
public:
    explicit TWertAnzeigeForm(TChildOwner& owner);

    QSize DesignedSize() const override;
    QSize sizeHint() const override { return ClientSize; }

    void SaveState(QStringList& state) override;
    void LoadState(const QStringList& state) override;

    // 0 "klein", 1 "mittel", 2 "groß"; another value is kept but changes nothing.
    void SetSizeType(uint32_t sizeType);
    uint32_t SizeType() const { return Size; }
    // Places the display and the unit and fits the window around them.
    void FormResize();

    TSevenSegmentDisplay* LEDDisplay;
    QLabel* EinheitLabel;
    QString UnitText;
    const int Margin = 5;

protected:
    void ShowReading(double value, const TCanMessage& message) override;
    void Configure() override;

private:
    TWertAnzeigeState State() const;
    void SetColor(uint32_t color);

    uint32_t Size = 0;
    uint32_t Color = 0;
    QSize ClientSize;
};
