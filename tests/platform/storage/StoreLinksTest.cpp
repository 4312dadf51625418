// Every store of the program folder refuses a file that is a symbolic link, so
// a planted link can neither lead a store out of its folder nor make a file at
// its target.

#include "platform/contacts/ContactStore.h"
#include "platform/messaging/MessageSession.h"
#include "platform/registry/RegistryStore.h"
#include "platform/storage/SqliteConnection.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace nimbrel {
namespace {

// Pairs a store's file name with a function that tries to open it at a path and reports only
// success or failure, so the same checks run over stores with different interfaces.
struct Store {
    const char* file;
    std::function<bool(const std::string& path)> opens;
};

const Store Stores[] = {
    { "registry.db", [](const std::string& path) { return RegistryStore(path).IsOpen(); } },
    { "contacts.db", [](const std::string& path) { return ContactStore::Open(path) != nullptr; } },
    { "messages.db",
        [](const std::string& path) {
            std::unique_ptr<MessageSession> session;
            // Logon answers both by its result and through the session argument; the store counts
            // as open only if the result is not negative and a session was delivered.
            return MessageSession::Logon(path, nullptr, session) >= 0 && session;
        } },
};

TEST(StoreLinks, EveryStoreRefusesALinkAndMakesNothingWhereItPoints)
{
    for (const Store& store : Stores) {
        SCOPED_TRACE(store.file);
        test::TempFolder home;
        // The links lie in one folder and their targets in another, so whatever appears or changes
        // in the second one got there through a link.
        test::TempFolder elsewhere;
        const std::string path = home.Path() + "/" + store.file;
        // This open shows that the store works on a plain path, so the refusals below are due to
        // the links. It also makes the real database that the second case points at.
        ASSERT_TRUE(store.opens(elsewhere.Path() + "/real.db")) << "the store itself opens where it may";
        const auto realSize = std::filesystem::file_size(elsewhere.Path() + "/real.db");
        std::filesystem::create_directory(elsewhere.Path() + "/folder");

        struct Case {
            const char* what;
            std::string target;
        };
        const Case cases[] = {
            { "a dangling link", elsewhere.Path() + "/planted.db" },
            { "a link to a store of another folder", elsewhere.Path() + "/real.db" },
            { "a link to a folder", elsewhere.Path() + "/folder" },
        };
        for (const Case& c : cases) {
            // remove deletes the link and not its target, and does nothing on the first pass, when
            // the path is still free. Without it create_symlink would fail on the name left by the
            // previous case.
            std::filesystem::remove(path);
            std::filesystem::create_symlink(c.target, path);
            EXPECT_FALSE(store.opens(path)) << c.what;
            EXPECT_EQ(storage::DatabaseFileProblem(path), "it is a symbolic link") << c.what;
            // When the store file itself is at fault, the message gives its path once. A fault in
            // a file beside it adds that file's path, as the next test expects.
            EXPECT_EQ(storage::CannotOpenStore("the store", path), "cannot open the store " + path + ": it is a symbolic link");
        }
        EXPECT_FALSE(std::filesystem::exists(elsewhere.Path() + "/planted.db")) << "nothing was made at the link's target";
        EXPECT_EQ(std::filesystem::file_size(elsewhere.Path() + "/real.db"), realSize) << "the other store was not touched";
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path() + "/folder"));
        // SQLite may have left its own side files next to the real database, such as
        // "real.db-wal", so names with that prefix are allowed and everything else fails.
        for (const auto& entry : std::filesystem::directory_iterator(elsewhere.Path()))
            EXPECT_TRUE(entry.path().filename() == "real.db" || entry.path().filename() == "folder"
                || entry.path().filename().string().starts_with("real.db-"))
                << entry.path();
        EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the link itself is left as it is";
    }
}

TEST(StoreLinks, EveryStoreRefusesALinkBesideItAndNamesIt)
{
    for (const Store& store : Stores) {
        // These are the names SQLite gives to the write-ahead log, the shared memory file and the
        // rollback journal. It opens them by itself next to the database, so a link there would be
        // followed even if the database were a regular file.
        for (const char* suffix : { "-wal", "-shm", "-journal" }) {
            const std::string companion = std::string(store.file) + suffix;
            SCOPED_TRACE(companion);
            test::TempFolder home;
            test::TempFolder elsewhere;
            const std::string path = home.Path() + "/" + store.file;
            ASSERT_TRUE(store.opens(path)) << "the store is made and opens";
            // The content is taken after the first open has made the store, and compared once the
            // refused opens are over, to show that they wrote nothing to it.
            const std::string before = home.Read(store.file);
            std::filesystem::create_directory(elsewhere.Path() + "/folder");
            for (const std::string& target : { elsewhere.Path() + "/planted", elsewhere.Path() + "/folder" }) {
                std::filesystem::remove(path + suffix);
                std::filesystem::create_symlink(target, path + suffix);
                EXPECT_FALSE(store.opens(path)) << target;
                const storage::StoreFileProblem problem = storage::FindStoreFileProblem(path);
                // The database is in order here, so the problem must name the companion: for
                // "registry.db" with "-wal" it is the path ending in "registry.db-wal".
                EXPECT_EQ(problem.file, path + suffix);
                EXPECT_EQ(problem.reason, "it is a symbolic link");
                EXPECT_EQ(storage::CannotOpenStore("the store", path),
                    "cannot open the store " + path + ": " + path + suffix + ": it is a symbolic link");
            }
            std::filesystem::remove(path + suffix);
            // A real folder under the companion's name is refused too, but with another reason, so
            // the check covers more than links.
            std::filesystem::create_directory(path + suffix);
            EXPECT_FALSE(store.opens(path)) << "a folder beside it";
            EXPECT_EQ(storage::FindStoreFileProblem(path).reason, "it is not a regular file");
            EXPECT_FALSE(std::filesystem::exists(elsewhere.Path() + "/planted")) << "nothing was made where the links point";
            EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path() + "/folder"));
            EXPECT_EQ(home.Read(store.file), before) << "the store itself is as it was";
            std::filesystem::remove(path + suffix);
            // An empty reason means that no problem was found. The store must then open again, so
            // a refusal leaves no lasting mark.
            EXPECT_EQ(storage::FindStoreFileProblem(path).reason, "");
            EXPECT_TRUE(store.opens(path)) << "once the link is gone the store opens again";
        }
    }
}

TEST(StoreLinks, AMissingStoreIsMadeAsARegularFileOnlyTheUserMayRead)
{
    for (const Store& store : Stores) {
        SCOPED_TRACE(store.file);
        test::TempFolder home;
        const std::string path = home.Path() + "/" + store.file;
        EXPECT_EQ(storage::DatabaseFileProblem(path), "") << "missing: it can be made";
        ASSERT_TRUE(store.opens(path));
        // symlink_status looks at the path itself, whereas status would follow a link and report
        // its target.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
        // Owner read and owner write together are 0600; the comparison is exact, so one extra bit
        // for group or others fails it.
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(storage::DatabaseFileProblem(path), "");
    }
}

}
}
