#include "app/CounterRefresh.h"

#include <algorithm>
#include <chrono>

namespace nimbrel {

bool CounterRefreshThreads::Done::WaitFor(uint32_t milliseconds)
{
    std::unique_lock lock(mutex);
    return signal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return done; });
}

CounterRefreshThreads::~CounterRefreshThreads()
{
    Wait(ExitWaitMilliseconds);
    for (Run& run : m_runs) {
        if (run.done->WaitFor(0))
            run.thread.join();
        else
            run.thread.detach();
    }
}

void CounterRefreshThreads::ForgetEnded()
{
    std::erase_if(m_runs, [](Run& run) {
        if (!run.done->WaitFor(0))
            return false;
        run.thread.join();
        return true;
    });
}

void CounterRefreshThreads::Start(std::function<void()> work)
{
    if (!m_runs.empty())
        m_runs.back().done->WaitFor(m_startWait);
    ForgetEnded();
    auto done = std::make_shared<Done>();
    std::thread thread([work = std::move(work), done] {
        work();
        std::lock_guard lock(done->mutex);
        done->done = true;
        done->signal.notify_all();
    });
    m_runs.push_back({ std::move(thread), std::move(done) });
}

bool CounterRefreshThreads::Wait(uint32_t milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (Run& run : m_runs) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (!run.done->WaitFor(static_cast<uint32_t>(std::max<int64_t>(left, 0))))
            return false;
    }
    ForgetEnded();
    return true;
}

size_t CounterRefreshThreads::Running()
{
    ForgetEnded();
    return m_runs.size();
}

}
