/*
 * Runs the window-demo program as a child process with a script and a chosen backend, then judges
 * it by its exit code and by pixels of the PNG screenshots the script asks for. The headless run
 * and the SDL run under Xvfb share one script and one set of checks, apart from the blinking,
 * which needs the virtual clock. The script has to be in the folder before the child starts, and
 * the pictures are read after it has exited with 0.
 */
#include "support/TempFolder.h"

#include "platform/drawing/Surface.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace nimbrel {
namespace {

struct Picture {
    int width { 0 };
    int height { 0 };
    std::vector<uint8_t> rgb;

    // No bounds check: the caller has to assert the picture's size first, since a failed read
    // leaves rgb empty.
    bool Near(int x, int y, Pixel565 colour) const
    {
        const uint8_t* pixel = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        // Shifting back leaves the low bits zero: white becomes 248, 252, 248, at most 7 below a
        // stored 255, which the tolerance of 8 covers.
        int expected[3] = { ((colour >> 11) & 0x1F) << 3, ((colour >> 5) & 0x3F) << 2, (colour & 0x1F) << 3 };
        for (int i = 0; i < 3; ++i)
            if (std::abs(pixel[i] - expected[i]) > 8)
                return false;
        return true;
    }
};

Picture ReadPng(const std::string& path)
{
    Picture picture;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        picture.rgb.clear();
        return picture;
    }
    // Set only after a full read, so a failed one keeps width 0 and the size assertions stop the
    // checks.
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    return picture;
}

