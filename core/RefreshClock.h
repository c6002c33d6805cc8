#pragma once

#include <QObject>
#include <QTimer>

// The beat at which what arrived from the bus is brought onto the screen. Requests made
// while a beat is pending are answered by that one beat, 40 ms after the first request
// (25 times a second, which a reader sees as immediate). Everything that repaints on
// the same beat is painted in one pass of the window, not one pass each.
class TRefreshClock : public QObject {
    Q_OBJECT
public:
    static constexpr int PeriodMs = 40;

    explicit TRefreshClock(QObject* parent = nullptr);

    void Request();

signals:
    void Tick();

private:
    QTimer Beat;
};
