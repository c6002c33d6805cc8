#pragma once

#include "instruments/KonfigDialog.h"

class QComboBox;
class QSpinBox;
class TColorBox;

// Configuration of a value display.
class TWerteKonfigForm : public TKonfigDialog {
    Q_OBJECT
public:
    TWerteKonfigForm(const TKonfigContext& context, QWidget* parent);

    QLineEdit* EinheitEdit;
    TColorBox* ColorEdit;
    QComboBox* SizeEdit;
    QSpinBox* PrecDigitEdit;

protected:
    void WriteCinFile(TSettingsFile& file) const override;
    void ReadCinFile(const TSettingsFile& file) override;
    void ProposeFromSignal(const TDbcSignal& signal) override;
};

// The drop-down of the three sizes, shared by the gauge's and the value display's dialogs.
QComboBox* MakeSizeEdit(QWidget* parent);
