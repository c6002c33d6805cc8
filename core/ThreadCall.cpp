#include "core/ThreadCall.h"

#include <QThread>

// Qt hands the call over through its own event queue, which ThreadSanitizer cannot see when
// Qt is not built with it; the hand-over is told to it here. One address serves every call.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TELVARIN_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TELVARIN_TSAN 1
#endif

#ifdef TELVARIN_TSAN
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
namespace {
char HandOver;
void Release() { __tsan_release(&HandOver); }
void Acquire() { __tsan_acquire(&HandOver); }
}
#else
namespace {
void Release() {}
void Acquire() {}
}
#endif

void RunOnThreadOf(QObject& context, const std::function<void()>& call)
{
    if (context.thread() == QThread::currentThread()) {
        call();
        return;
    }
    Release();
    QMetaObject::invokeMethod(&context, [&call] {
        Acquire();
        call();
        Release();
    }, Qt::BlockingQueuedConnection);
    Acquire();
}
