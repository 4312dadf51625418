#include "platform/threads/PollingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace nimbrel {
namespace {

// Waits (real time, bounded) until the condition holds.
template<typename Condition>
bool Eventually(Condition condition)
{
    for (int i = 0; i < 10000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

TEST(PollingThread, PollsUntilStoppedAndNeverStartsAgain)
{
    PollingThread poller;
    poller.SetInterval(1);
    std::atomic<int> polls { 0 };
    int prepared = 0;
    EXPECT_TRUE(poller.Start([&] { ++prepared; }, [&] { ++polls; }));
    EXPECT_TRUE(poller.IsRunning());
    // A second start while it runs prepares nothing and starts nothing more.
    EXPECT_TRUE(poller.Start([&] { ++prepared; }, [&] { polls += 1000; }));
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(Eventually([&] { return polls.load() >= 3; }));
    poller.Stop();
    EXPECT_FALSE(poller.IsRunning());
    const int stoppedAt = polls.load();
    EXPECT_LT(stoppedAt, 1000);
    EXPECT_FALSE(poller.Start([&] { ++prepared; }, [&] { ++polls; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(polls.load(), stoppedAt);
    EXPECT_EQ(prepared, 1);
}

TEST(PollingThread, AShorterIntervalWakesAWaitingThreadAndStopDoesNotWaitForTheInterval)
{
    PollingThread poller;
    poller.SetInterval(60 * 60 * 1000);
    std::atomic<int> polls { 0 };
    ASSERT_TRUE(poller.Start({}, [&] { ++polls; }));
    poller.SetInterval(0); // taken as 1 ms
    EXPECT_TRUE(Eventually([&] { return polls.load() >= 2; }));
    poller.SetInterval(60 * 60 * 1000);
    const auto start = std::chrono::steady_clock::now();
    poller.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}
}
