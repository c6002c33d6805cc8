/*
 * Builds two small input dialogs that only collect text; reading and checking it is left to
 * whoever shows them, through the public fields.
 */
#include "lists/SuchenDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// OK closes the dialog with any text, even an empty one, since the buttons lead straight to
// accept() and reject().
void AddButtons(QDialog& dialog, QVBoxLayout& layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout.addWidget(buttons);
}

} // namespace

// Both radio buttons have the dialog as parent, which makes them exclude each other without a
// button group.
TSuchenDialog::TSuchenDialog(QWidget* parent, bool namesAvailable)
    : QDialog(parent)
    , FramesRadio(new QRadioButton(QStringLiteral("ID oder Daten, wie im Filter ($100, $100-$1FF, D0=$12, Fehler)"), this))
    , NamesRadio(new QRadioButton(QStringLiteral("Name der Nachricht oder eines Signals"), this))
    , SuchEdit(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Suchen"));
    // The frame search needs no database, so the preset choice is never the one disabled below.
    FramesRadio->setChecked(true);
    NamesRadio->setEnabled(namesAvailable);
    if (!namesAvailable)
        NamesRadio->setToolTip(QStringLiteral("Erst wenn eine Datenbank geladen ist"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Suchen nach:"), this));
    layout->addWidget(SuchEdit);
    layout->addWidget(FramesRadio);
    layout->addWidget(NamesRadio);
    AddButtons(*this, *layout);
}

// ParseTraceTime reads the notation the label asks for: "1234,5" is 1234.5 ms.
TZeitDialog::TZeitDialog(QWidget* parent)
    : QDialog(parent)
    , ZeitEdit(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Gehe zu Zeit"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Erste Nachricht ab der Zeit (ms, wie in der Spalte „Zeitst.“):"), this));
    layout->addWidget(ZeitEdit);
    AddButtons(*this, *layout);
}
