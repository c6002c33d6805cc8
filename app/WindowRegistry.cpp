/*
 * Finds a registered window class by name, the first match winning, and recognises receiving
 * windows by their base class.
 */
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
    // Only the direct base counts; a deeper descendant gives false.
    const QMetaObject* base = formClass->superClass();
    return base && std::strcmp(base->className(), "TEmpfangPrototypForm") == 0;
}
