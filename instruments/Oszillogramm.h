#pragma once

#include "instruments/InstrumentForm.h"
#include "instruments/InstrumentState.h"
#include "instruments/SampleStore.h"

class QCheckBox;
class QFrame;
class QPushButton;
class TOszillogrammPlot;

// Records the readings of one identifier with their time stamps while "Aktiv" is ticked,
// plots the newest 400 and writes all of them to a data log on request.
class TOszillogrammForm : public TInstrumentForm {
    Q_OBJECT
public:
    static constexpr int Margin = 5;

    explicit TOszillogrammForm(TChildOwner& owner);

    QSize DesignedSize() const override;
    QSize sizeHint() const override;
    void PrepareFrame(QMdiSubWindow& frame) override;

    // The readings times Samples().Scale(): 1 on a term, the signal's decimals on a signal.
    const TSampleStore& Samples() const { return Recording; }
    // Empties the recording ("Daten löschen").
    void ClearSamples();
    void SpeichernBtnClick();

    void SaveState(QStringList& state) override;
    void LoadState(const QStringList& state) override;
    void SignalDatabaseChanged() override;

    QCheckBox* AktivChecker;
    QPushButton* SpeichernBtn;
    QPushButton* LoeschenBtn;
    QPushButton* KonfigBtn;
    QFrame* RahmenBevel;
    TOszillogrammPlot* Plot;
    QString LastDataLogFile;

protected:
    void ShowReading(double value, const TCanMessage& message) override;
    QRect SignalNoteArea() const override;
    void ShowActive(bool active) override;
    void Configure() override;

private:
    TOszillogrammState State() const;
    void ChooseSignal(const TSignalChoice& choice);
    void AdoptSampleScale();

    TSampleStore Recording;
    QSize ClientSize;
};
