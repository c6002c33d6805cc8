#pragma once

#include <QDialog>

class QLineEdit;
class QRadioButton;

// "Suchen": a text, read as the list's filter field reads it or as a part of the names in
// the loaded databases.
class TSuchenDialog : public QDialog {
    Q_OBJECT
public:
    // Without a database there are no names to search.
    TSuchenDialog(QWidget* parent, bool namesAvailable);

    QRadioButton* FramesRadio;
    QRadioButton* NamesRadio;
    QLineEdit* SuchEdit;
};

// "Gehe zu Zeit": a time as the trace's "Zeitst." column shows it.
class TZeitDialog : public QDialog {
    Q_OBJECT
public:
    explicit TZeitDialog(QWidget* parent);

    QLineEdit* ZeitEdit;
};
