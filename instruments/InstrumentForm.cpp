/*
 * Connects the instrument core to its window: received frames go through Core.Receive, and a
 * reading is passed to the kind's ShowReading. A kind calls MarkDirty to have its repaint function
 * run by a shared single-shot timer, which gathers many readings into one repaint. Core.Active is
 * the state that counts; the menu's check mark follows it through ShowActive and changes it
 * through AktivBtnClick. The signal note is brought up to date whenever a signal is chosen or the
 * databases change.
 */
#include "instruments/InstrumentForm.h"

#include "core/ValueFormat.h"
#include "ui/ChildOwner.h"
#include "ui/Prompts.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>

namespace {
// About one screen refresh.
constexpr int RefreshMs = 16;
// Written by SaveLayout and looked up by LoadLayout; with a different text, layouts already saved
// would lose their state.
const QString AktivKey = QStringLiteral("Aktiv");
}

TInstrumentForm::TInstrumentForm(TChildOwner& owner)
    : TEmpfangPrototypForm(owner)
{
    RefreshTimer.setSingleShot(true);
    RefreshTimer.setInterval(RefreshMs);
    connect(&RefreshTimer, &QTimer::timeout, this, [this] {
        if (Repaint)
            Repaint();
    });
}

void TInstrumentForm::CreatePopupMenu(const QString& configCaption)
{
    PopupMenu = new QMenu(this);
    ConfigBtn = PopupMenu->addAction(configCaption);
    AktivBtn = PopupMenu->addAction(QStringLiteral("Aktiv"));
    AktivBtn->setCheckable(true);
    AktivBtn->setChecked(true);
    N1 = PopupMenu->addSeparator();
    DestroyBtn = PopupMenu->addAction(QStringLiteral("Löschen"));
    connect(ConfigBtn, &QAction::triggered, this, &TInstrumentForm::Configure);
    // Connected to triggered, which setChecked does not emit, so ShowActive can set the check mark
    // without calling AktivBtnClick.
    connect(AktivBtn, &QAction::triggered, this, &TInstrumentForm::AktivBtnClick);
    connect(DestroyBtn, &QAction::triggered, this, [this] {
        // Inside an MDI area the surrounding frame is closed, so that no empty frame stays behind;
        // a window without one closes itself.
        if (QMdiSubWindow* frame = SubWindow())
            frame->close();
        else
            close();
    });
}

void TInstrumentForm::contextMenuEvent(QContextMenuEvent* event)
{
    if (PopupMenu)
        PopupMenu->popup(event->globalPos());
}

void TInstrumentForm::PrepareFrame(QMdiSubWindow& frame)
{
    if (!NoCloseNoMaximise)
        return;
    // CustomizeWindowHint drops the default title bar buttons, leaving just the title and the
    // minimise button named here.
    frame.setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
}

void TInstrumentForm::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
    if (WindowMenuItem)
        WindowMenuItem->setText(caption);
}

void TInstrumentForm::ReceiveMessage(const TCanMessage& message, bool&)
{
    double value = 0;
    switch (Core.Receive(message, value)) {
    case TInstrumentCore::TOutcome::Ignored:
        break;
    case TInstrumentCore::TOutcome::Value:
        ShowReading(value, message);
        break;
    case TInstrumentCore::TOutcome::Failed:
        // The core has already cleared Active; this brings the visible control into line.
        ShowActive(false);
        // The frame belongs to the batch being dispatched: the box waits until it is done.
        PendingError = Core.FailureText();
        // The text waits in PendingError because the queued call carries no arguments. Qt drops
        // the call if the window is destroyed before it runs.
        QMetaObject::invokeMethod(this, &TInstrumentForm::ShowTermError, Qt::QueuedConnection);
        break;
    }
}

void TInstrumentForm::SignalDatabaseChanged()
{
    Core.BindSignal(Owner().SignalDatabase());
    ShowSignalMissing();
}

void TInstrumentForm::SaveLayout(QStringList& lines) const
{
    lines.append(AktivKey + (Core.Active ? QStringLiteral("=1") : QStringLiteral("=0")));
}

void TInstrumentForm::LoadLayout(const QStringList& lines)
{
    // The current state serves as the fallback, so a layout without this entry leaves the
    // instrument as it was. Any number but 0 means active.
    Core.Active = ReadIntValue(lines, AktivKey, Core.Active ? 1 : 0) != 0;
    ShowActive(Core.Active);
}

void TInstrumentForm::ApplySignal(const TSignalChoice& choice)
{
    Core.SetSignal(choice, Owner().SignalDatabase());
    ShowSignalMissing();
}

void TInstrumentForm::ShowSignalMissing()
{
    if (!Core.SignalMissing()) {
        // Hidden rather than deleted, so the same label can be shown again the next time a signal
        // is missing.
        if (MissingSignalLabel)
            MissingSignalLabel->hide();
        return;
    }
    if (!MissingSignalLabel) {
        MissingSignalLabel = new QLabel(this);
        MissingSignalLabel->setWordWrap(true);
        MissingSignalLabel->setAlignment(Qt::AlignCenter);
        // Without a filled background the old reading would show through the note.
        MissingSignalLabel->setAutoFillBackground(true);
        QPalette note = MissingSignalLabel->palette();
        note.setColor(QPalette::Window, QColor(255, 255, 225));
        note.setColor(QPalette::WindowText, Qt::black);
        MissingSignalLabel->setPalette(note);
    }
    MissingSignalLabel->setText(MissingSignalText(Core.Signal()));
    // No layout manages the label, so its place is set here and again in resizeEvent. Raising it
    // puts it above the kind's own child widgets.
    MissingSignalLabel->setGeometry(SignalNoteArea());
    MissingSignalLabel->raise();
    MissingSignalLabel->show();
}

void TInstrumentForm::resizeEvent(QResizeEvent* event)
{
    TEmpfangPrototypForm::resizeEvent(event);
    if (MissingSignalLabel)
        MissingSignalLabel->setGeometry(SignalNoteArea());
}

void TInstrumentForm::ShowTermError()
{
    Owner().Prompts().ErrorBox(this, PendingError);
}

void TInstrumentForm::ShowActive(bool active)
{
    if (AktivBtn)
        AktivBtn->setChecked(active);
}

void TInstrumentForm::AktivBtnClick()
{
    // Qt flips a checkable action before it emits triggered, so this already reads the new state.
    Core.Active = AktivBtn->isChecked();
}

void TInstrumentForm::MarkDirty()
{
    // Starting a running timer would begin its interval anew, and a steady stream of readings
    // could then put off the repaint forever. Readings at 0, 5 and 10 ms share one repaint at
    // about 16 ms.
    if (!RefreshTimer.isActive())
        RefreshTimer.start();
}

bool TInstrumentForm::RunKonfig(QDialog& dialog)
{
    return Owner().Prompts().RunModal(dialog) == QDialog::Accepted;
}

TKonfigContext TInstrumentForm::KonfigContext() const
{
    TChildOwner& owner = Owner();
    // The callback holds a reference to the owner, not to this window, so the owner must outlive
    // the context.
    return {owner.Prompts(), owner.Display(), owner.ButtonImages(),
            [&owner](const QString& line) { owner.ProtokollAddLine(line); }, &owner.SignalDatabase()};
}

void TInstrumentForm::FitFrame()
{
    if (QMdiSubWindow* frame = SubWindow()) {
        frame->adjustSize();
        update();   // a frame that grows around the window leaves the window's new area unpainted
    }
}
