#pragma once

#include "instruments/KonfigDialog.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class TColorBox;

// Configuration of an analog gauge, and of an oscillogram with name, identifier, term and
// the two scale bounds only. `typ` is the class name of the window it serves.
class TAnalogKonfigForm : public TKonfigDialog {
    Q_OBJECT
public:
    TAnalogKonfigForm(const TKonfigContext& context, QWidget* parent, QString typ);

    QLineEdit* EinheitEdit;
    TColorBox* ColorEdit;
    QComboBox* SizeEdit;
    QSpinBox* MinSkalaSpin;
    QSpinBox* MaxSkalaSpin;
    QSpinBox* SkalaTeilungSpin;
    QSpinBox* SkalaUnterteilungSpin;
    QSpinBox* IndMinSpin;
    QSpinBox* IndMaxSpin;
    QCheckBox* MinRangeCheck;
    QCheckBox* MidRangeCheck;
    QCheckBox* MaxRangeCheck;
    TColorBox* MinRangeColorEdit;
    TColorBox* MidRangeColorEdit;
    TColorBox* MaxRangeColorEdit;

protected:
    void WriteCinFile(TSettingsFile& file) const override;
    void ReadCinFile(const TSettingsFile& file) override;
    void ProposeFromSignal(const TDbcSignal& signal) override;

private:
    QString Typ;
    // Colour bounds the user changed in the open dialog: they stay where a signal moves the scale.
    bool IndMinChanged = false;
    bool IndMaxChanged = false;
    bool SettingLimits = false;   // the dialog sets them itself
};
