#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nimbrel {

class ICountedContactList;

// Ties the refresh threads to the list they count into: a thread reaches the
// list only under the mutex, and the window cuts the tie before the list goes.
struct CountingLink {
    std::mutex mutex;
    ICountedContactList* list { nullptr };
};

// The short-lived threads of the SMS and call-log refreshes. Starting one
// first waits a bounded time for the one started before (of either kind), so
// the user interface never blocks longer than that; one that is still running
// then is let go and runs beside the new one.
class CounterRefreshThreads {
public:
    CounterRefreshThreads() = default;
    // Waits for the threads at most ExitWaitMilliseconds in all and lets go of the rest.
    ~CounterRefreshThreads();
    CounterRefreshThreads(const CounterRefreshThreads&) = delete;
    CounterRefreshThreads& operator=(const CounterRefreshThreads&) = delete;

    // Waits for the previous thread (at most StartWaitMilliseconds), then runs the work on a new one.
    void Start(std::function<void()> work);
    // Waits at most the milliseconds for every thread; true when none runs.
    bool Wait(uint32_t milliseconds);
    // Threads started and not yet seen to end.
    size_t Running();

    static constexpr uint32_t StartWaitMilliseconds = 5000;
    static constexpr uint32_t ExitWaitMilliseconds = 2000;
    // How long Start waits for the previous thread. Tests only.
    void SetStartWaitForTests(uint32_t milliseconds) { m_startWait = milliseconds; }

private:
    struct Done {
        std::mutex mutex;
        std::condition_variable signal;
        bool done { false };
        bool WaitFor(uint32_t milliseconds);
    };
    struct Run {
        std::thread thread;
        std::shared_ptr<Done> done;
    };
    void ForgetEnded();

    std::vector<Run> m_runs;
    uint32_t m_startWait { StartWaitMilliseconds };
};

}
