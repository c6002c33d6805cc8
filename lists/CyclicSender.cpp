/*
 * Sends cyclic rows and frames by hand under one mutex, held through the call to the adapter, so
 * frames and their answers keep one order. Ticks reach Ticker as events on the sending thread, or
 * come through Tick on the caller's; both paths go through TickLocked, Send and Push. Answers pile
 * up until the window, woken by an event, calls Take.
 */
#include "lists/CyclicSender.h"

#include "lists/TimerThread.h"

#include <QCoreApplication>

TCyclicSender::TCyclicSender(TTransmit transmit, QObject& window)
    : TransmitFrame(std::move(transmit))
    , Window(window)
{
    SendingThread.setObjectName(QStringLiteral("SendThread"));   // the name debuggers show
    Ticker.moveToThread(&SendingThread);
    // Ticks wait in the queue until the thread that takes them runs.
    Ticks = std::make_unique<TTimerThread>(&Ticker);
    SendingThread.start();
}

TCyclicSender::~TCyclicSender()
{
    Stop();
}

void TCyclicSender::Stop()
{
    // The thread is joined before Mutex is taken: customEvent may be waiting for it, and wait()
    // under the lock would then never return. A second call, as from the destructor, finds the
    // thread ended.
    SendingThread.quit();
    SendingThread.wait();
    // Under the lock the sending thread last held, so that its end is seen before the ticks go.
    const std::lock_guard lock(Mutex);
    Ticks.reset();
}

void TCyclicSender::HandOver(const TLock&, const std::vector<TSendRow>& rows, bool enabled, bool extendedIds,
                             const TMonotonicClock& clock, bool threadTicks)
{
    // The copy brings DueUs and Countdown along, so rows that missed a Take would set running ones
    // back to older times.
    Schedule = rows;
    Enabled = enabled;
    ExtendedIds = extendedIds;
    Clock = &clock;
    ThreadTicks = threadTicks;
}

void TCyclicSender::Take(const TLock&, std::vector<TAnswer>& answers, std::vector<TSendRow>& rows)
{
    answers.swap(Answers);
    Answers.clear();
    WindowWoken = false;
    // Rows match by index up to the shorter list: with 5 rows and 3 scheduled, the last 2 keep
    // their times.
    for (std::size_t i = 0; i < rows.size() && i < Schedule.size(); ++i) {
        rows[i].DueUs = Schedule[i].DueUs;
        rows[i].Countdown = Schedule[i].Countdown;
    }
}

void TCyclicSender::SendByHand(const TLock&, std::size_t index, const TCanMsg& frame)
{
    Send(index, frame, true);
}

void TCyclicSender::Tick()
{
    const std::lock_guard lock(Mutex);
    TickLocked();
}

void TCyclicSender::TickLocked()
{
    AutoSendTick(Schedule, Enabled, Clock->NowUs(),
                 [this](std::size_t index) { Send(index, ::TransmitFrame(Schedule[index], ExtendedIds), false); },
                 [this](std::size_t index) {
                     TAnswer answer;
                     answer.Kind = Schedule[index].DueUs ? TAnswer::Started : TAnswer::Stopped;
                     answer.Index = index;
                     Push(answer);
                 });
}

void TCyclicSender::Send(std::size_t index, const TCanMsg& frame, bool byHand)
{
    TAnswer answer;
    answer.ByHand = byHand;
    answer.Index = index;
    answer.Frame = frame;
    answer.Result = TransmitFrame(frame);
    Push(answer);
}

// The first answer after a take wakes the window; it takes all that came by then.
void TCyclicSender::Push(const TAnswer& answer)
{
    Answers.push_back(answer);
    if (!std::exchange(WindowWoken, true))
        QCoreApplication::postEvent(&Window, new QEvent(WM_SENDANSWERS));
}

void TCyclicSender::TTicker::customEvent(QEvent* event)
{
    if (event->type() != WM_TIMERTICK)
        return;
    const std::lock_guard lock(Sender.Mutex);
    // The tick is taken even when the window runs the rows itself.
    Sender.Ticks->TakeTick();
    if (Sender.ThreadTicks)
        Sender.TickLocked();
}
