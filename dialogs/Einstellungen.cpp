/*
 * Builds a settings dialog with two tab pages and copies values between its widgets and a settings
 * record. LoadSettings fills the widgets, and after the dialog has run StoreSettings writes them
 * back. OK and Abbrechen only end the dialog with accept or reject, so the record stays as it was
 * until StoreSettings is called. Both functions are told whether a connection exists, and then
 * leave the bit rate and the listen-only mode out of the user's hands. The bit rate list is empty
 * until LoadSettings has run.
 */
#include "dialogs/Einstellungen.h"

#include "bus/ConnectionTexts.h"
#include "core/Settings.h"
#include "ui/ImageList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Positions of the two button pictures in the image list given to the constructor; they must match
// the order of that list.
enum ButtonGlyph { GlyphOK = 0, GlyphAbbrechen = 1 };
}

// The two sheets start without a parent and are adopted by the tab widget in addTab; the other
// widgets get a sheet or the dialog as parent, so Qt deletes them with the dialog. Members are
// initialised in the order of their declaration, so the sheets must stay declared before the
// controls that name them as parent.
TEinstellungenForm::TEinstellungenForm(QWidget* parent, const TImageList& buttonImages)
    : QDialog(parent)
    , PageControl(new QTabWidget(this))
    , CANBusSheet(new QWidget)
    , AnzeigeSheet(new QWidget)
    , CANBaudCombo(new QComboBox(CANBusSheet))
    , ListenOnlyCheck(new QCheckBox(QStringLiteral("Lauschmodus (listen only)"), CANBusSheet))
    , VirtuelleBusseCheck(new QCheckBox(QStringLiteral("Virtuelle Busse anbieten"), CANBusSheet))
    , ASCIISpalteCheck(new QCheckBox(QStringLiteral("Empfang ASCII anzeigen"), AnzeigeSheet))
    , RxRefreshRateSpin(new QSpinBox(AnzeigeSheet))
    , OKBtn(new QPushButton(QStringLiteral("OK"), this))
    , AbbrechenBtn(new QPushButton(QStringLiteral("Abbrechen"), this))
{
    setWindowTitle(QStringLiteral("Einstellungen"));
    setFixedSize(247, 202);

    ListenOnlyCheck->setToolTip(QStringLiteral("Lauschmodus / Listen only"));
    VirtuelleBusseCheck->setToolTip(QStringLiteral("Virtuelle CAN-Busse (virtualcan) auch anbieten, wenn noch kein Server läuft"));
    auto* canBus = new QVBoxLayout(CANBusSheet);
    canBus->addWidget(new QLabel(QStringLiteral("CAN-Baudrate"), CANBusSheet));
    canBus->addWidget(CANBaudCombo);
    canBus->addSpacing(8);
    canBus->addWidget(ListenOnlyCheck);
    canBus->addWidget(VirtuelleBusseCheck);
    canBus->addStretch();

    // A new spin box ends at 99. Without this range a stored period of 500 would be shown as 99
    // and written back as 99.
    RxRefreshRateSpin->setRange(0, MaxRxRefresh);
    // Text that is no whole number becomes 0, the smallest value, when it is left.
    RxRefreshRateSpin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    RxRefreshRateSpin->setAlignment(Qt::AlignRight);
    auto* refresh = new QHBoxLayout;
    refresh->addWidget(RxRefreshRateSpin, 1);
    refresh->addWidget(new QLabel(QStringLiteral("ms"), AnzeigeSheet));
    auto* anzeige = new QVBoxLayout(AnzeigeSheet);
    anzeige->addWidget(ASCIISpalteCheck);
    anzeige->addSpacing(8);
    anzeige->addWidget(new QLabel(QStringLiteral("Auffrischrate"), AnzeigeSheet));
    anzeige->addLayout(refresh);
    anzeige->addStretch();

    PageControl->addTab(CANBusSheet, QStringLiteral("CAN-Bus"));
    PageControl->addTab(AnzeigeSheet, QStringLiteral("Anzeige"));
    PageControl->setCurrentIndex(0);

    OKBtn->setIcon(buttonImages.Icon(GlyphOK));
    AbbrechenBtn->setIcon(buttonImages.Icon(GlyphAbbrechen));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(AbbrechenBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(AbbrechenBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
}

void TEinstellungenForm::LoadSettings(const TSettings& settings, bool connected)
{
    // Clearing first lets the function run again without doubling the entries. The position of an
    // entry is the index that gets stored, so the entries have to stay in table order.
    CANBaudCombo->clear();
    for (int index = 0; index < BitRateCount; ++index)
        CANBaudCombo->addItem(BitRateText(index));
    // A stored index outside the table selects nothing.
    CANBaudCombo->setCurrentIndex(settings.BaudIdx >= 0 && settings.BaudIdx < BitRateCount ? settings.BaudIdx : -1);
    ListenOnlyCheck->setChecked(settings.ListenOnly);
    RxRefreshRateSpin->setValue(settings.RxRefresh);   // clamped to 0..5000
    ASCIISpalteCheck->setChecked(settings.RxASCIIAnzeige);
    VirtuelleBusseCheck->setChecked(settings.VirtuelleBusse);
    // Set on each call in both directions, so loading again without a connection makes the two
    // controls usable again.
    CANBaudCombo->setEnabled(!connected);
    ListenOnlyCheck->setEnabled(!connected);
}

// The refresh period comes back as the spin box holds it: a stored 9000 was clamped to 5000 on
// loading and is written as 5000, even if the user changed nothing.
void TEinstellungenForm::StoreSettings(TSettings& settings, bool connected) const
{
    // The state should be the one LoadSettings was given. If a connection came up in between,
    // edits to these two values are dropped.
    if (!connected) {
        // Without a selection the stored index stays as it is.
        if (CANBaudCombo->currentIndex() >= 0)
            settings.BaudIdx = CANBaudCombo->currentIndex();
        settings.ListenOnly = ListenOnlyCheck->isChecked();
    }
    settings.RxASCIIAnzeige = ASCIISpalteCheck->isChecked();
    settings.VirtuelleBusse = VirtuelleBusseCheck->isChecked();
    settings.RxRefresh = RxRefreshRateSpin->value();
}
