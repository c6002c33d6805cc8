#include "app/WindowRegistry.h"

#include <cstring>

const TWindowRegistry::TEntry* TWindowRegistry::Find(const QString& className) const
{
    for (const TEntry& entry : Entries)
        if (className.compare(QLatin1String(entry.Class->className()), Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

bool TWindowRegistry::IsReceivingWindowClass(const QMetaObject* formClass)
{
    for (const QMetaObject* base = formClass->superClass(); base; base = base->superClass())
        if (std::strcmp(base->className(), "TEmpfangPrototypForm") == 0)
            return true;
    return false;
}
