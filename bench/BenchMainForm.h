#pragma once

#include "app/Hauptfenster.h"
#include "tests/FakeBackend.h"
#include "tests/ScriptedPrompts.h"

#include <QTemporaryDir>
#include <memory>

// A main window on a fake adapter whose prompts answer everything (the start-up dialog
// too), with its settings in a temporary folder.
inline std::unique_ptr<TMainForm> MakeBenchMainForm()
{
    std::vector<std::unique_ptr<TCanBackend>> backends;
    backends.push_back(std::make_unique<TFakeBackend>());
    TMainFormContext context;
    context.Driver = std::make_unique<TCanDriver>(std::move(backends));
    context.Prompts = std::make_unique<TScriptedPrompts>();
    static QTemporaryDir folder;
    context.SettingsPath = folder.filePath(QStringLiteral("Telvarin.ini"));
    context.ProgramDir = folder.path();
    return std::make_unique<TMainForm>(std::move(context));
}
