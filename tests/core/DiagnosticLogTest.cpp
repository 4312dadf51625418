/*
 * Plants a symbolic link under the log's name, writes one message and checks that a regular file
 * with mode 0600 took the link's place while the link's target kept its text.
 */
#include "core/DiagnosticLog.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace nimbrel {
namespace {

TEST(DiagnosticLog, TheLogIsMadeAfreshForTheUserAloneAndNeverThroughALink)
{
    test::TempFolder home;
    test::TempFolder elsewhere;
    test::ScopedProgramFolder scoped(home.Path());
    elsewhere.Write("victim", "precious");
    std::filesystem::create_symlink(elsewhere.Path() + "/victim", home.Path() + "/log.txt");
    // What a user's shell usually gives every new file: readable by all.
    const mode_t mask = umask(022);
    ResetLogForTests();
    WriteLogMessage(u"first\n");
    ResetLogForTests();
    // Restored before the first ASSERT, which would leave the test early on failure.
    umask(mask);
    struct stat info;
    // lstat does not follow links, so a link left in place would show here.
    ASSERT_EQ(lstat((home.Path() + "/log.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(home.Read("log.txt"), "first\n");
    EXPECT_EQ(elsewhere.Read("victim"), "precious");
}

}
}
