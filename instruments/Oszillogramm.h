#pragma once

#include "instruments/SampleStore.h"
#include "instruments/StandInInstrument.h"

class QCheckBox;
class QFrame;
class QPushButton;
class TOszillogrammPlot;

// Records the readings of one identifier with their time stamps, plots the newest 400
// and writes all of them to a data log on request.
class TOszillogrammForm : public TStandInInstrumentForm {
    Q_OBJECT
public:
    static constexpr int Margin = 5;

    explicit TOszillogrammForm(TChildOwner& owner);

    QSize DesignedSize() const override;

    const TSampleStore& Samples() const { return Recording; }
    // Empties the recording.
    void ClearSamples();
    void SpeichernBtnClick();
    void SetRange(int32_t min, int32_t max);

    void SaveState(QStringList& state) override;
    void LoadState(const QStringList& state) override;

    QCheckBox* AktivChecker;
    QPushButton* SpeichernBtn;
    QPushButton* LoeschenBtn;
    QPushButton* KonfigBtn;
    QFrame* RahmenBevel;
    TOszillogrammPlot* Plot;
    QString LastDataLogFile;

protected:
    void ShowReading(int32_t value, const TCanMessage& message) override;
    void ActiveChanged() override;

private:
    TSampleStore Recording;
};
