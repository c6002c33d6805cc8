#include "app/WindowRegistry.h"

#include <QMetaObject>

const TWindowRegistry::TEntry* TWindowRegistry::Find(const QString& className) const
{
    for (const TEntry& entry : Entries)
        if (className.compare(QLatin1String(entry.Class->className()), Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}
