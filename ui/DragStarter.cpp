/*
 * Filters a widget's mouse events: a left press stores its point, a move far enough from it starts
 * the drag, and a release or another button's press forgets it.
 */
#include "ui/DragStarter.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

TDragStarter::TDragStarter(QWidget* widget, TData data) : QObject(widget), Widget(widget), Data(std::move(data))
{
    widget->installEventFilter(this);
}

bool TDragStarter::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        PressedAt.reset();
        if (mouse->button() == Qt::LeftButton)
            PressedAt = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!PressedAt || !(mouse->buttons() & Qt::LeftButton)
            || (mouse->position().toPoint() - *PressedAt).manhattanLength() < QApplication::startDragDistance())
            break;
        QMimeData* data = Data(*PressedAt);
        // Cleared before exec(), which runs its own event loop: one press asks for data once at
        // most, even when the answer is null.
        PressedAt.reset();
        if (!data)
            break;
        auto* drag = new QDrag(Widget);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        // Only the move that started a drag is kept from the widget.
        return true;
    }
    case QEvent::MouseButtonRelease:
        PressedAt.reset();
        break;
    default:
        break;
    }
    return false;
}
