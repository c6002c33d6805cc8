/*
 * Starts the program in the mode its arguments choose. Help, wrong arguments and the command line
 * tools return their exit code from the switch; only the window mode goes on to set up Qt's
 * widgets, the CAN driver and the main form. That setup follows a fixed order, since later steps
 * use the application object and its name.
 */
#include "app/BenchProbe.h"
#include "app/CommandLine.h"
#include "app/ConvertCommandLine.h"
#include "app/GermanTexts.h"
#include "app/Hauptfenster.h"
#include "app/OverviewCommandLine.h"
#include "app/SignalCommandLine.h"
#include "bus/SerialBusBackend.h"
#include "core/SettingsFile.h"
#include "bus/SimulatorBackend.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    // Without TZ the C library reads /etc/localtime again for every local time it
    // works out, and Qt's virtual CAN bus stamps every frame with the local time.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // The modes without a window run without a display.
    switch (CommandLine::ModeOf(argc, argv)) {
    case CommandLine::TMode::Help:
        return CommandLine::Help(stdout);
    case CommandLine::TMode::Wrong:
        return CommandLine::WrongArgument(argv[1], stderr);
    case CommandLine::TMode::Signals: {
        // arguments() needs an application object, and the core one does without a display.
        QCoreApplication app(argc, argv);
        return SignalCommandLine::Run(QCoreApplication::arguments(), stdout, stderr);
    }
    case CommandLine::TMode::Convert: {
        QCoreApplication app(argc, argv);
        return ConvertCommandLine::Run(QCoreApplication::arguments(), stderr);
    }
    case CommandLine::TMode::Overview: {
        QCoreApplication app(argc, argv);
        return OverviewCommandLine::Run(QCoreApplication::arguments(), stdout, stderr);
    }
    case CommandLine::TMode::Window:
        break;
    }
    UseGermanDates();
    QApplication app(argc, argv);
    // Must precede the settings paths below: AppConfigLocation contains the application name.
    QApplication::setApplicationName(QStringLiteral("Telvarin"));
    // No display name: Qt would append it to every caption (" — Telvarin").
    InstallGermanQtTexts(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/telvarin.svg")));

    std::vector<std::unique_ptr<TCanBackend>> backends;
    backends.push_back(std::make_unique<TSimulatorBackend>());
    backends.push_back(std::make_unique<TSerialBusBackend>());

    // applicationFilePath needs the application object, so this cannot move above it.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    TMainFormContext context;
    context.Driver = std::make_unique<TCanDriver>(std::move(backends));
    context.Prompts = std::make_unique<TQtPrompts>();
    const TSettingsPaths settings = SettingsPathsFor(program.absoluteFilePath(), QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    // Reading and writing may use different files, so both paths are passed on.
    context.SettingsPath = settings.Write;
    context.SettingsReadPath = settings.Read;
    context.ProgramDir = program.absolutePath();

    // Declared after `app` and so destroyed before it, as widgets must be. `context` is moved from
    // and not to be used afterwards.
    TMainForm mainForm(std::move(context));
    TBenchProbe::StartFromEnvironment(mainForm.Driver(), &mainForm);
    mainForm.show();
    return app.exec();
}
