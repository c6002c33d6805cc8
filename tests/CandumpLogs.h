#pragma once

#include "traces/CandumpLine.h"
#include "tests/DriverFrames.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <string>

// Candump logs made for the tests of reading and replaying them.
namespace CandumpLogs {

inline std::string Format(const TCanMsg& frame)
{
    char line[Candump::MaxFormattedLine];
    return std::string(line, Candump::FormatLine(line, frame, Candump::InterfaceName));
}

inline QString WriteFile(const QTemporaryDir& folder, const QString& name, const QByteArray& content)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

const qsizetype LongLineLengths[] = {4095, 4097, 10000, 3 * 1024 * 1024};

// Five frames, a line of `length` characters that is no frame, then 1000 frames more; all
// within a millisecond, so that a replay plays them at once.
inline QByteArray LogWithALongLine(qsizetype length)
{
    QByteArray log;
    for (int i = 0; i < 1005; ++i) {
        if (i == 5)
            log += QByteArray(length, 'A') + '\n';
        log += Format(Frame(uint32_t(i), 2, {uint8_t(i), uint8_t(i >> 8)}, 7, uint32_t(i)));
    }
    return log;
}

}
