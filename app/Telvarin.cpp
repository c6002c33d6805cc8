#include "app/Hauptfenster.h"
#include "app/Prompts.h"
#include "core/SettingsFile.h"
#include "core/SerialBusBackend.h"
#include "core/SimulatorBackend.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Telvarin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Telvarin"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/telvarin.svg")));
    // Qt's own dialogs and window menus (colour dialog, MDI system menu) in German.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    std::vector<std::unique_ptr<TCanBackend>> backends;
    backends.push_back(std::make_unique<TSimulatorBackend>());
    backends.push_back(std::make_unique<TSerialBusBackend>());

    const QFileInfo program(QCoreApplication::applicationFilePath());
    TMainFormContext context;
    context.Driver = std::make_unique<TCanDriver>(std::move(backends));
    context.Prompts = std::make_unique<TQtPrompts>();
    context.SettingsPath = SettingsPathFor(program.absoluteFilePath(), QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    context.ProgramDir = program.absolutePath();

    TMainForm mainForm(std::move(context));
    mainForm.show();
    return app.exec();
}
