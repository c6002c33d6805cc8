#pragma once

#include "instruments/InstrumentCore.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

// Picks a signal of the loaded databases for an instrument: a filter line above a list of
// "Nachricht › Signal" rows, "kein Signal" first. A choice that is not in the databases
// stays listed as it is, so confirming the dialog does not lose it.
class TSignalPicker : public QWidget {
    Q_OBJECT
public:
    TSignalPicker(const TSignalDatabase* database, QWidget* parent);

    QLineEdit* FilterEdit;
    QListWidget* SignalList;

    TSignalChoice Choice() const;
    void SetChoice(const TSignalChoice& choice);
    // The chosen signal and its message; null for "kein Signal" or one not loaded.
    const TDbcMessage* ChosenMessage() const;
    const TDbcSignal* ChosenSignal() const;

signals:
    // The user chose another row (not SetChoice).
    void ChoiceChanged();

private:
    QListWidgetItem* AddRow(const QString& text, const TSignalChoice& choice);
    void ApplyFilter();

    const TSignalDatabase* Database;
};
