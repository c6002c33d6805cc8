#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// Writes a whole file for a test and answers its path.
inline QString WriteTestFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    return path;
}

// The whole file; empty when it cannot be read.
inline QByteArray ReadTestFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The frame lines ("Rx", "ErrorFrame") of the ASC file can-utils' log2asc makes of a
// candump log, blanks folded; the conversion must end cleanly.
inline QStringList Log2AscFrameLines(const QString& log2asc, const QString& logPath, const QString& ascPath)
{
    QProcess convert;
    convert.start(log2asc, {QStringLiteral("-I"), logPath, QStringLiteral("-O"), ascPath, QStringLiteral("can0")});
    EXPECT_TRUE(convert.waitForFinished(60000));
    EXPECT_EQ(convert.exitCode(), 0);
    EXPECT_EQ(convert.readAllStandardError(), QByteArray());
    QStringList frames;
    for (const QByteArray& line : ReadTestFile(ascPath).split('\n'))
        if (line.contains(" Rx ") || line.contains("ErrorFrame"))
            frames << QString::fromLatin1(line).simplified();
    return frames;
}
