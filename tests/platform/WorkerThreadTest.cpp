/*
 * Checks when a thread counts as ended: at once for a handle on no thread, otherwise only after
 * its work and what the work captured have been destroyed.
 */
#include "platform/threads/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace nimbrel::test {
namespace {

TEST(WorkerThread, AHandleOnNoThreadCountsAsEnded)
{
    WorkerThread none;
    EXPECT_FALSE(none);
    EXPECT_FALSE(none.IsRunning());
    EXPECT_TRUE(none.Wait(0));
}

TEST(WorkerThread, TheWorkAndWhatItHoldsAreGoneBeforeTheThreadCountsAsEnded)
{
    auto held = std::make_shared<int>(5);
    std::weak_ptr<int> watch = held;
    std::atomic<bool> go { false };
    WorkerThread worker = WorkerThread::Start([held = std::move(held), &go] {
        while (!go.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(worker);
    EXPECT_FALSE(watch.expired());
    // Close lets go of one handle, not of the thread: the work runs on until go is set, and the
    // copy can still wait for it.
    WorkerThread copy = worker;
    worker.Close();
    EXPECT_FALSE(worker);
    EXPECT_TRUE(copy.IsRunning());
    go = true;
    ASSERT_TRUE(copy.Wait(10000));
    // Whoever waited may free what the work used.
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(WaitForWorkerThreads(10000));
    EXPECT_EQ(RunningWorkerThreadCount(), 0u);
}

}
}
