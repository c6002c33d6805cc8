/*
 * Gives a child window its ties to the MDI area and to its owner: it finds its frame through its
 * widget parent, comes to the front on request, and reports its closing before Qt deletes it.
 */
#include "app/ChildForm.h"

#include "app/ChildOwner.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

TChildForm::TChildForm(TChildOwner& owner)
    : OwnerForm(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

QMdiSubWindow* TChildForm::SubWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void TChildForm::FormShow()
{
    // A form without an MDI frame is left as it is.
    if (QMdiSubWindow* frame = SubWindow()) {
        frame->showNormal();
        frame->raise();
        frame->mdiArea()->setActiveSubWindow(frame);
    }
}

void TChildForm::AddToWindowMenu()
{
    WindowMenuItem = OwnerForm.AddWindowMenuItem(this);
}

void TChildForm::closeEvent(QCloseEvent* event)
{
    OwnerForm.ChildWindowClosing(this);
    event->accept();
}
