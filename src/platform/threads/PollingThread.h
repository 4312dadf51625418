#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace nimbrel {

class FileChangeWatch;

// A thread that calls one function to look for what other processes wrote to
// a store, until it is stopped. Once stopped it never starts again.
//
// Given the store's database file, it looks whenever the file changes and
// otherwise sleeps, looking at the latest every SafetyIntervalMs in case a
// change went untold. Where the file cannot be watched (see FileChangeWatch),
// or with no file, it looks every interval.
class PollingThread {
public:
    // The longest sleep while the file is watched, unless the interval is longer.
    static constexpr uint32_t SafetyIntervalMs = 5000;
    // A commit shows only after its last write, which is all a watch tells, so
    // a change is followed by a look every FollowUpStepMs for FollowUpPeriodMs.
    static constexpr uint32_t FollowUpStepMs = 100;
    static constexpr uint32_t FollowUpPeriodMs = 1000;

    PollingThread();
    // Stops and joins the thread.
    ~PollingThread();
    PollingThread(const PollingThread&) = delete;
    PollingThread& operator=(const PollingThread&) = delete;

    // Begins watching `watchedFile` (unless empty), runs `prepare` (may be
    // empty) and starts calling `poll`, unless the thread already runs; all
    // happens under the poller's lock, so no Stop comes in between, and a
    // change after `prepare` is never missed. False, doing nothing, once stopped.
    bool Start(const std::function<void()>& prepare, std::function<void()> poll, const std::string& watchedFile = {});
    // Ends the thread and waits for it; a call of `poll` under way finishes first.
    void Stop();
    // The time between two looks without a watched file (at least 1 ms); a thread waiting wakes to the new one.
    void SetInterval(uint32_t milliseconds);
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    // Whether the running thread wakes on changes of its file: false without
    // one, when it could not be watched, once its watch ended, and once stopped.
    bool IsWatchingFile() const { return m_watchingFile.load(std::memory_order_acquire); }

    // Calls `look` on the caller's thread, never during a call of `poll`: one
    // under way finishes first, so what it found is handled when this returns.
    // `poll` itself may call it.
    void RunExclusive(const std::function<void()>& look);

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped { false };
    uint32_t m_interval { 100 };
    std::function<void()> m_poll;
    std::unique_ptr<FileChangeWatch> m_watch;
    std::thread m_thread;
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_watchingFile { false };
    // Held during every look, by the thread or by RunExclusive.
    std::recursive_mutex m_lookMutex;
};

}
