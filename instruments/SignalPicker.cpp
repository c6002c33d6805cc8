/*
 * Lists the signals of a database and lets the user narrow the list and choose from it. Each row
 * carries its message and signal name as item data, so a choice is read from the data and not from
 * the text shown. The constructor fills the list once; SetChoice selects a row or adds one for an
 * unknown choice. ChosenMessage and ChosenSignal look the current names up in the database, which
 * therefore has to outlive the picker if there is one.
 */
#include "instruments/SignalPicker.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int MessageRole = Qt::UserRole;
constexpr int SignalRole = Qt::UserRole + 1;

TSignalChoice ItemChoice(const QListWidgetItem* item)
{
    if (!item)
        return {};
    return {item->data(MessageRole).toString(), item->data(SignalRole).toString()};
}

QString RowText(const TSignalChoice& choice)
{
    return choice.Message + QStringLiteral(" › ") + choice.Signal;
}
} // namespace

TSignalPicker::TSignalPicker(const TSignalDatabase* database, QWidget* parent)
    : QWidget(parent)
    , FilterEdit(new QLineEdit(this))
    , SignalList(new QListWidget(this))
    , Database(database)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    FilterEdit->setPlaceholderText(QStringLiteral("Signal suchen"));
    FilterEdit->setClearButtonEnabled(true);
    rows->addWidget(FilterEdit);
    rows->addWidget(SignalList);
    SignalList->setMinimumHeight(6 * SignalList->fontMetrics().height());

    // Row 0 carries an empty choice; ApplyFilter relies on it being first.
    AddRow(QStringLiteral("kein Signal"), {});
    if (Database)
        for (const TDbcMessage* message : Database->Messages())
            for (const TDbcSignal& signal : message->Signals)
                AddRow(RowText({message->Name, signal.Name}), {message->Name, signal.Name});
    // Selected before the connections are made, so construction sends no ChoiceChanged.
    SignalList->setCurrentRow(0);

    connect(FilterEdit, &QLineEdit::textChanged, this, &TSignalPicker::ApplyFilter);
    // Only the user's choice proposes unit and range; SetChoice stays quiet.
    connect(SignalList, &QListWidget::currentItemChanged, this, &TSignalPicker::ChoiceChanged);
}

QListWidgetItem* TSignalPicker::AddRow(const QString& text, const TSignalChoice& choice)
{
    // An item built with the list as its parent is appended to the list and owned by it.
    auto* item = new QListWidgetItem(text, SignalList);
    item->setData(MessageRole, choice.Message);
    item->setData(SignalRole, choice.Signal);
    return item;
}

TSignalChoice TSignalPicker::Choice() const
{
    return ItemChoice(SignalList->currentItem());
}

void TSignalPicker::SetChoice(const TSignalChoice& choice)
{
    const QSignalBlocker quiet(SignalList);
    for (int row = 0; row < SignalList->count(); ++row) {
        if (ItemChoice(SignalList->item(row)) == choice) {
            SignalList->setCurrentRow(row);
            return;
        }
    }
    // A later call with the same choice finds this row, so it is added once.
    SignalList->setCurrentItem(AddRow(RowText(choice) + QStringLiteral(" (nicht geladen)"), choice));
}

const TDbcMessage* TSignalPicker::ChosenMessage() const
{
    const TSignalChoice choice = Choice();
    return choice.IsSet() && Database ? Database->FindMessageByName(choice.Message) : nullptr;
}

const TDbcSignal* TSignalPicker::ChosenSignal() const
{
    const TDbcMessage* message = ChosenMessage();
    return message ? message->FindSignal(Choice().Signal) : nullptr;
}

void TSignalPicker::ApplyFilter()
{
    // Every word typed must occur in the row, in any order and letter case.
    const QStringList words = FilterEdit->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Row 0 is left out so that "kein Signal" can be chosen under any filter. An empty filter has
    // no words, which all_of accepts, so every row shows.
    for (int row = 1; row < SignalList->count(); ++row) {
        QListWidgetItem* item = SignalList->item(row);
        const bool shown = std::ranges::all_of(words, [item](const QString& word) {
            return item->text().contains(word, Qt::CaseInsensitive);
        });
        // Hiding a row does not deselect it: Choice still returns the current row when the filter
        // hides it.
        item->setHidden(!shown);
    }
}
