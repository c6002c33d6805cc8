#include "core/ThreadCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <condition_variable>
#include <mutex>

namespace {

constexpr QEvent::Type RunEvent = QEvent::User;

// Qt hands a call to another thread through its own event queue, which ThreadSanitizer cannot
// follow when Qt is not built with it. So a call is picked up and its end told under one mutex
// made before the first call, which it can. It is held only to hand over, never during a call.
struct THandOver {
    std::mutex Mutex;
    std::condition_variable Finished;
};

THandOver& HandOver()
{
    static THandOver handOver;
    return handOver;
}

// Runs the call it holds when its event arrives on the thread it was moved to.
class TCallRunner : public QObject {
public:
    explicit TCallRunner(const std::function<void()>& call) : Call(call) {}

    void RunOn(QThread* thread)
    {
        moveToThread(thread);
        THandOver& handOver = HandOver();
        std::unique_lock lock(handOver.Mutex);
        QCoreApplication::postEvent(this, new QEvent(RunEvent));
        handOver.Finished.wait(lock, [&] { return Done; });
    }

protected:
    bool event(QEvent* event) override
    {
        THandOver& handOver = HandOver();
        std::unique_lock lock(handOver.Mutex);   // before anything the caller wrote is read
        if (event->type() != RunEvent) {
            lock.unlock();
            return QObject::event(event);
        }
        lock.unlock();
        Call();
        lock.lock();
        Done = true;
        handOver.Finished.notify_all();
        return true;   // the caller may let the runner go once the mutex is free
    }

private:
    const std::function<void()>& Call;
    bool Done = false;
};

} // namespace

void RunOnThreadOf(QObject& context, const std::function<void()>& call)
{
    if (context.thread() == QThread::currentThread()) {
        call();
        return;
    }
    TCallRunner runner(call);
    runner.RunOn(context.thread());
}
