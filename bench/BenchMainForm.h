#pragma once

#include "app/Hauptfenster.h"
#include "tests/FakeBackend.h"
#include "tests/ScriptedPrompts.h"

#include <QTemporaryDir>
#include <memory>

// The temporary folder of the bench main windows' settings file.
inline const QTemporaryDir& BenchFolder()
{
    static QTemporaryDir folder;
    return folder;
}

inline QString BenchSettingsPath()
{
    return BenchFolder().filePath(QStringLiteral("Telvarin.ini"));
}

// A main window on a fake adapter whose prompts answer everything (the start-up dialog
// too), with its settings in BenchSettingsPath.
inline std::unique_ptr<TMainForm> MakeBenchMainForm()
{
    std::vector<std::unique_ptr<TCanBackend>> backends;
    backends.push_back(std::make_unique<TFakeBackend>());
    TMainFormContext context;
    context.Driver = std::make_unique<TCanDriver>(std::move(backends));
    context.Prompts = std::make_unique<TScriptedPrompts>();
    context.SettingsPath = BenchSettingsPath();
    context.ProgramDir = BenchFolder().path();
    return std::make_unique<TMainForm>(std::move(context));
}
