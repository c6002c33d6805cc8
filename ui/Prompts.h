#pragma once

#include <QString>
#include <QStringList>

class QColor;
class QDialog;
class QWidget;

// What a shared file dialog is prepared with before each use.
struct TFileDialogSetup {
    QString Title;
    QString DefaultExt;   // without the dot
    QString FileName;     // proposed name
    QString Filter;       // "Beschreibung (*.csv)|*.csv|Alle Dateien (*.*)|*.*"
    QString* ChosenFilter = nullptr;   // when given, receives the chosen filter: "Beschreibung (*.csv)"
};

// Every message box, file dialog and modal dialog goes through here, so tests can
// answer them without a window ever waiting for a person.
class TPrompts {
public:
    virtual ~TPrompts() = default;
    virtual void ErrorBox(QWidget* parent, const QString& text) = 0;
    virtual void InfoBox(QWidget* parent, const QString& text) = 0;
    // A question answered "Ja" (true) or "Nein".
    virtual bool Question(QWidget* parent, const QString& text) = 0;
    // The chosen file name, or an empty string when the user cancelled.
    virtual QString SaveFileName(QWidget* parent, const TFileDialogSetup& setup) = 0;
    virtual QString OpenFileName(QWidget* parent, const TFileDialogSetup& setup) = 0;
    // Several existing files at once; empty when the user cancelled.
    virtual QStringList OpenFileNames(QWidget* parent, const TFileDialogSetup& setup) = 0;
    // QDialog::Accepted or QDialog::Rejected.
    virtual int RunModal(QDialog& dialog) = 0;
    // False when the user cancelled; `color` then stays as it was.
    virtual bool ChooseColor(QWidget* parent, QColor& color) = 0;
};

class TQtPrompts : public TPrompts {
public:
    void ErrorBox(QWidget* parent, const QString& text) override;
    void InfoBox(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
    QString SaveFileName(QWidget* parent, const TFileDialogSetup& setup) override;
    QString OpenFileName(QWidget* parent, const TFileDialogSetup& setup) override;
    QStringList OpenFileNames(QWidget* parent, const TFileDialogSetup& setup) override;
    int RunModal(QDialog& dialog) override;
    bool ChooseColor(QWidget* parent, QColor& color) override;
};

// "A (*.x)|*.x|B (*.*)|*.*" in the form Qt's file dialog takes: "A (*.x);;B (*)".
QString QtFileFilter(const QString& filter);
