/*
 * Checks on real folders that a file is replaced as a whole or not at all. A writer collects its
 * content in a temporary file beside the target, and Commit puts that file in the target's place;
 * without a commit the old content stays. Failures that would take the test down with them, a file
 * size limit and a kill, happen in forked children whose exit status or leftovers the parent
 * inspects. The last test covers the cleanup, which tells an abandoned temporary file from one
 * still in use by its name, process id and age.
 */
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nimbrel {
namespace {

namespace fs = std::filesystem;

// The names in a folder other than the given ones.
std::vector<std::string> OtherEntries(const test::TempFolder& folder, std::initializer_list<std::string> known)
{
    std::vector<std::string> names;
    // Only the folder's own level is listed, in no set order, so callers look at the count or at a
    // single name.
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            names.push_back(name);
    }
    return names;
}

// A process that has ended (and was reaped), so its id names nobody for now.
pid_t EndedProcessId()
{
    pid_t child = fork();
    // _exit skips the exit handlers and buffered output the child copied from the test process.
    if (child == 0)
        _exit(0);
    // Until it is waited for, an ended child stays a zombie and its id still counts as a running
    // process.
    waitpid(child, nullptr, 0);
    return child;
}

TEST(AtomicFileWriter, WritesInPiecesAndOnlyCommitReplacesTheTarget)
{
    test::TempFolder folder;
    folder.Write("data.bin", "old");
    // The writer takes the program's backslash paths, while the checks below use the host path of
    // the same folder.
    const std::u16string target = folder.SystemPath() + u"\\data.bin";
    {
        AtomicFileWriter writer(target);
        ASSERT_TRUE(writer.IsOpen());
        EXPECT_TRUE(writer.Write("new "));
        EXPECT_TRUE(writer.Write("content"));
        // A private file of its own beside the target, of our name pattern; the target is untouched meanwhile.
        struct stat info;
        // lstat does not follow links, so a link in the temporary file's place would fail the
        // regular file check.
        ASSERT_EQ(lstat(writer.TemporaryPath().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // Only the owner may read or write the file while it is being filled.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(fs::path(writer.TemporaryPath()).parent_path(), fs::path(folder.Path()));
        EXPECT_TRUE(IsTemporaryFileName(fs::path(writer.TemporaryPath()).filename().string()));
        EXPECT_EQ(folder.Read("data.bin"), "old");
        EXPECT_TRUE(writer.Commit());
    }
    EXPECT_EQ(folder.Read("data.bin"), "new content");
    EXPECT_TRUE(OtherEntries(folder, { "data.bin" }).empty());

    // Given up (or destroyed without Commit): the old file stays and nothing is left behind.
    {
        AtomicFileWriter writer(target);
        writer.Write("lost");
    }
    EXPECT_EQ(folder.Read("data.bin"), "new content");
    EXPECT_TRUE(OtherEntries(folder, { "data.bin" }).empty());

    // No folder to write into, or a folder where the file should be.
    AtomicFileWriter nowhere(folder.SystemPath() + u"\\missing\\data.bin");
    // A writer that could not open stays usable but inert: Write and Commit both report failure.
    EXPECT_FALSE(nowhere.IsOpen());
    EXPECT_FALSE(nowhere.Write("x"));
    EXPECT_FALSE(nowhere.Commit());
    fs::create_directory(folder.Path() + "/taken");
    // A folder at the target makes the write fail. The folder must survive, and the temporary file
    // must be gone by the check below.
    EXPECT_FALSE(WriteFileAtomically(folder.SystemPath() + u"\\taken", "x"));
    EXPECT_TRUE(fs::is_directory(folder.Path() + "/taken"));
    EXPECT_TRUE(OtherEntries(folder, { "data.bin", "taken" }).empty());
}

TEST(AtomicFileWriter, TwoWritersOfOneFileNeverShareATemporaryFile)
{
    test::TempFolder folder;
    const std::u16string target = folder.SystemPath() + u"\\same.ini";
    AtomicFileWriter first(target);
    AtomicFileWriter second(target);
    ASSERT_TRUE(first.IsOpen() && second.IsOpen());
    // Both writers are open at once in one process, so the process id alone could not keep their
    // names apart.
    EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
    first.Write("first");
    second.Write("second");
    EXPECT_TRUE(first.Commit());
    EXPECT_TRUE(second.Commit());
    // Each commit replaces the whole file, so the later one wins and nothing of "first" remains.
    EXPECT_EQ(folder.Read("same.ini"), "second");
}

TEST(AtomicFileWriter, APlantedLinkRedirectsNoWrite)
{
    test::TempFolder folder;
    test::TempFolder elsewhere;
    elsewhere.Write("victim", "precious");
    const std::string victim = elsewhere.Path() + "/victim";
    // Links at the target itself and at every name a fixed temporary scheme would use.
    const std::string pid = std::to_string(getpid());
    for (const std::string& name : std::vector<std::string> { "user.ini", "user.ini.tmp", "user.ini.tmp" + pid, "user.ini.nbltmp-" + pid + "-AAAAAAAAAA" })
        fs::create_symlink(victim, folder.Path() + "/" + name);
    // This link points at nothing. Writing through it would create "absent", which the check below
    // would find.
    fs::create_symlink(elsewhere.Path() + "/absent", folder.Path() + "/user.ini.new");

    EXPECT_TRUE(WriteFileAtomically(folder.SystemPath() + u"\\user.ini", "mine"));
    EXPECT_EQ(elsewhere.Read("victim"), "precious");
    EXPECT_FALSE(elsewhere.Exists("absent"));
    // The link at the target is replaced by the file itself.
    EXPECT_FALSE(fs::is_symlink(folder.Path() + "/user.ini"));
    EXPECT_EQ(folder.Read("user.ini"), "mine");
    // A link at a name the writer did not choose is left as it was.
    EXPECT_TRUE(fs::is_symlink(folder.Path() + "/user.ini.tmp"));
}

TEST(AtomicFileWriter, AFailedWriteKeepsTheOldFileAndLeavesNothing)
{
    test::TempFolder folder;
    folder.Write("big.bin", "old");
    // A child whose files may not grow past 1000 bytes: the write itself fails half way.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write past the limit
        // return an error that the writer can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit { 1000, 1000 };
        // The limit holds for the child alone, so the parent's files are not affected. With 5000
        // bytes to write, the content cannot fit.
        setrlimit(RLIMIT_FSIZE, &limit);
        bool written = WriteFileAtomically(folder.SystemPath() + u"\\big.bin", std::string(5000, 'x'));
        // The code is turned round: 0 means the write reported its failure, 1 that it claimed
        // success.
        _exit(written ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a failed write was reported as success";
    EXPECT_EQ(folder.Read("big.bin"), "old");
    EXPECT_TRUE(OtherEntries(folder, { "big.bin" }).empty());
}

TEST(AtomicFileWriter, ProcessesSavingAtOnceLeaveOneWholeFile)
{
    test::TempFolder folder;
    const std::u16string target = folder.SystemPath() + u"\\shared.ini";
    constexpr int Writers = 4;
    constexpr size_t Size = 64 * 1024;
    // The file exists in full before any child starts, so the reader below never meets a missing
    // or empty one.
    WriteFileAtomically(target, std::string(Size, 'a'));
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each writer fills the file with its own letter, writer 0 with 'a' up to writer 3
            // with 'd', so a mix of two writers would show.
            const std::string content(Size, static_cast<char>('a' + w));
            bool ok = true;
            for (int i = 0; i < 100; ++i)
                ok = WriteFileAtomically(target, content) && ok;
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    // Every read meanwhile sees one writer's whole content.
    int reads = 0;
    int succeeded = 0;
    while (succeeded >= 0 && !children.empty()) {
        std::string seen = folder.Read("shared.ini");
        ++reads;
        // A short read would mean a file caught half written. The check also makes sure seen[0]
        // exists for the next line.
        ASSERT_EQ(seen.size(), Size);
        // One letter throughout means the content came from a single writer.
        ASSERT_EQ(seen.find_first_not_of(seen[0]), std::string::npos);
        for (size_t i = 0; i < children.size();) {
            int status = 0;
            // WNOHANG returns at once with 0 while the child still runs, so the reading goes on
            // between the polls.
            if (waitpid(children[i], &status, WNOHANG) == children[i]) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
                ++succeeded;
                // Erasing moves the next child into this place, so the index stays where it is.
                children.erase(children.begin() + static_cast<ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    EXPECT_EQ(succeeded, Writers);
    EXPECT_GT(reads, 0);
    EXPECT_TRUE(OtherEntries(folder, { "shared.ini" }).empty());
}

TEST(AtomicFileWriter, AWriteKilledMidwayKeepsTheOldFileAndItsLeftoverGoesAtTheNextStart)
{
    test::TempFolder folder;
    folder.Write("usersetting.ini", "theme=Dream.zip\r\n");
    int ready[2];
    // The pipe tells the parent when the child has written its content, so the kill falls between
    // Write and Commit.
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFileWriter writer(folder.SystemPath() + u"\\usersetting.ini");
        writer.Write(std::string(100000, 'x'));
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        // The child must stay here: leaving the block would destroy the writer, which removes its
        // temporary file.
        for (;;)
            pause();
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    // SIGKILL cannot be caught, so no destructor runs and the temporary file stays behind.
    kill(child, SIGKILL);
    // Reaping the child also frees its process id, which the cleanup below needs to see as ended.
    waitpid(child, nullptr, 0);

    EXPECT_EQ(folder.Read("usersetting.ini"), "theme=Dream.zip\r\n");
    std::vector<std::string> left = OtherEntries(folder, { "usersetting.ini" });
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(IsTemporaryFileName(left[0]));

    // Beside it: a write running in this process, one of a live process (init) and files that only look like ours.
    AtomicFileWriter running(folder.SystemPath() + u"\\dump.txt");
    // The pattern is the target's name, ".nbltmp-", a process id, a dash and ten characters.
    // Process 1 is running, so this file counts as in use.
    const std::string live = "contacts.dat.nbltmp-1-AbCdEfGhIj";
    // Each name breaks the pattern in one way: no marker, five characters at the end instead of
    // ten, no id, an id with a letter, no target name, and a "!" among the ten. The last carries
    // an ended id, so only that character keeps it from being removed.
    const std::vector<std::string> notOurs = { "usersetting.ini.tmp", "a.nbltmp-12-short", "a.nbltmp--AbCdEfGhIj",
        "a.nbltmp-x1-AbCdEfGhIj", ".nbltmp-5-AbCdEfGhIj", "a.nbltmp-" + std::to_string(EndedProcessId()) + "-AbCdEfGhI!" };
    folder.Write(live, "half");
    for (const std::string& name : notOurs)
        folder.Write(name, "user's own");
    // The one file removed is the killed child's. The open writer's file stays because its
    // process, this one, is alive.
    EXPECT_EQ(RemoveStaleTemporaryFiles(folder.SystemPath()), 1);
    EXPECT_FALSE(folder.Exists(left[0]));
    EXPECT_TRUE(fs::exists(running.TemporaryPath()));
    EXPECT_TRUE(folder.Exists(live));
    for (const std::string& name : notOurs)
        EXPECT_TRUE(folder.Exists(name)) << name;

    // A day-old leftover goes whoever its process id names.
    fs::last_write_time(folder.Path() + "/" + live, fs::file_time_type::clock::now() - std::chrono::hours(25));
    // At 25 hours the age outweighs the live process id. The open writer's file is new, so it
    // stays again.
    EXPECT_EQ(RemoveStaleTemporaryFiles(folder.SystemPath()), 1);
    EXPECT_FALSE(folder.Exists(live));
    EXPECT_TRUE(fs::exists(running.TemporaryPath()));
}

}
}
