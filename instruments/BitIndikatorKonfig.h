#pragma once

#include "instruments/KonfigDialog.h"

#include <QStringList>

class QTableWidget;

// Configuration of a bit indicator: the common fields and one name per lamp.
class TBitKonfigForm : public TKonfigDialog {
    Q_OBJECT
public:
    // "Hinzufügen" stops here; "Laden" may give any number of bits.
    static constexpr int MaxAddedBits = 17;

    TBitKonfigForm(const TKonfigContext& context, QWidget* parent);

    QTableWidget* BitNameGrid;   // one row per bit; the vertical header is the fixed column
    QPushButton* HinzufuegenBtn;
    QPushButton* EntfernenBtn;

    QStringList BitNames() const;
    void SetBitNames(const QStringList& names);

protected:
    void WriteCinFile(TSettingsFile& file) const override;
    void ReadCinFile(const TSettingsFile& file) override;
    void ProposeFromSignal(const TDbcSignal& signal) override;

private:
    void HinzufuegenBtnClick();
    void EntfernenBtnClick();
    void LabelRows();
};
