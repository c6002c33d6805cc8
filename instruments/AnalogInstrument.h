#pragma once

#include "instruments/InstrumentForm.h"
#include "instruments/InstrumentState.h"

class TGaugeDial;

// Shows one reading as the needle of a round gauge.
class TAnalogInstrumentForm : public TInstrumentForm {
    Q_OBJECT
public:
    explicit TAnalogInstrumentForm(TChildOwner& owner);

    QSize DesignedSize() const override;
    QSize sizeHint() const override;

    // 0 "klein", 1 "mittel", 2 "groß"; another value is kept and looks like "mittel".
    void SetSizeType(uint32_t sizeType);
    uint32_t SizeType() const { return Size; }
    // The window takes the gauge's size.
    void FormResize();

    void SaveState(QStringList& state) override;
    void LoadState(const QStringList& state) override;

    TGaugeDial* Gauge;

protected:
    void ShowReading(double value, const TCanMessage& message) override;
    void Configure() override;

private:
    TAnalogInstrumentState State() const;
    // Caption, identifier, unit, term, colours, size and scale; the range bounds after the
    // scale, so the gauge checks them against the new scale.
    void ApplyState(const TAnalogInstrumentState& state);

    uint32_t Size = 1;
    // As configured: a system colour keeps its code, which the dial's colour cannot show.
    uint32_t FaceColor = 0;
    uint32_t BandColors[3] = {};
};
