/*
 * Edits the lamp names of a bit indicator in a one-column table whose row index is the bit number.
 * The table is the only store of the names here: the window, an instrument file and a chosen
 * signal all fill it through SetBitNames, and BitNames reads it back. One row remains at the
 * least, and the buttons add and remove rows at the end, so the other names keep their bits.
 */
#include "instruments/BitIndikatorKonfig.h"

#include "core/SettingsFile.h"
#include "instruments/InstrumentCore.h"
#include "instruments/InstrumentState.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {
enum Glyph { GlyphHinzufuegen = 2, GlyphEntfernen = 3 };
}

TBitKonfigForm::TBitKonfigForm(const TKonfigContext& context, QWidget* parent)
    : TKonfigDialog(context, parent, QStringLiteral("Bit Indikator Konfiguration"), TBitIndikatorState().Name)
    , BitNameGrid(new QTableWidget(1, 1, this))
{
    Body->addWidget(new QLabel(QStringLiteral("Bit Bezeichnungen"), this));
    BitNameGrid->setHorizontalHeaderLabels({QStringLiteral("Bit Bezeichnung")});
    BitNameGrid->setColumnWidth(0, 125);
    BitNameGrid->horizontalHeader()->setStretchLastSection(true);
    BitNameGrid->setMinimumHeight(180);
    Body->addWidget(BitNameGrid, 1);

    auto* rowButtons = new QHBoxLayout;
    HinzufuegenBtn = MakeButton(QStringLiteral("Hinzufügen"), GlyphHinzufuegen);
    EntfernenBtn = MakeButton(QStringLiteral("Entfernen"), GlyphEntfernen);
    rowButtons->addWidget(HinzufuegenBtn);
    rowButtons->addWidget(EntfernenBtn);
    rowButtons->addStretch(1);
    Body->addLayout(rowButtons);
    connect(HinzufuegenBtn, &QPushButton::clicked, this, &TBitKonfigForm::HinzufuegenBtnClick);
    connect(EntfernenBtn, &QPushButton::clicked, this, &TBitKonfigForm::EntfernenBtnClick);
    LabelRows();
    resize(360, 460);
}

QStringList TBitKonfigForm::BitNames() const
{
    QStringList names;
    for (int row = 0; row < BitNameGrid->rowCount(); ++row) {
        // A cell nobody has filled has no item, so this may be null. It counts as an empty name,
        // which keeps later names at their own bit.
        const QTableWidgetItem* cell = BitNameGrid->item(row, 0);
        names << (cell ? cell->text() : QString());
    }
    return names;
}

void TBitKonfigForm::SetBitNames(const QStringList& names)
{
    // Needed for an empty list: the one row kept below gets no item from the loop and would go on
    // showing the old first name.
    BitNameGrid->clearContents();
    BitNameGrid->setRowCount(std::max<qsizetype>(names.size(), 1));
    for (qsizetype row = 0; row < names.size(); ++row)
        BitNameGrid->setItem(int(row), 0, new QTableWidgetItem(names[row]));
    LabelRows();
}

void TBitKonfigForm::LabelRows()
{
    QStringList labels;
    for (int row = 0; row < BitNameGrid->rowCount(); ++row)
        labels << QStringLiteral("Bit %1").arg(row);
    BitNameGrid->setVerticalHeaderLabels(labels);
}

void TBitKonfigForm::HinzufuegenBtnClick()
{
    const int rows = BitNameGrid->rowCount();
    if (rows >= MaxAddedBits)
        return;
    BitNameGrid->setRowCount(rows + 1);
    // The old row count is the new row's index, so after "Bit 4" comes "Bit 5" and the other
    // headers stay as they are.
    BitNameGrid->setVerticalHeaderItem(rows, new QTableWidgetItem(QStringLiteral("Bit %1").arg(rows)));
}

void TBitKonfigForm::EntfernenBtnClick()
{
    if (BitNameGrid->rowCount() > 1)
        BitNameGrid->setRowCount(BitNameGrid->rowCount() - 1);
}

void TBitKonfigForm::WriteCinFile(TSettingsFile& file) const
{
    TBitCin cin;
    // Assigns only the base part of cin; the bit names are added separately.
    static_cast<TCinCommon&>(cin) = CommonValues();
    cin.BitNames = BitNames();
    WriteCin(file, QStringLiteral("TBitIndikatorForm"), cin);
}

void TBitKonfigForm::ReadCinFile(const TSettingsFile& file)
{
    TBitCin cin;
    ReadCin(file, cin);
    SetCommonValues(cin);
    SetBitNames(cin.BitNames);
}

void TBitKonfigForm::ProposeFromSignal(const TDbcSignal& signal)
{
    // Replaces the whole table, names typed by hand included.
    SetBitNames(SignalBitNames(signal));
}
