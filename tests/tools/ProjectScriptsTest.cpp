// The scripts of scripts/ run in scratch folders: the demo's program folder,
// the layer check and the build configuration the two README commands share.

#include "support/BuildPaths.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

std::string Script(const std::string& name)
{
    return "'" + SourceDir() + "/scripts/" + name + "'";
}

// A file of the source tree, as it is.
std::string ReadSource(const std::string& relativePath)
{
    std::ifstream in(SourceDir() + "/" + relativePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// make-demo-home.sh with a few contacts, so a run takes a moment.
ProcessRun MakeDemoHome(const TempFolder& scratch, const std::string& build, const std::string& home)
{
    return RunCapturingOutput(scratch, "bash " + Script("make-demo-home.sh") + " '" + build + "' '" + home + "' 3");
}

TEST(MakeDemoHome, MakesAnEmptyOrMissingFolderAndStartsItAfreshWhenRunAgain)
{
    TempFolder scratch;
    // An empty folder that exists, as a test's own folder is.
    TempFolder home;
    ProcessRun run = MakeDemoHome(scratch, BinaryDir(), home.Path());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(home.Exists("Dream.zip"));
    EXPECT_TRUE(home.Exists("contacts.db"));
    home.Write("left-over.png", "x");
    run = MakeDemoHome(scratch, BinaryDir(), home.Path());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_FALSE(home.Exists("left-over.png")) << "the folder is made afresh";
    EXPECT_TRUE(home.Exists("Night.zip"));

    const std::string missing = scratch.Path() + "/new/home";
    run = MakeDemoHome(scratch, BinaryDir(), missing);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(missing + "/usersetting.ini"));
}

TEST(MakeDemoHome, RefusesAFolderItDidNotMakeAndTouchesNothingWhenItCannotRun)
{
    TempFolder scratch;
    scratch.Write("precious/letter.txt", "keep me");
    scratch.Write("plain-file", "keep me too");
    scratch.Write("empty-build/CMakeCache.txt", "");
    const std::string precious = scratch.Path() + "/precious";
    struct Case {
        const char* what;
        std::string build;
        std::string home;
        std::string message;
    };
    const Case cases[] = {
        { "a folder of someone's files", BinaryDir(), precious, precious + " holds files and was not made by this script" },
        { "a build without the programs", scratch.Path() + "/empty-build", precious, "make-theme is missing" },
        { "a build folder that is missing", scratch.Path() + "/no-build", precious, "the build folder" },
        { "a file", BinaryDir(), scratch.Path() + "/plain-file", "is not a folder" },
    };
    for (const Case& c : cases) {
        const ProcessRun run = MakeDemoHome(scratch, c.build, c.home);
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << ": " << run.errors;
        EXPECT_EQ(scratch.Read("precious/letter.txt"), "keep me") << c.what;
        EXPECT_EQ(scratch.Read("plain-file"), "keep me too") << c.what;
    }
    // A missing build touches no folder, not even one the script made.
    TempFolder made;
    ASSERT_EQ(MakeDemoHome(scratch, BinaryDir(), made.Path()).exitCode, 0);
    EXPECT_EQ(MakeDemoHome(scratch, scratch.Path() + "/empty-build", made.Path()).exitCode, 1);
    EXPECT_TRUE(made.Exists("contacts.db"));
}

// The layer check on a scratch tree of its own: the check's own copy, the
// layer folders, and one file that includes what it should not.
TEST(CheckLayers, EveryFormOfIncludeIsReadAndItsPathResolved)
{
    struct Case {
        const char* what;
        std::string file;
        std::string include;
        // What the check prints; empty: it passes.
        std::string complaint;
    };
    const Case cases[] = {
        { "a quoted include downwards", "src/app/A.h", "#include \"platform/B.h\"", "" },
        { "a library's header", "src/platform/A.h", "#include <SDL.h>", "" },
        { "a standard header", "src/core/A.h", "#include <vector>", "" },
        { "a quoted include upwards", "src/core/A.h", "#include \"screens/B.h\"", "src/core/A.h:1: includes \"screens/B.h\" (screens/ stands above core/)" },
        { "an include upwards in angle brackets", "src/platform/A.h", "#include <app/B.h>",
            "src/platform/A.h:1: includes \"app/B.h\" (app/ stands above platform/)" },
        { "a path that climbs out of its own layer", "src/core/A.h", "#include \"core/../screens/B.h\"",
            "src/core/A.h:1: includes \"core/../screens/B.h\" (screens/ stands above core/)" },
        { "a relative path to a folder beside", "src/phone/A.h", "#  include \"../messaging/B.h\"",
            "src/phone/A.h:1: includes \"../messaging/B.h\" (messaging/ stands beside phone/)" },
        { "a path that climbs back into its own layer", "src/toolkit/A.h", "#include <toolkit/../toolkit/B.h>", "" },
    };
    for (const Case& c : cases) {
        TempFolder tree;
        for (const char* folder : { "platform", "core", "graphics", "mapi", "theme", "toolkit", "contacts", "screens", "messaging", "phone", "app" })
            tree.Write(std::string("src/") + folder + "/.keep", "");
        tree.Write("tools/.keep", "");
        tree.Write("bench/.keep", "");
        tree.Write("scripts/check-layers.sh", ReadSource("scripts/check-layers.sh"));
        tree.Write(c.file, c.include + "\n");
        const ProcessRun run = RunCapturingOutput(tree, "bash '" + tree.Path() + "/scripts/check-layers.sh'");
        if (c.complaint.empty()) {
            EXPECT_EQ(run.exitCode, 0) << c.what << ": " << (run.lines.empty() ? "" : run.lines.front());
        } else {
            EXPECT_EQ(run.exitCode, 1) << c.what;
            ASSERT_FALSE(run.lines.empty()) << c.what;
            EXPECT_EQ(run.lines.front(), c.complaint) << c.what;
        }
    }
}

// run-demo.sh and the test command run with a `cmake` that only notes how it
// was called: the demo's configuration of build/ is the test command's, so the
// test command after the demo compiles only what the demo did not.
TEST(DemoAndTestCommand, ConfigureTheBuildFolderAlike)
{
    TempFolder tree;
    for (const auto& entry : std::filesystem::directory_iterator(SourceDir() + "/scripts"))
        tree.Write("scripts/" + entry.path().filename().string(), ReadSource("scripts/" + entry.path().filename().string()));
    // Every build fails at once, which ends each script after its first configuration.
    tree.Write("bin/cmake",
        "#!/bin/sh\n"
        "echo \"$* | $(env | grep '^CCACHE_' | sort | tr '\\n' ' ')\" >> \"$CMAKE_CALLS\"\n"
        "case \" $* \" in *\" --build \"*) exit 1 ;; esac\n");
    // Every package counts as installed.
    tree.Write("bin/dpkg-query", "#!/bin/sh\necho 'install ok installed'\n");
    std::filesystem::permissions(tree.Path() + "/bin/cmake", std::filesystem::perms::owner_all);
    std::filesystem::permissions(tree.Path() + "/bin/dpkg-query", std::filesystem::perms::owner_all);
    const auto configuration = [&](const std::string& script) {
        const std::string calls = tree.Path() + "/" + script + ".calls";
        RunCapturingOutput(tree, "cd '" + tree.Path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY CMAKE_CALLS='" + calls + "' PATH='" + tree.Path()
                + "/bin':\"$PATH\" timeout 120 bash scripts/" + script);
        std::vector<std::string> configured;
        std::string text = tree.Read(script + ".calls");
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = text.substr(start, end - start);
            if (line.starts_with("-S . -B build "))
                configured.push_back(line);
        }
        return configured;
    };
    const std::vector<std::string> demo = configuration("run-demo.sh");
    const std::vector<std::string> tests = configuration("test-all.sh");
    ASSERT_FALSE(demo.empty());
    ASSERT_FALSE(tests.empty());
    EXPECT_EQ(demo.front(), tests.front());
    EXPECT_NE(demo.front().find("-DCMAKE_BUILD_TYPE=RelWithDebInfo"), std::string::npos) << demo.front();
}

}
}
