#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The beat at which what arrived from the bus is brought onto the screen: at most 25
// times a second (every 40 ms, which a reader sees as immediate). A request is answered
// by the next beat, 40 ms after the one before or at once after a pause; requests made
// while a beat is pending share it. Everything that repaints on the same beat is painted
// in one pass of the window, not one pass each.
class TRefreshClock : public QObject {
    Q_OBJECT
public:
    static constexpr int PeriodMs = 40;
    static constexpr int EarlyMs = 2;

    explicit TRefreshClock(QObject* parent = nullptr);

    void Request();
    // After a batch of frames: a beat due within EarlyMs comes now, in the wakeup that
    // brought the frames, instead of in a wakeup of its own just after it.
    void BatchDone();

signals:
    void Tick();

private:
    void Fire();

    QTimer Beat;
    QElapsedTimer SinceBeat;
};
