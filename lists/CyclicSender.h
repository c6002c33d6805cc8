#pragma once

#include "core/MonotonicClock.h"
#include "lists/SendList.h"

#include <QEvent>
#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TTimerThread;

// Posted to the send window when something happened that it has not taken yet.
inline constexpr QEvent::Type WM_SENDANSWERS = static_cast<QEvent::Type>(QEvent::User + 11);

// The sending side of the send list. A thread of its own runs the cyclic rows on every tick
// of the tick thread and hands their frames straight to the adapter, so a busy window does
// not hold them. It works on a copy of the window's rows: the window hands its rows over
// under the lock whenever it changed them, and takes back, in order, what happened (frames
// with the adapter's answer, rows that began or stopped to run) together with the rows' times.
class TCyclicSender {
public:
    using TTransmit = std::function<TTransmitResult(const TCanMsg&)>;
    using TLock = std::unique_lock<std::mutex>;

    struct TAnswer {
        enum TKind : uint8_t { Sent, Started, Stopped };
        TKind Kind = Sent;
        bool ByHand = false;
        TTransmitResult Result = TTransmitResult::Taken;
        std::size_t Index = 0;
        TCanMsg Frame;
    };

    // `transmit` is called on the sending thread, or on the caller's for a frame by hand;
    // `window` is woken with WM_SENDANSWERS.
    TCyclicSender(TTransmit transmit, QObject& window);
    ~TCyclicSender();

    // Ends the ticks and waits for the frame in flight: nothing is sent after it returns.
    void Stop();

    TLock Lock() { return TLock(Mutex); }
    // The window's rows, its master switch, its identifier mode and its clock; without
    // `threadTicks` only the window's own ticks (Tick) run the rows.
    void HandOver(const TLock& lock, const std::vector<TSendRow>& rows, bool enabled, bool extendedIds,
                  const TMonotonicClock& clock, bool threadTicks);
    // What happened since the last take, in order; the rows get the times they run by.
    void Take(const TLock& lock, std::vector<TAnswer>& answers, std::vector<TSendRow>& rows);
    // Sends one frame of row `index` now, on the caller's thread, in order with the rest.
    void SendByHand(const TLock& lock, std::size_t index, const TCanMsg& frame);
    // One tick at the clock's time, on the caller's thread.
    void Tick();

private:
    class TTicker : public QObject {
    public:
        explicit TTicker(TCyclicSender& sender) : Sender(sender) {}

    protected:
        void customEvent(QEvent* event) override;

    private:
        TCyclicSender& Sender;
    };

    void TickLocked();
    void Send(std::size_t index, const TCanMsg& frame, bool byHand);
    void Push(const TAnswer& answer);

    const TTransmit TransmitFrame;
    QObject& Window;
    std::mutex Mutex;
    // Guarded by Mutex:
    std::vector<TSendRow> Schedule;
    bool Enabled = false;
    bool ExtendedIds = false;
    const TMonotonicClock* Clock = &TMonotonicClock::System();
    bool ThreadTicks = true;
    std::vector<TAnswer> Answers;
    bool WindowWoken = false;

    TTicker Ticker{*this};          // lives on the sending thread
    QThread SendingThread;
    std::unique_ptr<TTimerThread> Ticks;
};
