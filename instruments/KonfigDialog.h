#pragma once

#include "core/ValueFormat.h"
#include "instruments/CinFile.h"

#include <QDialog>
#include <functional>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TImageList;
class TPrompts;
class TSettingsFile;
class TSignalDatabase;
class TSignalPicker;
struct TDbcSignal;

// What a configuration dialog needs of the program.
struct TKonfigContext {
    TPrompts& Prompts;
    const TDisplaySettings& Display;
    const TImageList& ButtonImages;
    std::function<void(const QString&)> Log = [](const QString&) {};   // a line for the log window
    const TSignalDatabase* Signals = nullptr;   // the loaded databases the signal is picked from
};

// The part the three configuration dialogs share: name, identifier and term, the signal
// that sets them aside, the term check on OK, and saving to and loading from ".cin"
// files. Each kind adds its controls and its keys.
class TKonfigDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit* NameEdit;
    QLineEdit* CANIDEdit;
    QLineEdit* BerechnungsTermEdit;
    TSignalPicker* SignalPicker;
    QPushButton* OKBtn;
    QPushButton* AbbrechenBtn;
    QPushButton* SpeichernBtn;
    QPushButton* LadenBtn;
    // What "Speichern" proposes; empty when the dialog is created.
    QString LastCinFile;

    // The identifier the edit holds; it follows the edit's text as the user types.
    uint32_t MessageId() const { return CanId; }
    void SetMessageId(uint32_t id);

    // While a signal is chosen, identifier and term are set aside (kept, not edited).
    TSignalChoice SignalChoice() const;
    void SetSignalChoice(const TSignalChoice& choice);

protected:
    // `unnamed`: the kind's window caption after creation, the name a signal may replace.
    TKonfigDialog(const TKonfigContext& context, QWidget* parent, const QString& caption, QString unnamed);

    // Rows below the common three; the kind's controls go here.
    QGridLayout* Fields;
    // Between the fields and the buttons.
    QVBoxLayout* Body;
    void AddField(const QString& label, QWidget* control);
    QPushButton* MakeButton(const QString& caption, int glyph);
    QWidget* ButtonRow;

    TCinCommon CommonValues() const;
    void SetCommonValues(const TCinCommon& values);
    // The kind's keys; WriteCinFile also writes "Typ".
    virtual void WriteCinFile(TSettingsFile& file) const = 0;
    virtual void ReadCinFile(const TSettingsFile& file) = 0;
    // The user chose `signal`: the kind takes what it shows from it (unit, range, bits).
    virtual void ProposeFromSignal(const TDbcSignal& signal) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CANIDEditChange();
    void SignalChoiceChange();
    void NameAfterSignal(const QString& signal);
    void ShowTermSetAside();
    void OKBtnClick();
    void SpeichernBtnClick();
    void LadenBtnClick();

    TPrompts& Prompts;
    const TDisplaySettings& Display;
    const TImageList& ButtonImages;
    std::function<void(const QString&)> Log;
    uint32_t CanId = 0;
    QString UnnamedCaption;
    QString NamingSignal;   // the signal of the choice shown, whose name the instrument may carry
};

// Shared by the dialogs and the main window's "Öffnen...".
QString CinFileFilter();
