#pragma once

#include <QEvent>
#include <QThread>

// The tick of the cyclic transmission, posted to the send window.
inline constexpr QEvent::Type WM_TIMERTICK = static_cast<QEvent::Type>(QEvent::User + 10);

// Sleeps 1 ms and posts WM_TIMERTICK to its window, over and over, until interruption is
// requested. It reads nothing else, so the window's data need no lock. Runs from
// construction; destruction stops it and waits for its end, so the window must outlive it.
class TTimerThread : public QThread {
public:
    explicit TTimerThread(QObject* window);
    ~TTimerThread() override;

protected:
    void run() override;

private:
    QObject* const Window;
};
