#pragma once

#include "app/Hauptfenster.h"
#include "tests/FakeBackend.h"
#include "tests/ManualClock.h"
#include "tests/ScriptedPrompts.h"

#include <QFile>
#include "ui/StatusPanel.h"
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// A main window on fake adapters and scripted prompts, with its settings in a
// temporary folder.
class MainFormFixture : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    // The screen beat's time stands still unless a test moves it: a beat asked for after
    // the first comes from its timer, never at the end of a batch because the machine
    // happened to be slow since the beat before.
    TManualClock ScreenTime;
    const TMonotonicClock* ReplayTime = nullptr;   // what a replay paces itself by; null: the system's
    TFakeBackend* Backend = nullptr;
    TScriptedPrompts* Prompts = nullptr;
    std::unique_ptr<TMainForm> Main;
    // Without a settings file the Info dialog (and the error box of the missing readme)
    // would come with every main window; tests of the start-up clear this or write
    // their own file.
    bool SkipInfoAtStart = true;
    // Answers modal dialogs from the main window's creation on (the Info dialog at start).
    std::function<int(QDialog&)> OnModalAtStart;

    virtual QString SettingsPath() const { return Folder.filePath("Telvarin.ini"); }

    void CreateMainForm(QVector<TAdapterInfo> adapters = {{"FAKE0001", "Testadapter"}},
                        std::vector<std::unique_ptr<TCanBackend>> extraBackends = {})
    {
        if (SkipInfoAtStart && !QFile::exists(SettingsPath())) {
            QFile settings(SettingsPath());
            if (settings.open(QIODevice::WriteOnly))
                settings.write("[Allgemein]\nLizenz=0\n");
        }
        auto backend = std::make_unique<TFakeBackend>(std::move(adapters));
        Backend = backend.get();
        std::vector<std::unique_ptr<TCanBackend>> backends;
        backends.push_back(std::move(backend));
        for (auto& extra : extraBackends)
            backends.push_back(std::move(extra));
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Prompts->OnModal = OnModalAtStart;
        TMainFormContext context;
        context.Driver = std::make_unique<TCanDriver>(std::move(backends));
        context.Prompts = std::move(prompts);
        context.SettingsPath = SettingsPath();
        context.ProgramDir = Folder.path();
        context.ScreenTime = &ScreenTime;
        if (ReplayTime)
            context.ReplayTime = ReplayTime;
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
