#include "app/CounterRefresh.h"

#include "platform/files/SystemInfo.h"
#include "platform/window/WindowSystem.h"

#include <chrono>

namespace nimbrel {

CounterRefresh::CounterRefresh() = default;

CounterRefresh::~CounterRefresh()
{
    Stop(DefaultWaitBound);
}

void CounterRefresh::Start(CounterRefreshKind kind, WindowHandle window)
{
    if (m_shared->stop.load())
        return;
    // The user interface waits here at most the bound; a refresh still
    // running then goes on beside the new one.
    if (m_previous)
        m_previous.Wait(m_waitBound);
    m_previous.Close();
    std::erase_if(m_threads, [](const WorkerThread& thread) { return !thread.IsRunning(); });

    WorkerThread thread = WorkerThread::Start([shared = m_shared, count = m_count, kind, window] {
        {
            std::lock_guard turn(shared->counting);
            if (shared->stop.load())
                return;
            if (count)
                count(kind, shared->stop);
        }
        if (!shared->stop.load())
            PostMessage(window, RepaintRequestMessage, 0, 0);
    });
    if (!thread)
        return;
    ++m_started;
    m_previous = thread;
    m_threads.push_back(std::move(thread));
}

bool CounterRefresh::Stop(uint32_t milliseconds)
{
    m_shared->stop.store(true);
    m_previous.Close();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    bool allEnded = true;
    for (const WorkerThread& thread : m_threads) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (!thread.Wait(static_cast<uint32_t>(std::max<int64_t>(left, 0))))
            allEnded = false;
    }
    if (!allEnded)
        DebugOutput(std::string_view("A counter refresh did not end in time."));
    else
        m_threads.clear();
    return allEnded;
}

size_t CounterRefresh::RunningCount() const
{
    size_t running = 0;
    for (const WorkerThread& thread : m_threads)
        running += thread.IsRunning() ? 1 : 0;
    return running;
}

}
