// Where the single-instance lock and socket live, and what another local user
// can do about them: nothing.

#include "platform/files/FileSystem.h"
#include "platform/ipc/InstanceChannel.h"
#include "InstanceNames.h"
#include "platform/ipc/PrivateFolder.h"
#include "support/AnotherUser.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace nimbrel {
namespace {

// XDG_RUNTIME_DIR as a test sets it (unset for nothing), restored afterwards.
class ScopedRuntimeFolder {
public:
    // The old value is copied into m_previous before the environment changes, because setenv and
    // unsetenv may invalidate the pointer that getenv returned.
    explicit ScopedRuntimeFolder(const std::optional<std::string>& path)
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            m_previous = old;
        if (path)
            setenv("XDG_RUNTIME_DIR", path->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    ~ScopedRuntimeFolder()
    {
        if (m_previous)
            setenv("XDG_RUNTIME_DIR", m_previous->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

private:
    // Empty when the variable was not set at construction. The destructor then removes it again,
    // which is not the same as leaving it set to an empty string.
    std::optional<std::string> m_previous;
};

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
// bits and keeps the permission, set-id and sticky bits: 040700 becomes 0700. If lstat fails, the
// zeroed struct gives 0, which matches no mode expected here.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(PrivateFolder, OnlyAFolderOfThisUserClosedToOthersIsUsed)
{
    test::TempFolder temp;
    const std::string base = temp.Path();
    std::filesystem::create_directory(base + "/open");
    // The modes are set with chmod after creation, since a new folder's mode otherwise depends on
    // the umask of whoever runs the tests.
    chmod((base + "/open").c_str(), 0755);
    std::filesystem::create_directory(base + "/private");
    chmod((base + "/private").c_str(), 0700);
    std::filesystem::create_directory_symlink(base + "/private", base + "/link");
    temp.Write("file", "");
    std::filesystem::create_directory(base + "/foreign");
    chmod((base + "/foreign").c_str(), 0700);
    // Giving a folder away needs privileges. Without them the folder stays this user's own with
    // mode 0700, so the last row of the table expects it to be usable instead of refused.
    const bool chowned = chown((base + "/foreign").c_str(), test::AnotherUserId, test::AnotherUserId) == 0;

    struct Case {
        const char* name;
        std::string path;
        bool create;
        bool usable;
        // An empty string is found at position 0 of every reason, so such a row checks only that
        // the folder is refused.
        const char* problem; // part of the reason given
    };
    const Case cases[] = {
        { "a missing folder is made, mode 0700", base + "/made", true, true, "" },
        { "a missing folder is not made for a caller that only looks", base + "/absent", false, false, "" },
        { "an existing private folder", base + "/private", false, true, "" },
        { "a folder others may enter", base + "/open", true, false, "mode" },
        { "a link, even to a private folder", base + "/link", true, false, "link" },
        { "a file", base + "/file", true, false, "" },
        { "a folder of another user", base + "/foreign", true, !chowned, chowned ? "another user" : "" },
    };
    for (const Case& c : cases) {
        std::string problem;
        auto folder = PrivateFolder::Open(c.path, c.create, &problem);
        EXPECT_EQ(folder.has_value(), c.usable) << c.name << ": " << problem;
        if (folder) {
            EXPECT_EQ(ModeOf(c.path), 0700u) << c.name;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        }
    }
    // This folder was opened with create set, so the check shows that a refusal does not tighten
    // the mode of a folder that already exists.
    EXPECT_EQ(ModeOf(base + "/open"), 0755u) << "a refused folder is left as it was";
}

// The three blocks build on each other and must keep their order: the first makes the folder under
// the runtime folder, the second makes the one in the program folder, and the third expects to
// find both without making either.
TEST(PrivateFolder, TheRuntimeFolderComesFirstAndTheProgramFolderAfter)
{
    test::TempFolder home;
    test::TempFolder runtime;
    test::ScopedProgramFolder scoped(home.Path());
    // The expected path goes through the program's path conversions, so the comparison does not
    // depend on how the temporary folder's path happens to be spelled.
    const std::string inProgramFolder = MapPath(CanonicalPath(FromLinuxPath(home.Path()))) + "/.instance";
    {
        ScopedRuntimeFolder xdg(runtime.Path());
        auto folders = PrivateFolder::Candidates(true);
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_EQ(folders[0].Path(), runtime.Path() + "/nimbrel");
        EXPECT_FALSE(std::filesystem::exists(inProgramFolder)) << "only the first usable folder is made";
    }
    {
        // A runtime folder others may enter is passed over.
        chmod(runtime.Path().c_str(), 0755);
        // The "nimbrel" folder inside is still there from the first block, so it is the mode of
        // the runtime folder around it that rules it out.
        ScopedRuntimeFolder xdg(runtime.Path());
        auto folders = PrivateFolder::Candidates(true);
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_EQ(folders[0].Path(), inProgramFolder);
    }
    {
        // Both exist: a second start with another environment still finds the running one.
        chmod(runtime.Path().c_str(), 0700);
        ScopedRuntimeFolder xdg(runtime.Path());
        // With false nothing is made, and the list does not stop at the first usable folder: a
        // caller that looks for a running instance gets each place it could be in.
        auto folders = PrivateFolder::Candidates(false);
        ASSERT_EQ(folders.size(), 2u);
        EXPECT_EQ(folders[0].Path(), runtime.Path() + "/nimbrel");
        EXPECT_EQ(folders[1].Path(), inProgramFolder);
    }
}

TEST(InstanceRendezvous, AProgramFolderTooDeepForASocketAddressStillHoldsTheLock)
{
    test::TempFolder temp;
    std::string deep = temp.Path();
    // On Linux sun_path holds 108 bytes, so the path grows to at least 324. Each added component
    // is 32 characters, well within the 255 a file name may have, so only the total length is out
    // of the ordinary.
    while (deep.size() < 3 * sizeof(sockaddr_un::sun_path))
        deep += "/a-folder-with-a-rather-long-name";
    std::filesystem::create_directories(deep);
    test::ScopedProgramFolder scoped(deep);
    // With no runtime folder, the deep program folder is the only place left for the lock and the
    // socket.
    ScopedRuntimeFolder xdg(std::nullopt);
    const std::string name = UniqueName("deep");
    InstanceStart first = InstanceChannel::Start(name);
    ASSERT_TRUE(first.channel);
    EXPECT_TRUE(first.channel->SocketPath().starts_with(deep + "/.instance/"));
    std::mutex mutex;
    int told = 0;
    first.channel->SetHandler([&](const InstanceRequest&) {
        std::lock_guard lock(mutex);
        ++told;
        return true;
    });
    // Both starts happen in one process, so the refusal has to come from a lock that also
    // conflicts within its own process.
    InstanceStart second = InstanceChannel::Start(name);
    EXPECT_FALSE(second.channel);
    EXPECT_TRUE(second.anotherRuns);
    EXPECT_TRUE(InstanceChannel::SendToRunning(name, "g_nblGoToSms", 0, 0));
    std::lock_guard lock(mutex);
    // One request comes from the second start, which tells the running instance about itself, and
    // one from SendToRunning.
    EXPECT_EQ(told, 2);
}

TEST(InstanceRendezvous, AStartWithAnotherRuntimeFolderStillFindsTheRunningInstance)
{
    test::TempFolder home;
    test::TempFolder runtime;
    test::ScopedProgramFolder scoped(home.Path());
    const std::string name = UniqueName("environments");
    // Declared outside the block so that the channel outlives the environment it was started in.
    InstanceStart first;
    {
        ScopedRuntimeFolder xdg(std::nullopt);
        first = InstanceChannel::Start(name);
        ASSERT_TRUE(first.channel);
    }
    first.channel->SetHandler([](const InstanceRequest&) { return true; });
    // This runtime folder is usable, empty and first in the order. A start that took the lock
    // there without looking in the program folder too would become a second running instance.
    ScopedRuntimeFolder xdg(runtime.Path());
    InstanceStart second = InstanceChannel::Start(name);
    EXPECT_FALSE(second.channel);
    EXPECT_TRUE(second.anotherRuns);
    EXPECT_TRUE(InstanceChannel::SendToRunning(name, "g_nblGoToSms", 0, 0));
}

TEST(InstanceRendezvous, TheFilesGoWithTheRunningInstance)
{
    test::TempFolder home;
    test::ScopedProgramFolder scoped(home.Path());
    ScopedRuntimeFolder xdg(std::nullopt);
    auto channel = InstanceChannel::TryBecomeServer(UniqueName("tidy"));
    ASSERT_TRUE(channel);
    EXPECT_EQ(ModeOf(home.Path() + "/.instance"), 0700u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Path() + "/.instance"), {}), 2) << "the lock and the socket";
    // Destroying the channel removes both files but leaves the folder: is_empty would throw if the
    // folder were gone.
    channel.reset();
    EXPECT_TRUE(std::filesystem::is_empty(home.Path() + "/.instance"));
}

// The socket file a channel of the name listens on, as the program would make it.
std::string SocketFileName(const std::string& name)
{
    // The name is learned from a real channel in a throwaway folder. Locals are destroyed in
    // reverse order, so the channel closes before its folder is deleted. An empty result means no
    // channel could be made.
    test::TempFolder probe;
    test::ScopedProgramFolder scoped(probe.Path());
    ScopedRuntimeFolder xdg(std::nullopt);
    auto channel = InstanceChannel::TryBecomeServer(name);
    return channel ? std::filesystem::path(channel->SocketPath()).filename().string() : std::string();
}

// Another user's listening socket (and held lock) in a folder of theirs: the
// process ends with 1 when anyone connected to it.
std::unique_ptr<test::AnotherUserProcess> SquatInstance(const std::string& folder, const std::string& socketName)
{
    // Both lambdas capture by copy, so the descriptor is held through a shared pointer: finish
    // then sees the socket that setup opened, where a copied int would still be -1.
    auto listener = std::make_shared<int>(-1);
    auto setup = [=] {
        const std::string parent = std::filesystem::path(folder).parent_path().string();
        // The mode given to mkdir is cut down by the umask, hence the chmod. A parent that already
        // exists is left as it is.
        if (mkdir(parent.c_str(), 0777) == 0)
            chmod(parent.c_str(), 0777);
        // The folder has to be newly made here, since one that already existed might not belong to
        // the other user.
        if (mkdir(folder.c_str(), 0777) != 0 || chmod(folder.c_str(), 0777) != 0)
            return false;
        // The lock file shares the socket's stem: the last five characters of the socket name give
        // way to ".lock".
        const std::string lockPath = folder + "/" + socketName.substr(0, socketName.size() - 5) + ".lock";
        int lock = open(lockPath.c_str(), O_RDWR | O_CREAT, 0666);
        flock held {};
        held.l_type = F_WRLCK;
        held.l_whence = SEEK_SET;
        // An open file description lock needs l_pid to be 0, which the empty initialiser provides,
        // and a length of 0 covers the whole file. The descriptor is deliberately not closed on
        // success, as closing it would release the lock.
        if (lock < 0 || fcntl(lock, F_OFD_SETLK, &held) != 0)
            return false;
        const std::string path = folder + "/" + socketName;
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // A path that exactly fills sun_path is refused as well, to keep room for the terminating
        // zero left by the initialiser.
        if (path.size() >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.data(), path.size());
        *listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0);
        return bind(*listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && chmod(path.c_str(), 0777) == 0
            && listen(*listener, 16) == 0;
    };
    // The listener is non-blocking, so accept fails at once when nobody has connected and finish
    // cannot hang. An earlier connection waits in the backlog and is still counted.
    auto finish = [=] { return accept(*listener, nullptr, nullptr) >= 0 ? 1 : 0; };
    return std::make_unique<test::AnotherUserProcess>(setup, finish);
}

TEST(InstanceRendezvous, AnotherUserCannotTakeTheNameFirstNorIsEverHandedARequest)
{
    if (!test::CanSwitchUser())
        GTEST_SKIP() << test::CannotSwitchUser;
    const std::string name = UniqueName("squat");
    // The squatter must bind the exact name the program would use, or the requests below would
    // miss it for the wrong reason.
    const std::string socketName = SocketFileName(name);
    ASSERT_FALSE(socketName.empty());

    // A program folder open to everyone, where the other user made ".instance" first.
    {
        test::TempFolder home;
        chmod(home.Path().c_str(), 0777);
        test::ScopedProgramFolder scoped(home.Path());
        ScopedRuntimeFolder xdg(std::nullopt);
        auto squatter = SquatInstance(home.Path() + "/.instance", socketName);
        // The squatter has to be listening before the first request goes out, otherwise the
        // refusals below would prove nothing.
        ASSERT_TRUE(squatter->SetUp());
        EXPECT_FALSE(InstanceChannel::SendToRunning(name, "g_nblGoToSms", 1, 2));
        EXPECT_FALSE(InstanceChannel::ActivateRunning(name));
        EXPECT_FALSE(InstanceChannel::IsRunning(name));
        InstanceStart start = InstanceChannel::Start(name);
        EXPECT_FALSE(start.channel) << "the other user's folder is never used";
        EXPECT_FALSE(start.anotherRuns) << "nothing of this user runs: the program runs, without the lock";
        EXPECT_EQ(squatter->Finish(), 0) << "the other user's socket was never reached";
    }
    // The runtime folder named by the environment is the other user's.
    {
        test::TempFolder home;
        test::TempFolder shared;
        // World-writable with the sticky bit, as is usual for a shared temporary folder, so the
        // other user can create "run" in it.
        chmod(shared.Path().c_str(), 01777);
        const std::string runtime = shared.Path() + "/run";
        auto squatter = SquatInstance(runtime + "/nimbrel", socketName);
        ASSERT_TRUE(squatter->SetUp());
        test::ScopedProgramFolder scoped(home.Path());
        ScopedRuntimeFolder xdg(runtime);
        InstanceStart start = InstanceChannel::Start(name);
        ASSERT_TRUE(start.channel) << "the program folder's own private folder takes the lock";
        EXPECT_TRUE(start.channel->SocketPath().starts_with(MapPath(CanonicalPath(FromLinuxPath(home.Path())))));
        start.channel->SetHandler([](const InstanceRequest&) { return true; });
        EXPECT_TRUE(InstanceChannel::SendToRunning(name, "g_nblGoToSms", 1, 2));
        // The request was answered by this user's own handler, and this shows that the squatter
        // was not contacted along the way.
        EXPECT_EQ(squatter->Finish(), 0);
    }
}

TEST(InstanceRendezvous, AnotherUserCannotPutAnythingIntoThePrivateFolder)
{
    if (!test::CanSwitchUser())
        GTEST_SKIP() << test::CannotSwitchUser;
    test::TempFolder home;
    // The program folder itself is open to everyone, so only the mode of ".instance" can keep the
    // other user out.
    chmod(home.Path().c_str(), 0777);
    test::ScopedProgramFolder scoped(home.Path());
    ScopedRuntimeFolder xdg(std::nullopt);
    auto channel = InstanceChannel::TryBecomeServer(UniqueName("closed"));
    ASSERT_TRUE(channel);
    const std::string folder = home.Path() + "/.instance";
    // The set-up step is the attempt itself: it returns true if the file could be created, so a
    // failed set-up is the wanted outcome.
    test::AnotherUserProcess intruder([&] { return open((folder + "/planted").c_str(), O_RDWR | O_CREAT, 0666) >= 0; });
    EXPECT_FALSE(intruder.SetUp());
    // A process that never became the other user would have failed its set-up as well, and proven nothing.
    ASSERT_EQ(intruder.Finish(), 0) << "the process never became the other user (switching user failed)";
    EXPECT_FALSE(std::filesystem::exists(folder + "/planted"));
}

}
}
