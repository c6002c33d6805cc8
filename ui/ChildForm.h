#pragma once

#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>

class QAction;
class QMdiSubWindow;
class TChildOwner;

// Base of every child window of the main window: its "Fenster" menu entry, bringing it
// forward, and freeing it when closed.
class TChildForm : public QWidget {
    Q_OBJECT
public:
    explicit TChildForm(TChildOwner& owner);

    TChildOwner& Owner() const { return OwnerForm; }
    QMdiSubWindow* SubWindow() const;

    // Outer size when created by the main window, and the smallest size allowed.
    virtual QSize DesignedSize() const = 0;
    virtual QSize MinimumFormSize() const { return QSize(); }

    // Brings the window to the front in its normal state.
    void FormShow();

    // Runs once the window has its frame in the MDI area, before the frame is shown.
    virtual void PrepareFrame(QMdiSubWindow&) {}

    // Bounds inside the main window's client area in the normal state, also while the
    // window is minimised or maximised: what the settings file keeps.
    QRect NormalBounds() const;

    // What else of the window comes back after a restart (an instrument's "Aktiv", the send
    // list's rows), as Name=Value lines in its section of the settings file. Read from
    // all the section's lines, after a receiving window's state.
    virtual void SaveLayout(QStringList&) const {}
    virtual void LoadLayout(const QStringList&) {}

    // Message lists re-size their data columns after a change of radix or identifier mode.
    virtual void DatenSpaltenAnpassen() {}
    // Databases were loaded or removed: message pointers held from before are gone.
    virtual void SignalDatabaseChanged() {}
    // What the status bar shows while the window is the active one; empty: nothing.
    virtual QString StatusText() const { return {}; }

    QAction* WindowMenuItem = nullptr;

protected:
    // Call at the end of the derived constructor, once the caption is set.
    void AddToWindowMenu();
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AdoptFrame(QMdiSubWindow* frame);

    TChildOwner& OwnerForm;
    QRect NormalFrameBounds;
};
