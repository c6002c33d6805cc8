#pragma once

#include "instruments/AnalogSettings.h"
#include "instruments/StandInInstrument.h"

class TGaugeDial;
class QMenu;

// Shows one reading as the needle of a round gauge.
class TAnalogInstrumentForm : public TStandInInstrumentForm {
    Q_OBJECT
public:
    explicit TAnalogInstrumentForm(TChildOwner& owner);

    QSize DesignedSize() const override;

    // 0 "klein", 1 "mittel", 2 "groß"; any other value is kept and looks like "mittel".
    void SetSizeType(int sizeType);
    int SizeType() const { return Values.SizeType; }
    // The window takes the gauge's size.
    void FormResize();

    // What the gauge shows, as the configuration dialog and the state lines give it.
    TAnalogSettings Settings() const;
    void ApplySettings(const TAnalogSettings& settings);

    void SaveState(QStringList& state) override;
    void LoadState(const QStringList& state) override;

    TGaugeDial* Gauge;
    QMenu* AnalogInstMenu;

protected:
    void ShowReading(int32_t value, const TCanMessage& message) override;

private:
    TAnalogSettings Values;
};
