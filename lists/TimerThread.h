#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <cstdint>

// The tick of the cyclic transmission, posted to the send window.
inline constexpr QEvent::Type WM_TIMERTICK = static_cast<QEvent::Type>(QEvent::User + 10);

// Sleeps 1 ms and posts WM_TIMERTICK to its window, over and over, until interruption is
// requested. At most one tick waits in the window's queue: a busy window gets no pile of
// ticks, but one late tick, and TakeTick tells it how much time that tick stands for.
// The thread reads nothing of the window, so the window's data need no lock. Runs from
// construction; destruction stops it and waits for its end, so the window must outlive it.
class TTimerThread : public QThread {
public:
    // A window that was kept busy longer catches up by this much at most.
    static constexpr uint32_t MaxCatchUpMs = 1000;

    explicit TTimerThread(QObject* window);
    ~TTimerThread() override;

    // For the window, once per tick it handles (GUI thread): the whole milliseconds since
    // the tick before (0 when still within the same one), and the next tick may be posted.
    uint32_t TakeTick();

protected:
    void run() override;

private:
    QObject* const Window;
    std::atomic<bool> TickPending{false};
    QElapsedTimer Clock;      // GUI thread only
    qint64 LastTickMs = 0;
};
