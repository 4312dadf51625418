#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace nimbrel {

namespace detail {
struct WorkerState;
}

// A handle on a worker thread. The thread runs detached: dropping every
// handle lets it run on to its end (the phone's "close the handle"), and
// waiting on it is bounded. Every worker started here is counted, so the
// program can wait for the ones still running when it exits.
class WorkerThread {
public:
    // A handle on no thread: it counts as ended.
    WorkerThread() = default;

    // Starts the work on a new thread at once. A thread that cannot be
    // started gives a handle on no thread, and the work does not run.
    static WorkerThread Start(std::function<void()> work);

    // Waits until the thread has ended, at most the given milliseconds (real
    // time); true when it has ended or there is none.
    bool Wait(uint32_t milliseconds) const;
    bool IsRunning() const;
    explicit operator bool() const { return m_state != nullptr; }
    // Forgets the thread; it runs on.
    void Close() { m_state.reset(); }

private:
    std::shared_ptr<detail::WorkerState> m_state;
};

// Waits until every worker started through `WorkerThread::Start` has ended,
// at most the given milliseconds in all; true when none runs any more.
bool WaitForWorkerThreads(uint32_t milliseconds);
// How many of them are running now.
size_t RunningWorkerThreadCount();

}
