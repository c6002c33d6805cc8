/*
 * Lets tests see how the main window hands messages round: each one offered adds a line to a
 * journal the caller owns, so windows sharing one journal show in which order they were asked.
 */
#pragma once

#include "app/Hauptfenster.h"
#include "ui/EmpfangPrototyp.h"

#include "ui/StatusPanel.h"

// A receiving window that records every offer as "name id FreeIt rx-panel-text".
class TRecordingForm : public TEmpfangPrototypForm {
public:
    TRecordingForm(TMainForm& owner, QString name, QStringList& journal, bool keeps = false)
        : TEmpfangPrototypForm(owner), Main(owner), Name(std::move(name)), Journal(journal), Keeps(keeps)
    {
        setWindowTitle(Name);
        AddToWindowMenu();
    }
    QSize DesignedSize() const override { return QSize(200, 100); }
    void ReceiveMessage(const TCanMessage& message, bool& FreeIt) override
    {
        Journal << QStringLiteral("%1 %2 %3 %4").arg(Name).arg(message.Id, 0, 16).arg(FreeIt).arg(Main.StatusPanels[1]->text());
        // Cleared after the line is written, so the journal shows FreeIt as it was handed in.
        if (Keeps)
            FreeIt = false;
    }

private:
    TMainForm& Main;
    QString Name;
    QStringList& Journal;
    bool Keeps;
};
