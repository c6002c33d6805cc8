#pragma once

#include "instruments/InstrumentForm.h"
#include "instruments/InstrumentState.h"

class TLampColumn;

// Shows the bits of one reading as a column of named lamps.
class TBitIndikatorForm : public TInstrumentForm {
    Q_OBJECT
public:
    explicit TBitIndikatorForm(TChildOwner& owner);

    QSize DesignedSize() const override;
    QSize sizeHint() const override;

    // One lamp per name; the window grows or shrinks to the column.
    void SetBitNames(const QStringList& names);
    const QStringList& BitNames() const;

    void SaveState(QStringList& state) override;
    void LoadState(const QStringList& state) override;

    TLampColumn* Lamps;

protected:
    void ShowReading(double value, const TCanMessage& message) override;
    void Configure() override;

private:
    TBitIndikatorState State() const;
};
