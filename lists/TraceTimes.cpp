/*
 * Turns epoch milliseconds into display text, in the computer's own time zone.
 */
#include "lists/TraceTimes.h"

#include <QDateTime>

QString TWallTime::Text(int64_t wallMs)
{
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz"));
}
