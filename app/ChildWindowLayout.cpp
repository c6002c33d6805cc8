#include "app/ChildWindowLayout.h"

#include "app/Hauptfenster.h"
#include "ui/ChildForm.h"
#include "ui/EmpfangPrototyp.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

void FitIntoMdiArea(QMdiSubWindow& frame)
{
    const QSize area = frame.mdiArea()->viewport()->size();
    const QSize minimum = frame.minimumSize();
    const QSize size(std::max(std::min(frame.width(), area.width()), minimum.width()),
                     std::max(std::min(frame.height(), area.height()), minimum.height()));
    const QPoint place(std::max(0, std::min(frame.x(), area.width() - size.width())),
                       std::max(0, std::min(frame.y(), area.height() - size.height())));
    if (QRect(place, size) != frame.geometry())
        frame.setGeometry(QRect(place, size));
}

void RestoreChildWindows(TMainForm& main, const QList<TChildWindowRecord>& records)
{
    // While the area is visible, Qt looks for a free place for every new window among
    // all the others (slower with every window) before the record's bounds replace it.
    // Hidden, it leaves windows that have been placed where they are.
    QMdiArea* area = main.MdiArea();
    const bool visible = area->isVisible();
    if (visible)
        area->hide();
    for (const TChildWindowRecord& record : records) {
        TChildForm* window = main.OpenChildWindow(record.Typ);
        if (!window)
            continue;
        // A section without a size keeps the window's own size rather than shrinking it to nothing.
        QMdiSubWindow* frame = window->SubWindow();
        const QSize size(record.Bounds.width() > 0 ? record.Bounds.width() : frame->width(),
                         record.Bounds.height() > 0 ? record.Bounds.height() : frame->height());
        frame->setGeometry(QRect(record.Bounds.topLeft(), size));
        if (auto* receiver = qobject_cast<TEmpfangPrototypForm*>(window))
            receiver->LoadState(record.State);
        window->LoadLayout(record.State);
        // After the state: an instrument's display may decide its size.
        FitIntoMdiArea(*frame);
    }
    if (visible)
        area->show();
}

QList<TChildWindowRecord> ChildWindowRecords(const TMainForm& main)
{
    QList<TChildWindowRecord> records;
    for (TChildForm* window : main.ChildWindows()) {
        TChildWindowRecord record{QString::fromLatin1(window->metaObject()->className()), window->NormalBounds(), {}};
        if (auto* receiver = qobject_cast<TEmpfangPrototypForm*>(window))
            receiver->SaveState(record.State);
        window->SaveLayout(record.State);
        records.append(record);
    }
    return records;
}
