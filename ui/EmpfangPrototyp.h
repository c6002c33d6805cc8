#pragma once

#include "core/CanMessage.h"
#include "ui/ChildForm.h"

#include <QStringList>

// Base of every window that is offered received frames.
class TEmpfangPrototypForm : public TChildForm {
    Q_OBJECT
public:
    using TChildForm::TChildForm;

    // A window that keeps the frame stores its own copy and clears FreeIt.
    virtual void ReceiveMessage(const TCanMessage& message, bool& FreeIt);
    // An error frame (ErrorFlag): offered apart, so that no window takes it for data.
    virtual void ReceiveErrorFrame(const TCanMessage& message, bool& FreeIt);
    // Appends the window's state as Name=Value lines.
    virtual void SaveState(QStringList& state);
    virtual void LoadState(const QStringList& state);
};
