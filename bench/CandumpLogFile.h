#pragma once

#include "traces/CandumpLine.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>

// Writes frames 0 .. count-1 of `frameAt` as a candump log; false when the file cannot be written.
inline bool WriteCandumpLog(const QString& path, int64_t count, const std::function<TCanMsg(int64_t)>& frameAt)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    block.reserve(1 << 21);
    char line[Candump::MaxFormattedLine];
    for (int64_t i = 0; i < count; ++i) {
        block.append(line, qsizetype(Candump::FormatLine(line, frameAt(i), Candump::InterfaceName)));
        if (block.size() >= (1 << 21)) {
            if (file.write(block) != block.size())
                return false;
            block.resize(0);
        }
    }
    return file.write(block) == block.size();
}
