#pragma once

#include <QEvent>
#include <QThread>
#include <atomic>
#include <cstdint>

// The tick of the cyclic transmission, posted to the send list's sending thread.
inline constexpr QEvent::Type WM_TIMERTICK = static_cast<QEvent::Type>(QEvent::User + 10);

// Sleeps 1 ms and posts WM_TIMERTICK to its receiver, over and over, until interruption is
// requested. At most one tick waits in the receiver's queue: a busy receiver gets no pile of
// ticks, only one late tick. The ticks only wake the receiver; what is due it tells from a
// clock. The thread reads nothing of the receiver, so its data need no lock. Runs
// from construction; destruction stops it and waits for its end, so the receiver must
// outlive it.
class TTimerThread : public QThread {
public:
    explicit TTimerThread(QObject* window);
    ~TTimerThread() override;

    // For the receiver, once per tick it handles: the next tick may be posted.
    void TakeTick() { TickPending.store(false); }
    // Sleeps the thread has ended so far, posting or not.
    uint64_t Passes() const { return PassCount.load(); }

protected:
    void run() override;

private:
    QObject* const Window;
    std::atomic<bool> TickPending{false};
    std::atomic<uint64_t> PassCount{0};
};
