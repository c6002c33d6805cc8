#pragma once

#include "instruments/EmpfangPrototyp.h"

#include <QString>
#include <functional>
#include <vector>

class TChildOwner;

// Window classes by name, so that a window can be created from its class name.
class TWindowRegistry {
public:
    struct TEntry {
        const QMetaObject* Class = nullptr;
        std::function<TChildForm*(TChildOwner&)> Create;
        bool AlwaysNew = false;   // receiving windows: every command opens another one
    };

    template <class Form>
    void Register()
    {
        const QMetaObject* formClass = &Form::staticMetaObject;
        Entries.push_back({formClass, [](TChildOwner& owner) -> TChildForm* { return new Form(owner); },
                           formClass->inherits(&TEmpfangPrototypForm::staticMetaObject)});
    }

    // Letter case is ignored; an unknown name gives null.
    const TEntry* Find(const QString& className) const;

private:
    std::vector<TEntry> Entries;
};
