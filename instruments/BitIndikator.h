#pragma once

#include "instruments/StandInInstrument.h"

class TLampColumn;
class QMenu;

// Shows the bits of one reading as a column of named lamps.
class TBitIndikatorForm : public TStandInInstrumentForm {
    Q_OBJECT
public:
    explicit TBitIndikatorForm(TChildOwner& owner);

    QSize DesignedSize() const override;

    void SetBitNames(const QStringList& names);
    const QStringList& BitNames() const;

    void SaveState(QStringList& state) override;
    void LoadState(const QStringList& state) override;

    TLampColumn* Lamps;
    QMenu* BitIndikMenu;

protected:
    void ShowReading(int32_t value, const TCanMessage& message) override;

private:
    void FormResize();
};