// Runs a program with extra environment entries; its exit code, or -1.
int RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    // Owns the strings that envp points into, so it must stay unchanged once those pointers are
    // taken.
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        // Inherited NIMBREL_ entries are dropped, so the shell that starts the tests cannot alter
        // the demo's setup.
        if (text.rfind("NIMBREL_", 0) != 0)
            entries.push_back(text);
    }
    entries.insert(entries.end(), environment.begin(), environment.end());
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    // A name without a slash, such as xvfb-run, is looked up on PATH. The program is argv[0], so
    // the arguments must hold at least that.
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    // A child killed by a signal also gives -1, so a crash is not mistaken for an exit code.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t at = 0;
    // The end counts as a separator: in "/usr/bin:/bin" the position goes 0, 9, 14, and 14 exceeds
    // the size of 13, which ends the loop.
    while (at <= folders.size()) {
        size_t end = folders.find(':', at);
        if (end == std::string::npos)
            end = folders.size();
        std::string candidate = folders.substr(at, end - at) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

const std::string DemoProgram = test::BinaryDir() + "/tools/window-demo/window-demo";

constexpr Pixel565 Background = Rgb565(0x20, 0x20, 0x20);
constexpr Pixel565 White = Rgb565(0xFF, 0xFF, 0xFF);
constexpr Pixel565 Red = Rgb565(0xFF, 0, 0);
constexpr Pixel565 Green = Rgb565(0, 0xFF, 0);

// Each shot is taken after the steps it checks; the last one follows a wait of 1000 so that the
// blinking timer has ticked.
std::string DemoScript(const std::string& folder)
{
    return "# one tap, one drag, then the key and the blinking timer\n"
           "wait 100\n"
           "tap 100 100\n"
           "press 200 300\n"
           "move 250 300\n"
           "move 300 300\n"
           "release 300 300\n"
           "shot " + folder + "/drawn.png\n"
           "key c\n"
           "shot " + folder + "/cleared.png\n"
           "wait 1000\n"
           "shot " + folder + "/blink.png\n"
           "quit\n";
}

// On the real clock (SDL) the blinking is not checked: a slow machine may see it at another phase.
void CheckScreens(const std::string& folder, bool virtualClock)
{
    Picture drawn = ReadPng(folder + "/drawn.png");
    ASSERT_EQ(drawn.width, 480);
    ASSERT_EQ(drawn.height, 640);
    // The tap: a 20x20 white square centred on the release point.
    EXPECT_TRUE(drawn.Near(90, 90, White));
    EXPECT_TRUE(drawn.Near(109, 109, White));
    EXPECT_TRUE(drawn.Near(89, 100, Background));
    EXPECT_TRUE(drawn.Near(110, 100, Background));
    EXPECT_TRUE(drawn.Near(100, 110, Background));
    // The drag: a red line 4 pixels wide through the finger's positions.
    for (int x : { 200, 225, 250, 275, 299 })
        for (int y : { 298, 299, 300, 301 })
            EXPECT_TRUE(drawn.Near(x, y, Red)) << x << "," << y;
    // Rows 298 to 301 are red, so the rows just outside prove the width of 4.
    EXPECT_TRUE(drawn.Near(250, 297, Background));
    EXPECT_TRUE(drawn.Near(250, 302, Background));
    if (virtualClock) {
        EXPECT_TRUE(drawn.Near(5, 5, Background)); // the timer has not ticked yet
    }

    Picture cleared = ReadPng(folder + "/cleared.png");
    ASSERT_EQ(cleared.width, 480);
    EXPECT_TRUE(cleared.Near(100, 100, Background));
    EXPECT_TRUE(cleared.Near(250, 300, Background));

    if (!virtualClock)
        return;
    Picture blink = ReadPng(folder + "/blink.png");
    ASSERT_EQ(blink.width, 480);
    EXPECT_TRUE(blink.Near(0, 0, Green));
    EXPECT_TRUE(blink.Near(9, 9, Green));
    // The blinking mark is 10x10: 9 is its last pixel and 10 is already background.
    EXPECT_TRUE(blink.Near(10, 10, Background));
    EXPECT_TRUE(blink.Near(100, 100, Background));
}

TEST(WindowDemo, AScriptedHeadlessRunDrawsTapsDragsClearsAndBlinks)
{
    test::TempFolder folder;
    folder.Write("script.txt", DemoScript(folder.Path()));
    int code = RunProgram({ DemoProgram },
        { "NIMBREL_BACKEND=headless", "NIMBREL_SCRIPT=" + folder.Path() + "/script.txt", "NIMBREL_SCREEN=480x640" });
    ASSERT_EQ(code, 0);
    // An ASSERT inside CheckScreens leaves only that function, so the call stays last in the test.
    CheckScreens(folder.Path(), true);
}

TEST(WindowDemo, AScriptThatCannotBeReadEndsTheRunWithAFailure)
{
    test::TempFolder folder;
    // This tap has one coordinate where the other scripts give two; it and the missing file below
    // must both end in exit code 2.
    folder.Write("script.txt", "tap 10\n");
    EXPECT_EQ(RunProgram({ DemoProgram }, { "NIMBREL_BACKEND=headless", "NIMBREL_SCRIPT=" + folder.Path() + "/script.txt" }), 2);
    EXPECT_EQ(RunProgram({ DemoProgram }, { "NIMBREL_BACKEND=headless", "NIMBREL_SCRIPT=" + folder.Path() + "/missing.txt" }), 2);
}

TEST(WindowDemo, TheSameScriptOpensARealWindowUnderXvfb)
{
    // GTEST_SKIP returns from the test, so nothing below runs without the wrapper.
    if (!OnPath("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the SDL run under a virtual X server is skipped";
    test::TempFolder folder;
    folder.Write("script.txt", DemoScript(folder.Path()));
    // SDL's video start-up loads system libraries (D-Bus among them) that keep
    // buffers to the end of the process; in sanitizer builds the leak check of
    // this run would report them, so it is left to the headless run of the same program.
    int code = RunProgram({ "xvfb-run", "-a", DemoProgram },
        { "NIMBREL_BACKEND=sdl", "NIMBREL_SCRIPT=" + folder.Path() + "/script.txt", "NIMBREL_SCREEN=480x640", "SDL_AUDIODRIVER=dummy",
            "LSAN_OPTIONS=detect_leaks=0" });
    ASSERT_EQ(code, 0) << "the demo could not open its SDL window under Xvfb";
    CheckScreens(folder.Path(), false);
}

}
}
