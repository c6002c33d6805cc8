#pragma once

#include "core/CanMessage.h"
#include "databases/SignalDatabase.h"
#include "core/Settings.h"
#include "core/ValueFormat.h"

#include <QString>
#include <cstdint>

class QAction;
class QLineEdit;
class QWidget;
class TCanDriver;
class TChildForm;
class TImageList;
class TPrompts;
class TRefreshClock;

// What a child window may ask of the window that owns it. The main window implements
// it; child windows never see more of the main window than this.
class TChildOwner {
public:
    // Opens (or brings forward) a window of the class; null for an unknown class.
    virtual TChildForm* OpenChildWindow(const QString& className) = 0;
    // The window's "Fenster" menu entry: added once its caption is set, gone when it closes.
    virtual QAction* AddWindowMenuItem(TChildForm* window) = 0;
    virtual void ChildWindowClosing(TChildForm* window) = 0;

    // A line in the log window; dropped while no log window is open.
    virtual void ProtokollAddLine(const QString& text) = 0;
    // Frames go to the adapter through the driver, from any thread.
    virtual TCanDriver& Driver() const = 0;
    // A frame the adapter took: "TxMsg" counts it.
    virtual void CountTransmitted() = 0;
    // A frame was refused in listen-only mode: the status bar says so, and where to change it.
    virtual void ShowListenOnlyRefusal() = 0;
    // The window's StatusText() changed: the status bar shows it while the window is the active one.
    virtual void ChildStatusChanged(TChildForm* window) = 0;

    virtual const TDisplaySettings& Display() const = 0;
    virtual const TSettings& Settings() const = 0;
    virtual TPrompts& Prompts() const = 0;
    // The loaded DBC databases; windows hear of a change through SignalDatabaseChanged().
    virtual const TSignalDatabase& SignalDatabase() const = 0;

    virtual const TImageList& ToolImageList() const = 0;
    virtual const TImageList& ButtonImages() const = 0;
    virtual const TImageList& CheckerImages() const = 0;
    virtual const TImageList& USBImages() const = 0;
    // The beat on which windows bring received frames onto the screen.
    virtual TRefreshClock& RefreshClock() = 0;

    QString FormatId(uint32_t id) const { return ::FormatId(id, Display()); }
    // A received frame's identifier: an extended one with all its digits in either mode.
    QString FormatId(const TCanMessage& message) const
    {
        return ::FormatId(message.Id, Display(), message.Flags & ExtendedFlag);
    }
    QString FormatDataByte(uint8_t value) const { return ::FormatDataByte(value, Display().DataRadix); }
    // Identifier edit boxes keep the identifier's value in their "Tag" property.
    static uint32_t ControlTag(const QWidget* control);
    void ShowIdInControl(QLineEdit* control) const;
    static void ParseControlTag(QLineEdit* control, uint32_t limit);

    // File names offered by the next file dialog of their kind; shared by all windows
    // of that kind and not stored.
    QString LastReceiveLogFile;
    QString LastSendListFile;

protected:
    ~TChildOwner() = default;
};
