#pragma once

#include <QObject>
#include <functional>

// Runs `call` on the thread `context` lives on and waits until it has run there; at once when
// that is the calling thread. The thread must run an event loop and never wait for the caller.
// What the caller did before is seen by the call, and what the call did by the caller after.
void RunOnThreadOf(QObject& context, const std::function<void()>& call);
