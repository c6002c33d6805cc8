#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TImageList;
struct TSettings;

// The settings dialog: bit rate and listen-only mode of the adapter, ASCII column and
// refresh period of the receive lists.
class TEinstellungenForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxRxRefresh = 5000;

    TEinstellungenForm(QWidget* parent, const TImageList& buttonImages);

    // While connected the bit rate and the listen-only box show the values in force,
    // greyed, and are not taken back.
    void LoadSettings(const TSettings& settings, bool connected);
    void StoreSettings(TSettings& settings, bool connected) const;

    QTabWidget* PageControl;
    QWidget* CANBusSheet;
    QWidget* AnzeigeSheet;
    QComboBox* CANBaudCombo;
    QCheckBox* ListenOnlyCheck;
    QCheckBox* ASCIISpalteCheck;
    QSpinBox* RxRefreshRateSpin;
    QPushButton* OKBtn;
    QPushButton* AbbrechenBtn;
};
