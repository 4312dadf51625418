// What every tool does with the command lines a newcomer types: the usage on
// request, a usage error named and ended with one code, and the mistakes that
// would otherwise pass in silence.

#include "support/BuildPaths.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

// The exit code of a command line that does not fit a tool's usage, in every tool.
constexpr int UsageError = 2;

std::string ToolPath(const std::string& tool)
{
    return BinaryDir() + "/tools/" + tool + "/" + tool;
}

// Runs a tool in `home` (also its program folder), headless with no display,
// a script that quits at once, and a time limit for a tool that would run on.
ProcessRun RunTool(const TempFolder& home, const std::string& tool, const std::string& arguments,
    const std::string& environment = "", const std::string& input = "/dev/null")
{
    home.Write("quit.script", "quit\n");
    const std::string command = "cd '" + home.Path() + "' && " + LeakCheckerEnvironment(home)
        + "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER NIMBREL_HOME='" + home.Path()
        + "' NIMBREL_BACKEND=headless NIMBREL_SCREEN=480x640 NIMBREL_SCRIPT='" + home.Path() + "/quit.script' " + environment
        + " timeout 60 '" + ToolPath(tool) + "' " + arguments + " < " + input;
    return RunCapturingOutput(home, command);
}

const char* const Tools[] = { "contacts", "gallery", "themeview", "make-theme", "settings-probe", "toolkit-demo", "window-demo",
    "device-sim", "modem" };

TEST(ToolUsage, HelpPrintsTheUsageOnStandardOutputAndEndsWell)
{
    TempFolder home;
    for (const std::string tool : Tools) {
        const ProcessRun run = RunTool(home, tool, "--help");
        EXPECT_EQ(run.exitCode, 0) << tool << ": " << run.errors;
        ASSERT_FALSE(run.lines.empty()) << tool;
        EXPECT_EQ(run.lines.front().rfind("usage: " + tool, 0), 0u) << tool << ": " << run.lines.front();
        EXPECT_EQ(run.errors, "") << tool;
    }
}

TEST(ToolUsage, AWordNoToolUnderstandsIsNamedAndEndsWithTheOneUsageCode)
{
    TempFolder home;
    home.Write("theme/a.ini", "a=1\n");
    struct Case {
        std::string tool;
        std::string arguments;
        // What the message must quote.
        std::string word;
    };
    const Case cases[] = {
        { "contacts", "frobnicate", "frobnicate" },
        { "contacts", "set 1", "set" },
        { "contacts", "", "usage: contacts" },
        { "gallery", "frobnicate", "frobnicate" },
        { "themeview", "--size 10x10 --out x.png --frobnicate 1", "--frobnicate" },
        { "themeview", "--size 10x10 --out x.png --font", "--font" },
        { "make-theme", "theme", "make-theme" },
        { "settings-probe", "--frobnicate", "--frobnicate" },
        { "toolkit-demo", "frobnicate", "frobnicate" },
        { "window-demo", "frobnicate", "frobnicate" },
        { "device-sim", "frobnicate", "frobnicate" },
        { "device-sim", "state signal loud", "loud" },
        { "modem", "frobnicate", "frobnicate" },
        { "modem", "", "usage: modem" },
        { "modem", "sms 0151 hi --at yesterday", "yesterday" },
        { "modem", "list everything", "everything" },
    };
    for (const Case& c : cases) {
        const ProcessRun run = RunTool(home, c.tool, c.arguments);
        EXPECT_EQ(run.exitCode, UsageError) << c.tool << " " << c.arguments << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.word), std::string::npos) << c.tool << " " << c.arguments << ": " << run.errors;
        EXPECT_TRUE(run.lines.empty()) << c.tool << " " << c.arguments;
    }
}

