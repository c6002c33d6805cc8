#pragma once

#include <QString>

class QMimeData;

// A signal of the databases dragged from one window into another (a list's "Signale" row
// into a graph), by the names it is stored under.
QMimeData* SignalMimeData(const QString& message, const QString& signal);
// False when the data carries no signal.
bool SignalFromMimeData(const QMimeData* data, QString& message, QString& signal);
