/*
 * Checks how counter refreshes follow one another: a new start waits a limited time for the one
 * before it, the counts run one at a time, and a stop ends them all. Two tests put BlockingCount
 * in place of the count, which holds a refresh inside its count until the test releases it or
 * stops it. The last test uses the program's own window and looks for the repaint request a
 * finished refresh posts.
 */
#include "ProgramFixture.h"

#include "app/AppMessages.h"
#include "app/CounterRefresh.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace nimbrel::test {
namespace {

// A count that blocks until released (or stopped) and records how many run at once.
class BlockingCount {
public:
    void operator()(CounterRefreshKind kind, const std::atomic<bool>& stop)
    {
        // The kind is recorded and announced before the wait, so WaitForCounts can return while
        // this count is still held. The wait gives up the mutex, which lets the test read the
        // records meanwhile.
        std::unique_lock lock(m_mutex);
        ++m_running;
        m_mostAtOnce = std::max(m_mostAtOnce, m_running);
        m_kinds.push_back(kind);
        m_changed.notify_all();
        // The stop flag is set from outside without a notification on this condition variable, so
        // a waiter sees it only when something wakes it, as Poke does.
        m_changed.wait(lock, [&] { return m_released || stop.load(); });
        --m_running;
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        // Stays set, so a count that begins after the release does not block.
        m_released = true;
        m_changed.notify_all();
    }
    // Wakes waiters to look at the stop flag again.
    void Poke() { m_changed.notify_all(); }
    bool WaitForCounts(size_t count)
    {
        // Counts are included once they have begun, finished or not. After ten seconds the wait
        // gives up and returns false, so a failure cannot hang the test.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_kinds.size() >= count; });
    }
    int MostAtOnce()
    {
        std::lock_guard lock(m_mutex);
        return m_mostAtOnce;
    }
    std::vector<CounterRefreshKind> Kinds()
    {
        std::lock_guard lock(m_mutex);
        return m_kinds;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running { 0 };
    int m_mostAtOnce { 0 };
    bool m_released { false };
    std::vector<CounterRefreshKind> m_kinds;
};

TEST(CounterRefresh, AStartWaitsForTheRefreshBeforeAtMostTheBoundAndTheyCountInTurn)
{
    auto count = std::make_shared<BlockingCount>();
    CounterRefresh refresh;
    refresh.SetCountFunction([count](CounterRefreshKind kind, const std::atomic<bool>& stop) { (*count)(kind, stop); });
    refresh.SetWaitBound(50);
    refresh.Start(CounterRefreshKind::Sms, WindowHandle {});
    ASSERT_TRUE(count->WaitForCounts(1));
    const auto before = std::chrono::steady_clock::now();
    refresh.Start(CounterRefreshKind::CallLog, WindowHandle {});
    const auto waited = std::chrono::steady_clock::now() - before;
    // The interface waited for the bound, not for the blocked count.
    EXPECT_GE(waited, std::chrono::milliseconds(45));
    EXPECT_LT(waited, std::chrono::milliseconds(3000));
    EXPECT_EQ(refresh.StartedCount(), 2u);
    // The second refresh is included although it is still waiting for its turn to count.
    EXPECT_EQ(refresh.RunningCount(), 2u);
    // The second refresh counts only once the first is done.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(count->Kinds().size(), 1u);
    count->Release();
    ASSERT_TRUE(count->WaitForCounts(2));
    EXPECT_EQ(count->Kinds(), (std::vector { CounterRefreshKind::Sms, CounterRefreshKind::CallLog }));
    EXPECT_EQ(count->MostAtOnce(), 1);
    EXPECT_TRUE(refresh.Stop(10000));
    EXPECT_EQ(refresh.RunningCount(), 0u);
}

TEST(CounterRefresh, StopEndsEveryRefreshAlsoTheOnesWhoseWaitRanOut)
{
    auto count = std::make_shared<BlockingCount>();
    CounterRefresh refresh;
    refresh.SetCountFunction([count](CounterRefreshKind kind, const std::atomic<bool>& stop) { (*count)(kind, stop); });
    refresh.SetWaitBound(10);
    for (int i = 0; i < 3; ++i)
        refresh.Start(CounterRefreshKind::Sms, WindowHandle {});
    ASSERT_TRUE(count->WaitForCounts(1));
    EXPECT_EQ(refresh.RunningCount(), 3u);
    // Stop keeps this thread busy, so another one has to wake the blocked count. It does so for
    // about a second, 200 turns of 5 ms.
    std::thread poke([count] {
        for (int i = 0; i < 200; ++i) {
            count->Poke();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_TRUE(refresh.Stop(10000));
    poke.join();
    EXPECT_EQ(refresh.RunningCount(), 0u);
    // The waiting ones saw the stop and counted nothing.
    EXPECT_EQ(count->Kinds().size(), 1u);
    // A start after the stop is ignored: the number started stays at the three from the loop.
    refresh.Start(CounterRefreshKind::Sms, WindowHandle {});
    EXPECT_EQ(refresh.StartedCount(), 3u);
}

TEST_F(ProgramTest, EachRefreshAsksForAWholeRepaintWhenItHasCounted)
{
    ContactWindow& window = Open();
    window.CounterRefreshes().Start(CounterRefreshKind::CallLog, m_handle);
    for (int i = 0; i < 1000 && window.CounterRefreshes().RunningCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(window.CounterRefreshes().RunningCount(), 0u);
    Message message;
    bool repaint = false;
    // Takes out every repaint request and remembers whether one had both parameters zero, the form
    // that asks for the whole window.
    while (PeekMessage(message, m_handle, RepaintRequestMessage, RepaintRequestMessage, PeekMode::Remove))
        repaint = repaint || (message.wParam == 0 && message.lParam == 0);
    EXPECT_TRUE(repaint);
}

}
}
