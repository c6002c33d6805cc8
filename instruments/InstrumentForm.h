#pragma once

#include "instruments/InstrumentCore.h"
#include "instruments/KonfigDialog.h"
#include "ui/EmpfangPrototyp.h"

#include <QTimer>
#include <functional>

class QLabel;
class QMenu;

// The pattern of the four instrument kinds on top of the receiving window: the core
// (identifier, term, d0..d7, Active), the pop-up menu, the caption that its "Fenster"
// entry follows, the error box of a failing term, and repainting at most once per
// screen refresh. Each kind shows the reading in its own way.
class TInstrumentForm : public TEmpfangPrototypForm {
    Q_OBJECT
public:
    explicit TInstrumentForm(TChildOwner& owner);

    void ReceiveMessage(const TCanMessage& message, bool& FreeIt) final;
    void PrepareFrame(QMdiSubWindow& frame) override;
    // The signal's message pointers went with the old databases: look it up again.
    void SignalDatabaseChanged() override;
    // "Aktiv" comes back after a restart.
    void SaveLayout(QStringList& lines) const override;
    void LoadLayout(const QStringList& lines) override;

    // The note in the window's place while its signal is not in the loaded databases.
    const QLabel* MissingSignalNote() const { return MissingSignalLabel; }

    // Window caption and the "Fenster" entry's caption together.
    void SetCaption(const QString& caption);

    TInstrumentCore Core;

    // The pop-up menu, for the kinds that have one.
    QMenu* PopupMenu = nullptr;
    QAction* ConfigBtn = nullptr;
    QAction* AktivBtn = nullptr;
    QAction* N1 = nullptr;
    QAction* DestroyBtn = nullptr;

protected:
    // "Konfigurieren" (bit indicator: "Konfiguration"), "Aktiv", separator, "Löschen".
    void CreatePopupMenu(const QString& configCaption);
    // Gauge, value display and bit indicator offer neither closing nor maximising:
    // they go through "Löschen".
    void SetNoCloseNoMaximise() { NoCloseNoMaximise = true; }

    // A successful evaluation of a matching frame: the term's result, or the signal's value.
    virtual void ShowReading(double value, const TCanMessage& message) = 0;
    // The "Aktiv" control of the kind shows `active`.
    virtual void ShowActive(bool active);
    // Opens the kind's configuration dialog.
    virtual void Configure() = 0;

    // What repaints the reading; MarkDirty runs it at the next screen refresh, once.
    void SetRepaint(std::function<void()> repaint) { Repaint = std::move(repaint); }
    void MarkDirty();

    // Where the note of a missing signal goes: the whole window unless the kind says.
    virtual QRect SignalNoteArea() const { return rect(); }
    // Chooses the signal (or none) and looks it up in the loaded databases.
    void ApplySignal(const TSignalChoice& choice);

    // Runs the dialog modally through the prompts; true for OK.
    bool RunKonfig(QDialog& dialog);
    TKonfigContext KonfigContext() const;

    // Outer size of the frame around a client area of this size.
    void FitFrame();

    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AktivBtnClick();
    void ShowTermError();
    void ShowSignalMissing();

    bool NoCloseNoMaximise = false;
    std::function<void()> Repaint;
    QTimer RefreshTimer;
    QString PendingError;
    QLabel* MissingSignalLabel = nullptr;   // made when first needed
};
