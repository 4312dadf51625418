/*
 * Starts detached threads and lets callers wait for one of them or for them all. Start counts the
 * worker, and the thread, once its work is done, marks its own state ended, lowers the count and
 * signals under one lock. Handles share that state with the thread, so either may outlive the
 * other.
 */
#include "platform/threads/WorkerThread.h"

#include "platform/files/SystemInfo.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace nimbrel {

namespace detail {

struct WorkerState {
    bool ended { false };
};

}

namespace {

// One lock and one signal for every worker: ends are rare and waits are short.
struct WorkerRegistry {
    std::mutex mutex;
    std::condition_variable ended;
    size_t running { 0 };
};

WorkerRegistry& Registry()
{
    // Never destroyed: a detached worker may end after static destruction began.
    static WorkerRegistry* registry = new WorkerRegistry;
    return *registry;
}

}

WorkerThread WorkerThread::Start(std::function<void()> work)
{
    WorkerRegistry& registry = Registry();
    auto state = std::make_shared<detail::WorkerState>();
    {
        std::lock_guard lock(registry.mutex);
        // Counted before the thread exists, so a quick worker cannot lower the count first and a
        // wait right after Start already includes this one.
        ++registry.running;
    }
    try {
        std::thread([state, work = std::move(work)]() mutable {
            if (work)
                work();
            // The work and what it captured go before anyone is told it ended.
            work = nullptr;
            WorkerRegistry& registry = Registry();
            std::lock_guard lock(registry.mutex);
            state->ended = true;
            --registry.running;
            registry.ended.notify_all();
        }).detach();
    } catch (const std::system_error& error) {
        DebugOutput(std::string_view(error.what()));
        std::lock_guard lock(registry.mutex);
        // Takes the count back, or WaitForWorkerThreads would wait for a worker that never ran.
        --registry.running;
        return {};
    }
    WorkerThread handle;
    handle.m_state = std::move(state);
    return handle;
}

bool WorkerThread::Wait(uint32_t milliseconds) const
{
    if (!m_state)
        return true;
    WorkerRegistry& registry = Registry();
    std::unique_lock lock(registry.mutex);
    // The signal is shared, so another worker's end wakes this wait too; the predicate sends it
    // back to sleep for the time left.
    return registry.ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_state->ended; });
}

bool WorkerThread::IsRunning() const
{
    if (!m_state)
        return false;
    std::lock_guard lock(Registry().mutex);
    return !m_state->ended;
}

bool WaitForWorkerThreads(uint32_t milliseconds)
{
    WorkerRegistry& registry = Registry();
    std::unique_lock lock(registry.mutex);
    // A count of zero at the start returns true without waiting.
    return registry.ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return registry.running == 0; });
}

size_t RunningWorkerThreadCount()
{
    WorkerRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    return registry.running;
}

}
