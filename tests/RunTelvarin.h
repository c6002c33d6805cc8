#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The program built beside the tests (TELVARIN_BINARY) run on its command line.
struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QString Err;
};

// Runs the program as a user would from a terminal without a display.
inline TRun RunTelvarin(const QStringList& arguments)
{
    QProcess telvarin;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    telvarin.setProcessEnvironment(environment);
    telvarin.start(QStringLiteral(TELVARIN_BINARY), arguments);
    TRun run;
    if (!telvarin.waitForFinished(60000) || telvarin.exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = telvarin.exitCode();
    run.Out = telvarin.readAllStandardOutput();
    run.Err = QString::fromUtf8(telvarin.readAllStandardError());
    return run;
}
