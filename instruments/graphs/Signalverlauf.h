#pragma once

#include "instruments/graphs/GraphModel.h"
#include "ui/EmpfangPrototyp.h"

#include <vector>

class QLabel;
class QLineEdit;
class QSplitter;
class QToolButton;
class TGraphView;
class TSignalTree;

// "Signalverlauf": signals and terms over time in plots that share one time axis, live or
// from a recording read at once, taken from the frames every receiving window is offered.
class TSignalverlaufForm : public TEmpfangPrototypForm {
    Q_OBJECT
public:
    explicit TSignalverlaufForm(TChildOwner& owner);

    QSize DesignedSize() const override { return {860, 500}; }
    QSize MinimumFormSize() const override { return {420, 260}; }

    void ReceiveMessage(const TCanMessage& message, bool& FreeIt) override;
    void SaveLayout(QStringList& lines) const override;
    void LoadLayout(const QStringList& lines) override;
    void SignalDatabaseChanged() override;

    // Into a plot; PlotCount() opens a new one.
    void AddSignal(const QString& message, const QString& signal, int plot);
    void AddTerm(uint32_t id, const QString& term, int plot);
    // "Term hinzufügen...": identifier and term in a dialog.
    void TermBtnClick();
    void BildSpeichernBtnClick();
    void DatenSpeichernBtnClick();

    const TGraphModel& Graph() const { return Model; }
    TGraphModel& Graph() { return Model; }

    QSplitter* Teiler;
    QLineEdit* SucheEdit;
    TSignalTree* SignalTree;
    QToolButton* FolgenBtn;
    QToolButton* AllesBtn;
    QToolButton* TermBtn;
    QToolButton* BildBtn;
    QToolButton* DatenBtn;
    QLabel* HinweisLabel;
    TGraphView* View;

private:
    void MarkDirty();
    void Beat();
    void Changed();
    void ShowNotes();
    // The save dialog's answer; empty when cancelled.
    QString AskFileName(const QString& title, const QString& extension, const QString& kind);

    TGraphModel Model;
    std::vector<const TGraphSeries*> Failures;   // reused for every frame
    bool Dirty = false;
    bool DropLogged = false;
    bool MemoryLogged = false;
    QString FailureNote;
};
