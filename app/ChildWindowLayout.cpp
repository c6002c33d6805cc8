#include "app/ChildWindowLayout.h"

#include "app/Hauptfenster.h"
#include "ui/ChildForm.h"
#include "ui/EmpfangPrototyp.h"

#include <QMdiSubWindow>

void RestoreChildWindows(TMainForm& main, const QList<TChildWindowRecord>& records)
{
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
    }
}

QList<TChildWindowRecord> ChildWindowRecords(const TMainForm& main)
{
    QList<TChildWindowRecord> records;
    for (TChildForm* window : main.ChildWindows()) {
        TChildWindowRecord record{QString::fromLatin1(window->metaObject()->className()), window->NormalBounds(), {}};
        if (auto* receiver = qobject_cast<TEmpfangPrototypForm*>(window))
            receiver->SaveState(record.State);
        records.append(record);
    }
    return records;
}
