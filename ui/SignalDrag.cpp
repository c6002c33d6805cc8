/*
 * Packs a message and a signal name into drag data under a MIME type of its own and reads them
 * back, split at a newline.
 */
#include "ui/SignalDrag.h"

#include <QMimeData>

namespace {

const QString SignalMimeType = QStringLiteral("application/x-telvarin-signal");

} // namespace

QMimeData* SignalMimeData(const QString& message, const QString& signal)
{
    auto* data = new QMimeData;
    data->setData(SignalMimeType, (message + QLatin1Char('\n') + signal).toUtf8());
    data->setText(message + QLatin1Char('.') + signal);
    return data;
}

bool SignalFromMimeData(const QMimeData* data, QString& message, QString& signal)
{
    if (!data || !data->hasFormat(SignalMimeType))
        return false;
    const QStringList names = QString::fromUtf8(data->data(SignalMimeType)).split(QLatin1Char('\n'));
    // A newline inside either name would give more than two parts and is refused, with message and
    // signal left untouched.
    if (names.size() != 2 || names[1].isEmpty())
        return false;
    message = names[0];
    signal = names[1];
    return true;
}
