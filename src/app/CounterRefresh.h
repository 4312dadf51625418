#pragma once

#include "platform/threads/WorkerThread.h"
#include "platform/window/Messages.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nimbrel {

// What a counter refresh counts: the SMS of the inbox or the call log.
enum class CounterRefreshKind { Sms, CallLog };

// The SMS and call counters of the contact list, recounted on short-lived
// worker threads so that reading the stores never blocks the interface
// (`SmsCountRefreshThread`, `CallLogRefreshThread`). A refresh counts, then
// asks its window for a whole repaint.
//
// Starting waits for the refresh started before, at most the wait bound;
// when that runs out the new one starts anyway. Refreshes that overlap so
// still count one after the other, never at once, and each stays among the
// threads that Stop waits for.
class CounterRefresh {
public:
    static constexpr uint32_t DefaultWaitBound = 5000;

    // Counts one kind on the worker. It reads the stores outside the contact
    // list's lock and changes rows and their counters only under the list's
    // own lock (`SmartListControl::RowLock`), so it never changes the list at
    // the same time as the loading thread; it returns soon once `stop` is set.
    using CountFunction = std::function<void(CounterRefreshKind kind, const std::atomic<bool>& stop)>;

    CounterRefresh();
    ~CounterRefresh();
    CounterRefresh(const CounterRefresh&) = delete;
    CounterRefresh& operator=(const CounterRefresh&) = delete;

    // Set before the first refresh (user interface thread); refreshes running keep the one they started with.
    void SetCountFunction(CountFunction count) { m_count = std::move(count); }
    void SetWaitBound(uint32_t milliseconds) { m_waitBound = milliseconds; }

    // Waits for the previous refresh (at most the wait bound), then starts one
    // that counts the kind and posts WM_USER+1000 (0, 0) to the window.
    // Nothing once Stop has been called.
    void Start(CounterRefreshKind kind, WindowHandle window);
    // Asks every refresh started to stop and waits for them all, at most the
    // given milliseconds in all; true when none runs any more.
    bool Stop(uint32_t milliseconds);

    // Refreshes started so far, and how many of them still run.
    size_t StartedCount() const { return m_started; }
    size_t RunningCount() const;

private:
    // What the workers share with the refresh; it lives as long as the last of them.
    struct Shared {
        std::atomic<bool> stop { false };
        // Held while a refresh counts: overlapping refreshes take turns.
        std::mutex counting;
    };

    std::shared_ptr<Shared> m_shared { std::make_shared<Shared>() };
    CountFunction m_count;
    uint32_t m_waitBound { DefaultWaitBound };
    WorkerThread m_previous;
    // Every refresh that may still run, the closed ones included.
    std::vector<WorkerThread> m_threads;
    size_t m_started { 0 };
};

}
