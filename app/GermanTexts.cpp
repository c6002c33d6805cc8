/*
 * Sets the process's LC_TIME to German and installs Qt's German catalogue on the application; a
 * translator whose catalogue cannot be loaded is deleted at once and false is returned.
 */
#include "app/GermanTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void UseGermanDates()
{
    qputenv("LC_TIME", "de_DE.UTF-8");
}

bool InstallGermanQtTexts(QCoreApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
