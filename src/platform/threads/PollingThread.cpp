#include "platform/threads/PollingThread.h"

#include <algorithm>
#include <chrono>

namespace nimbrel {

PollingThread::~PollingThread()
{
    Stop();
}

bool PollingThread::Start(const std::function<void()>& prepare, std::function<void()> poll)
{
    std::lock_guard lock(m_mutex);
    if (m_stopped)
        return false;
    if (m_thread.joinable())
        return true;
    if (prepare)
        prepare();
    m_poll = std::move(poll);
    m_thread = std::thread([this] { Loop(); });
    m_running.store(true, std::memory_order_release);
    return true;
}

void PollingThread::Stop()
{
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_running.store(false, std::memory_order_release);
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void PollingThread::SetInterval(uint32_t milliseconds)
{
    {
        std::lock_guard lock(m_mutex);
        m_interval = std::max<uint32_t>(milliseconds, 1);
    }
    m_wake.notify_all();
}

void PollingThread::Loop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopped) {
        m_wake.wait_for(lock, std::chrono::milliseconds(m_interval));
        if (m_stopped)
            break;
        lock.unlock();
        m_poll();
        lock.lock();
    }
}

}
