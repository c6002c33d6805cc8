#include "ui/ChildForm.h"

#include "ui/ChildOwner.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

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

QRect TChildForm::NormalBounds() const
{
    const QMdiSubWindow* frame = SubWindow();
    if (!frame)
        return QRect();
    const bool normal = !(frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    return normal || !NormalFrameBounds.isValid() ? frame->geometry() : NormalFrameBounds;
}

bool TChildForm::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        AdoptFrame(SubWindow());
    return QWidget::event(event);
}

void TChildForm::AdoptFrame(QMdiSubWindow* frame)
{
    if (!frame)
        return;
    // Qt's system menu binds Ctrl+W and others to closing, minimising and moving the
    // window: they would take the program's shortcuts and close a window without a word.
    if (QMenu* menu = frame->systemMenu())
        for (QAction* action : menu->actions())
            action->setShortcuts({});
    frame->installEventFilter(this);
}

bool TChildForm::eventFilter(QObject* watched, QEvent* event)
{
    // A minimised or maximised frame forgets the bounds it had; they are kept here.
    if (watched == SubWindow() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QMdiSubWindow* frame = SubWindow();
        if (!(frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
            NormalFrameBounds = frame->geometry();
    }
    return QWidget::eventFilter(watched, event);
}
