/*
 * Checks a watch that reports changes to a database file and its journals, using real files in a
 * temporary folder. Each test makes a watch, causes something in the folder or calls Interrupt,
 * and then reads the outcome from Wait as Changed, Interrupted or TimedOut. Notices and interrupts
 * are both kept until a Wait takes them, so a test can act first and wait afterwards on the same
 * thread. IsWatching tells separately whether the watch is still in force.
 */
#include "platform/files/FileChangeWatch.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

namespace nimbrel {
namespace {

using Wake = FileChangeWatch::Wake;

// Long enough never to end a wait that something will end; a wait that ends by it fails the test.
constexpr uint32_t Generous = 10000;

class FileChangeWatchTest : public ::testing::Test {
protected:
    std::string DatabasePath() const { return m_folder.Path() + "/store.db"; }

    // Each test gets a fixture of its own, and so a fresh folder with nothing left from the test
    // before.
    test::TempFolder m_folder;
};

TEST_F(FileChangeWatchTest, TheDatabaseAndItsJournalsAreToldAndOtherFilesOfTheFolderAreNot)
{
    m_folder.Write("store.db", "main");
    m_folder.Write("store.db-wal", "wal");
    m_folder.Write("store.db-journal", "journal");
    const std::string folder = m_folder.Path();
    struct Case {
        const char* what;
        std::function<void()> act;
        bool told;
    };
    // The cases share one folder and run in order: the journal must be removed before it can be
    // created, and once the database is renamed away the later cases run without it. A watch must
    // therefore also start while its file is absent.
    const std::vector<Case> cases = {
        { "the database written", [&] { m_folder.Write("store.db", "main 2"); }, true },
        { "the write-ahead log written", [&] { m_folder.Write("store.db-wal", "wal 2"); }, true },
        { "the rollback journal removed", [&] { std::filesystem::remove(folder + "/store.db-journal"); }, true },
        { "the rollback journal created", [&] { m_folder.Write("store.db-journal", "journal"); }, true },
        { "the database replaced by a rename", [&] {
              // Writing store.db.new is not told, as the name is not a watched one; the rename
              // onto store.db is what counts.
              m_folder.Write("store.db.new", "replacement");
              std::filesystem::rename(folder + "/store.db.new", folder + "/store.db");
          }, true },
        { "the database renamed away", [&] { std::filesystem::rename(folder + "/store.db", folder + "/store.db.old"); }, true },
        { "the shared-memory index written", [&] { m_folder.Write("store.db-shm", "index"); }, false },
        { "another database written", [&] { m_folder.Write("other.db", "other"); }, false },
        { "a name that only begins like it", [&] { m_folder.Write("store.dbx", "x"); }, false },
        { "a log of another name", [&] { m_folder.Write("store.db-wal2", "x"); }, false },
        { "a subfolder made", [&] { std::filesystem::create_directory(folder + "/store.db.d"); }, false },
    };
    for (const Case& test : cases) {
        // A new watch for each case, so that notices left from the last case cannot be taken for
        // this one's.
        FileChangeWatch watch(DatabasePath());
        ASSERT_TRUE(watch.IsWatching()) << test.what;
        test.act();
        // A notice is queued by the time the call that caused it returns.
        if (test.told)
            EXPECT_EQ(watch.Wait(Generous), Wake::Changed) << test.what;
        else
            EXPECT_EQ(watch.Wait(0), Wake::TimedOut) << test.what;
        EXPECT_TRUE(watch.IsWatching()) << test.what;
    }
}

TEST_F(FileChangeWatchTest, AnInterruptEndsTheWaitWhetherItCameBeforeOrDuring)
{
    FileChangeWatch watch(DatabasePath());
    ASSERT_TRUE(watch.IsWatching());
    watch.Interrupt();
    EXPECT_EQ(watch.Wait(Generous), Wake::Interrupted);
    EXPECT_EQ(watch.Wait(0), Wake::TimedOut) << "one interrupt ends one wait";

    // The thread may interrupt before or during the wait, and either must end it. The hour's limit
    // is far beyond any delay in starting a thread, so a time-out cannot pass for success.
    std::thread other([&] { watch.Interrupt(); });
    EXPECT_EQ(watch.Wait(60 * 60 * 1000), Wake::Interrupted);
    // Destroying a thread that was not joined would end the program.
    other.join();
}

TEST_F(FileChangeWatchTest, AFileThatCannotBeWatchedSaysSoAndStillTakesInterrupts)
{
    m_folder.Write("plain", "a file, not a folder");
    // The folder is missing, is a plain file, or is not named at all. In none of these does Wait
    // report a change, yet Interrupt still works, so a waiting thread can be stopped in the same
    // way.
    for (const std::string& path : { m_folder.Path() + "/missing/store.db", m_folder.Path() + "/plain/store.db", std::string() }) {
        FileChangeWatch watch(path);
        EXPECT_FALSE(watch.IsWatching()) << path;
        EXPECT_EQ(watch.Wait(0), Wake::TimedOut) << path;
        watch.Interrupt();
        EXPECT_EQ(watch.Wait(Generous), Wake::Interrupted) << path;
    }
}

TEST_F(FileChangeWatchTest, TheWatchEndsWhenItsFolderGoesAndThatIsToldAsAChange)
{
    // The database lies in a subfolder, so that its folder can be removed while the fixture's own
    // stays.
    m_folder.Write("inner/store.db", "main");
    FileChangeWatch watch(m_folder.Path() + "/inner/store.db");
    ASSERT_TRUE(watch.IsWatching());
    std::filesystem::remove_all(m_folder.Path() + "/inner");
    // Removing the files is told first; the loss of the watch follows.
    while (watch.IsWatching())
        ASSERT_EQ(watch.Wait(Generous), Wake::Changed);
    // The loss itself was told as the last change, and after it an ended watch has nothing more to
    // say.
    EXPECT_EQ(watch.Wait(0), Wake::TimedOut);
}

TEST_F(FileChangeWatchTest, ALinkToTheDatabaseWatchesTheFolderWhereItReallyIs)
{
    m_folder.Write("real/store.db", "main");
    std::filesystem::create_directory(m_folder.Path() + "/linked");
    std::filesystem::create_symlink(m_folder.Path() + "/real/store.db", m_folder.Path() + "/linked/store.db");
    FileChangeWatch watch(m_folder.Path() + "/linked/store.db");
    ASSERT_TRUE(watch.IsWatching());
    // Nothing is touched in the folder of the link, so only a watch that followed the link to its
    // target hears of this.
    m_folder.Write("real/store.db-wal", "wal");
    EXPECT_EQ(watch.Wait(Generous), Wake::Changed);
}

}
}
