/*
 * Runs PollingThread with real threads and real waiting, since starting, waking, stopping and
 * excluding can only be seen while a second thread is at work. The tests hand Start a preparing
 * callable, a polling callable and in some cases a file path, then judge the thread by counters
 * and flags those callables change. Expected events are awaited with generous limits, so a passing
 * run ends early and only a failing one uses the full time. For the file watch, two SQLite
 * connections to one database play the watching program and an outside writer.
 */
#include "platform/threads/PollingThread.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace nimbrel {
namespace {

// Waits (real time, bounded) until the condition holds.
template<typename Condition>
bool Eventually(Condition condition)
{
    // The condition is evaluated many times and once more at the end, so it must be repeatable.
    // Ten thousand sleeps of 1 ms give it at least ten seconds.
    for (int i = 0; i < 10000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

TEST(PollingThread, PollsUntilStoppedAndNeverStartsAgain)
{
    // What the thread's calls touch outlives the thread, which ends with the poller.
    std::atomic<int> polls { 0 };
    // A plain int is enough because the test reads it straight after Start, relying on the
    // preparation being finished by then.
    int prepared = 0;
    PollingThread poller;
    poller.SetInterval(1);
    EXPECT_TRUE(poller.Start([&] { ++prepared; }, [&] { ++polls; }));
    EXPECT_TRUE(poller.IsRunning());
    // A second start while it runs prepares nothing and starts nothing more.
    EXPECT_TRUE(poller.Start([&] { ++prepared; }, [&] { polls += 1000; }));
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(Eventually([&] { return polls.load() >= 3; }));
    poller.Stop();
    EXPECT_FALSE(poller.IsRunning());
    const int stoppedAt = polls.load();
    // The refused callable adds 1000 a time, so a single run of it would break this bound.
    EXPECT_LT(stoppedAt, 1000);
    EXPECT_FALSE(poller.Start([&] { ++prepared; }, [&] { ++polls; }));
    // Twenty intervals long, so a thread that was still polling would have moved the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(polls.load(), stoppedAt);
    EXPECT_EQ(prepared, 1);
}

TEST(PollingThread, AShorterIntervalWakesAWaitingThreadAndStopDoesNotWaitForTheInterval)
{
    std::atomic<int> polls { 0 };
    PollingThread poller;
    poller.SetInterval(60 * 60 * 1000);
    ASSERT_TRUE(poller.Start({}, [&] { ++polls; }));
    poller.SetInterval(0); // taken as 1 ms
    EXPECT_TRUE(Eventually([&] { return polls.load() >= 2; }));
    // Back to an hour, so a Stop that sat out the interval would far exceed the ten seconds
    // allowed below.
    poller.SetInterval(60 * 60 * 1000);
    const auto start = std::chrono::steady_clock::now();
    poller.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

constexpr uint32_t AnHour = 60 * 60 * 1000;

// A SQLite connection of its own, as another process would have.
class Connection {
public:
    explicit Connection(const std::string& path)
    {
        EXPECT_EQ(sqlite3_open(path.c_str(), &m_database), SQLITE_OK);
        // A statement that meets the other connection's lock retries for up to five seconds
        // instead of failing at once.
        sqlite3_busy_timeout(m_database, 5000);
    }
    ~Connection() { sqlite3_close(m_database); }
    bool Execute(const char* sql) { return sqlite3_exec(m_database, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // SQLite changes this number when a different connection commits, not for the connection's own
    // commits, so only values read through the same connection can be compared. Gives -1 if no row
    // comes back.
    int64_t DataVersion()
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_database, "PRAGMA data_version", -1, &statement, nullptr);
        int64_t version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return version;
    }

private:
    sqlite3* m_database { nullptr };
};

TEST(PollingThread, AnotherConnectionsCommitWakesAPollerThatWouldOtherwiseSleepAnHour)
{
    test::TempFolder folder;
    const std::string path = folder.Path() + "/store.db";
    // The modes commit differently: WAL appends to a side file, DELETE writes the database itself.
    // The second round reuses the file, hence IF NOT EXISTS.
    for (const char* journal : { "PRAGMA journal_mode = WAL", "PRAGMA journal_mode = DELETE" }) {
        Connection program(path);
        Connection tool(path);
        ASSERT_TRUE(tool.Execute(journal));
        ASSERT_TRUE(tool.Execute("CREATE TABLE IF NOT EXISTS t(x)"));
        std::mutex mutex;
        std::condition_variable seen;
        int64_t noted = -1;
        bool changed = false;
        PollingThread poller;
        poller.SetInterval(AnHour);
        ASSERT_TRUE(poller.Start([&] { noted = program.DataVersion(); },
            [&] {
                // A look of the store: has another connection committed since?
                if (program.DataVersion() == noted)
                    return;
                std::lock_guard lock(mutex);
                changed = true;
                seen.notify_all();
            },
            path));
        ASSERT_TRUE(poller.IsWatchingFile()) << journal;
        ASSERT_TRUE(tool.Execute("INSERT INTO t VALUES(1)"));
        std::unique_lock lock(mutex);
        // The predicate is checked before waiting, so a commit noticed earlier is not lost. The
        // lock is declared after the poller and thus released first, letting a last look take the
        // mutex while the poller shuts down.
        EXPECT_TRUE(seen.wait_for(lock, std::chrono::seconds(20), [&] { return changed; })) << journal;
    }
}

TEST(PollingThread, AFileThatCannotBeWatchedIsPolledEveryInterval)
{
    test::TempFolder folder;
    std::atomic<int> polls { 0 };
    PollingThread poller;
    poller.SetInterval(1);
    ASSERT_TRUE(poller.Start({}, [&] { ++polls; }, folder.Path() + "/missing/store.db"));
    EXPECT_FALSE(poller.IsWatchingFile());
    EXPECT_TRUE(Eventually([&] { return polls.load() >= 3; }));
}

TEST(PollingThread, WhenTheWatchEndsThePollerFallsBackToItsInterval)
{
    test::TempFolder folder;
    folder.Write("inner/store.db", "");
    std::atomic<int> polls { 0 };
    PollingThread poller;
    poller.SetInterval(1);
    ASSERT_TRUE(poller.Start({}, [&] { ++polls; }, folder.Path() + "/inner/store.db"));
    ASSERT_TRUE(poller.IsWatchingFile());
    std::filesystem::remove_all(folder.Path() + "/inner");
    EXPECT_TRUE(Eventually([&] { return !poller.IsWatchingFile(); }));
    // Watching, a change brings a look every FollowUpStepMs for a second; unwatched, one every millisecond.
    const int from = polls.load();
    const auto start = std::chrono::steady_clock::now();
    while (polls.load() < from + 200 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(polls.load(), from + 200);
}

TEST(PollingThread, ALookOfTheCallerNeverRunsDuringOneOfTheThread)
{
    std::atomic<bool> inPoll { false };
    std::atomic<bool> overlapped { false };
    std::atomic<int> polls { 0 };
    PollingThread poller;
    poller.SetInterval(1);
    ASSERT_TRUE(poller.Start({}, [&] {
        // The flag spans the whole look, including the nested call, whose sleep gives the caller's
        // fifty attempts time to collide with it.
        inPoll = true;
        // The thread's own look may ask for one too.
        poller.RunExclusive([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
        inPoll = false;
        ++polls;
    }));
    for (int i = 0; i < 50; ++i)
        poller.RunExclusive([&] {
            if (inPoll)
                overlapped = true;
        });
    EXPECT_TRUE(Eventually([&] { return polls.load() >= 3; }));
    EXPECT_FALSE(overlapped);
}

}
}