TEST(ToolUsage, MistakesThatWouldPassInSilenceSayWhatIsWrongAndFail)
{
    TempFolder home;
    home.Write("queries.txt", "gint slide.duration\nint list\n");
    struct Case {
        const char* what;
        std::string tool;
        std::string arguments;
        int exitCode;
        std::string message;
        std::string environment;
        std::string input;
    };
    const Case cases[] = {
        { "a names file that is missing", "gallery", "list --names '" + home.Path() + "/MISSING'", 1,
            "cannot read the names file \"" + home.Path() + "/MISSING\"", "", "/dev/null" },
        { "a count of rows that is no number", "gallery", "list --rows abc", UsageError, "--rows takes a count from 0 to 1000000, not \"abc\"",
            "", "/dev/null" },
        { "a count of rows left out", "gallery", "list --rows", UsageError, "--rows takes a count", "", "/dev/null" },
        { "a background of no keyword", "themeview", "--size 10x10 --out x.png --background 'nonsense(1)'", UsageError,
            "\"nonsense\" is no keyword of a background", "", "/dev/null" },
        { "a font without its size first", "themeview", "--size 10x10 --out x.png --font 'bold 20' --text Hi", UsageError,
            "\"bold 20\" is no size in pixels", "", "/dev/null" },
        { "a font of an unknown style", "themeview", "--size 10x10 --out x.png --font '20p,heavy,Arial'", UsageError,
            "\"heavy\" is no style", "", "/dev/null" },
        { "a program folder that is missing", "settings-probe", "", 1, "the program folder " + home.Path() + "/nowhere does not exist",
            "NIMBREL_HOME='" + home.Path() + "/nowhere'", "/dev/null" },
        { "a query that cannot be read", "settings-probe", "", 1, "line 2: int takes 4 arguments, got 1", "",
            "'" + home.Path() + "/queries.txt'" },
    };
    for (const Case& c : cases) {
        const ProcessRun run = RunTool(home, c.tool, c.arguments, c.environment, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << ": " << run.errors;
    }
    EXPECT_FALSE(home.Exists("x.png")) << "nothing is drawn from a value that cannot be read";
    // Every query still gets its line, so answers stay beside their queries.
    const ProcessRun probe = RunTool(home, "settings-probe", "", "", "'" + home.Path() + "/queries.txt'");
    EXPECT_EQ(probe.lines, (std::vector<std::string> { "250", "error: int takes 4 arguments, got 1" }));
}

TEST(ToolUsage, ValuesTheToolsReadAsTheyAreWrittenStillPass)
{
    TempFolder home;
    home.Write("names.txt", "Zoe\nAmy\n");
    struct Case {
        std::string tool;
        std::string arguments;
    };
    const Case cases[] = {
        { "gallery", "list --rows 0" },
        { "gallery", "list --names '" + home.Path() + "/names.txt'" },
        { "themeview", "--size 10x10 --out y.png --background 'fill(#3366CC),margin(3),solidborder(#333333,1)'" },
        { "themeview", "--size 10x10 --out y.png --background none --font '12p,bold,Arial,#000000,center,-2' --text Hi" },
        { "themeview", "--size 10x10 --out y.png --font 12 --text Hi" },
    };
    for (const Case& c : cases) {
        const ProcessRun run = RunTool(home, c.tool, c.arguments);
        EXPECT_EQ(run.exitCode, 0) << c.tool << " " << c.arguments << ": " << run.errors;
    }
}

// The variables every program reads: a value that cannot be used is named,
// with what is used instead, and the run goes on.
TEST(ToolUsage, AnEnvironmentValueThatCannotBeUsedIsNamedWithWhatIsUsedInstead)
{
    TempFolder home;
    struct Case {
        std::string environment;
        std::string warning;
    };
    const Case cases[] = {
        { "NIMBREL_BACKEND=bogus", "NIMBREL_BACKEND=\"bogus\" is not sdl or headless; using headless, as there is no display" },
        { "NIMBREL_CLOCK=25:99", "NIMBREL_CLOCK=\"25:99\" is not a time HH:MM from 00:00 to 23:59; using the local time" },
        { "NIMBREL_SCREEN=abc", "NIMBREL_SCREEN=\"abc\" is not WxH with each side from 16 to 4096; using 480x640" },
        // The window's scale is read only for a window: SDL's own invisible driver, named by the user, makes one.
        { "NIMBREL_BACKEND=sdl SDL_VIDEODRIVER=dummy NIMBREL_SCALE=9", "NIMBREL_SCALE=\"9\" is not a scale from 1 to 4; using 1" },
    };
    for (const Case& c : cases) {
        const ProcessRun run = RunTool(home, "gallery", "buttons", c.environment);
        EXPECT_EQ(run.exitCode, 0) << c.environment << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.warning + "\n"), std::string::npos) << c.environment << ": " << run.errors;
    }
    const ProcessRun fine = RunTool(home, "gallery", "buttons", "NIMBREL_CLOCK=09:41 NIMBREL_SCALE=2");
    EXPECT_EQ(fine.errors.find("NIMBREL_"), std::string::npos) << fine.errors;
}

// Without a display SDL would fall back to a driver that shows nothing; asked
// for a window, the programs end at once, unless the user named that driver.
TEST(ToolUsage, AWindowAskedForWithoutADisplayEndsWithOne)
{
    TempFolder home;
    for (const std::string tool : { "window-demo", "toolkit-demo", "gallery" }) {
        const std::string arguments = tool == "gallery" ? "buttons" : "";
        const ProcessRun run = RunTool(home, tool, arguments, "NIMBREL_BACKEND=sdl");
        EXPECT_EQ(run.exitCode, 1) << tool << ": " << run.errors;
        EXPECT_NE(run.errors.find("no display"), std::string::npos) << tool << ": " << run.errors;
        const ProcessRun named = RunTool(home, tool, arguments, "NIMBREL_BACKEND=sdl SDL_VIDEODRIVER=dummy");
        EXPECT_EQ(named.exitCode, 0) << tool << ": " << named.errors;
    }
}

}
}
