#pragma once

#include "app/Hauptfenster.h"
#include "tests/FakeBackend.h"
#include "tests/ScriptedPrompts.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// A main window on fake adapters and scripted prompts, with its settings in a
// temporary folder.
class MainFormFixture : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    TFakeBackend* Backend = nullptr;
    TScriptedPrompts* Prompts = nullptr;
    std::unique_ptr<TMainForm> Main;

    void CreateMainForm(QVector<TAdapterInfo> adapters = {{"FAKE0001", "Testadapter"}},
                        std::vector<std::unique_ptr<TCanBackend>> extraBackends = {})
    {
        auto backend = std::make_unique<TFakeBackend>(std::move(adapters));
        Backend = backend.get();
        std::vector<std::unique_ptr<TCanBackend>> backends;
        backends.push_back(std::move(backend));
        for (auto& extra : extraBackends)
            backends.push_back(std::move(extra));
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        TMainFormContext context;
        context.Driver = std::make_unique<TCanDriver>(std::move(backends));
        context.Prompts = std::move(prompts);
        context.SettingsPath = Folder.filePath("Telvarin.ini");
        context.ProgramDir = Folder.path();
        Main = std::make_unique<TMainForm>(std::move(context));
        Main->show();
        QApplication::setActiveWindow(Main.get());
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        Main.reset();
        QCoreApplication::processEvents();
    }

    QString Panel(int index) const { return Main->StatusPanels[index]->text(); }

    void Press(const QKeySequence& keys)
    {
        const QKeyCombination combination = keys[0];
        QTest::keyClick(Main.get(), combination.key(), combination.keyboardModifiers());
        QCoreApplication::processEvents();
    }
};
