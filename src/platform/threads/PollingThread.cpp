/*
 * Runs a caller's function on its own thread, woken by a file watch or by a timed wait. Start sets
 * up the watch, then runs the preparation, then launches Loop; Stop raises the flag, interrupts
 * whichever wait is under way and joins. m_mutex guards the flag, the interval and the thread
 * handle, and Loop lets go of it while waiting or polling. A second lock, m_lookMutex, keeps polls
 * and RunExclusive calls apart.
 */
#include "platform/threads/PollingThread.h"

#include "platform/files/FileChangeWatch.h"

#include <algorithm>
#include <chrono>

namespace nimbrel {

// Defined here because destroying m_watch needs the complete FileChangeWatch, which the header
// only declares.
PollingThread::PollingThread() = default;

PollingThread::~PollingThread()
{
    Stop();
}

bool PollingThread::Start(const std::function<void()>& prepare, std::function<void()> poll, const std::string& watchedFile)
{
    // Held while prepare runs, so prepare must not call Start, Stop or SetInterval on this object.
    std::lock_guard lock(m_mutex);
    if (m_stopped)
        return false;
    if (m_thread.joinable())
        return true;
    // Watching begins before `prepare` notes where the store stands.
    if (!watchedFile.empty())
        m_watch = std::make_unique<FileChangeWatch>(watchedFile);
    m_watchingFile.store(m_watch && m_watch->IsWatching(), std::memory_order_release);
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
        m_watchingFile.store(false, std::memory_order_release);
        thread = std::move(m_thread);
        if (m_watch)
            m_watch->Interrupt();
    }
    m_wake.notify_all();
    if (thread.joinable()) {
        thread.join();
        // Only the caller that ended the thread lets go of the watch it used.
        std::lock_guard lock(m_mutex);
        m_watch.reset();
    }
}

void PollingThread::SetInterval(uint32_t milliseconds)
{
    {
        std::lock_guard lock(m_mutex);
        m_interval = std::max<uint32_t>(milliseconds, 1);
        if (m_watch)
            m_watch->Interrupt();
    }
    m_wake.notify_all();
}

void PollingThread::RunExclusive(const std::function<void()>& look)
{
    std::lock_guard looking(m_lookMutex);
    look();
}

void PollingThread::Loop()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point followUntil = Clock::time_point::min();
    std::unique_lock lock(m_mutex);
    while (!m_stopped) {
        bool look = true;
        if (m_watch && m_watch->IsWatching()) {
            // With an interval of 100 the quiet wait is 5000 ms; after a change it is 100 ms until
            // a second has passed without another one. An interval of 8000 gives a quiet wait of
            // 8000.
            const uint32_t wait = Clock::now() < followUntil ? FollowUpStepMs : std::max(m_interval, SafetyIntervalMs);
            lock.unlock();
            const FileChangeWatch::Wake wake = m_watch->Wait(wait);
            lock.lock();
            if (wake == FileChangeWatch::Wake::Changed)
                followUntil = Clock::now() + std::chrono::milliseconds(FollowUpPeriodMs);
            // An interrupt only brings a new interval or the end.
            look = wake != FileChangeWatch::Wake::Interrupted;
            if (!m_watch->IsWatching())
                m_watchingFile.store(false, std::memory_order_release);
        } else {
            m_wake.wait_for(lock, std::chrono::milliseconds(m_interval));
        }
        if (m_stopped)
            break;
        if (!look)
            continue;
        // Released during the poll, so Stop can raise its flag and SetInterval can return without
        // waiting for it.
        lock.unlock();
        {
            std::lock_guard looking(m_lookMutex);
            m_poll();
        }
        lock.lock();
    }
}

}
