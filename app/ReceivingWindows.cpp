/*
 * Keeps a list of receiving windows and rebuilds it lazily. Events of the MDI area and Closing
 * merely set Stale; the next ForBatch then takes the child order anew.
 */
#include "app/ReceivingWindows.h"

#include "ui/EmpfangPrototyp.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

TReceivingWindows::TReceivingWindows(QMdiArea& area, TChildOrder childOrder)
    : ChildOrder(std::move(childOrder))
{
    // Sub-windows are children of the viewport: one that is added or closed changes the set.
    area.viewport()->installEventFilter(this);
    // Activation changes the order without adding or removing a child, so the event filter would
    // miss it.
    connect(&area, &QMdiArea::subWindowActivated, this, [this] { Stale = true; });
}

const std::vector<QPointer<TEmpfangPrototypForm>>& TReceivingWindows::ForBatch()
{
    // Cleared before ChildOrder runs, so that a change during the listing marks the list again.
    if (Stale) {
        Stale = false;
        Windows.clear();
        for (TChildForm* window : ChildOrder())
            if (auto* receiver = qobject_cast<TEmpfangPrototypForm*>(window))
                Windows.emplace_back(receiver);
    }
    return Windows;
}

void TReceivingWindows::Closing(const TChildForm* window)
{
    Stale = true;
    // Set to null rather than erased: a batch may be looping over this vector, and erasing would
    // invalidate its iterators.
    for (QPointer<TEmpfangPrototypForm>& receiver : Windows)
        if (receiver == window)
            receiver = nullptr;
}

bool TReceivingWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
        Stale = true;
    // The event is just observed; the base class returns false and the viewport still gets it.
    return QObject::eventFilter(watched, event);
}
