#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace nimbrel {

// A thread that calls one function every interval until it is stopped, for a
// store that looks for what other processes wrote. Once stopped it never
// starts again.
class PollingThread {
public:
    PollingThread() = default;
    // Stops and joins the thread.
    ~PollingThread();
    PollingThread(const PollingThread&) = delete;
    PollingThread& operator=(const PollingThread&) = delete;

    // Runs `prepare` (may be empty) and starts calling `poll` every interval,
    // unless the thread already runs; both happen under the poller's lock, so
    // no Stop comes in between. False, doing nothing, once stopped.
    bool Start(const std::function<void()>& prepare, std::function<void()> poll);
    // Ends the thread and waits for it; a call of `poll` under way finishes first.
    void Stop();
    // The time between two calls (at least 1 ms); a thread waiting wakes to the new one.
    void SetInterval(uint32_t milliseconds);
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped { false };
    uint32_t m_interval { 100 };
    std::function<void()> m_poll;
    std::thread m_thread;
    std::atomic<bool> m_running { false };
};

}
