#include "app/ChildForm.h"

#include "app/Hauptfenster.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

TChildForm::TChildForm(TMainForm& owner)
    : MainForm(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

QMdiSubWindow* TChildForm::SubWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void TChildForm::FormShow()
{
    if (QMdiSubWindow* frame = SubWindow()) {
        frame->showNormal();
        frame->raise();
        frame->mdiArea()->setActiveSubWindow(frame);
    }
}

void TChildForm::AddToWindowMenu()
{
    WindowMenuItem = MainForm.AddWindowMenuItem(this);
}

void TChildForm::closeEvent(QCloseEvent* event)
{
    MainForm.RemoveWindowMenuItem(WindowMenuItem);
    WindowMenuItem = nullptr;
    event->accept();
}
