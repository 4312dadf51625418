/*
 * Runs themeview as a separate process and checks both the rectangles it prints and the PNG it
 * draws, then checks that unusable command lines fail. The helper merges standard error into the
 * returned text, so a failed assertion shows the tool's own message.
 */
#include "support/PngReader.h"
#include "support/TempFolder.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace nimbrel {
namespace {

// Runs the tool with NIMBREL_HOME at the folder and gives what it printed and its exit status.
std::string RunThemeview(const test::TempFolder& home, const std::string& arguments, int& status)
{
    std::string command = "NIMBREL_HOME='" + home.Path() + "' NIMBREL_SCREEN=480x640 '" + test::BinaryDir()
        + "/tools/themeview/themeview' " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[512];
    while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    // This is the raw wait status, not the exit code: an exit with 2 reads as 512. Compare it with
    // zero only.
    status = pclose(pipe);
    return output;
}

TEST(Themeview, DrawsABackgroundAndTextIntoAPngAndPrintsTheRectangles)
{
    test::TempFolder home;
    int status = 0;
    std::string out = home.Path() + "/view.png";
    std::string printed = RunThemeview(home,
        "--size 120x60 --out '" + out + "' --background 'fill(#333333),margin(3)' --font '10p,bold,Arial,#FFFFFF,center,2' "
        "--text 'Hello there' --box '0,0,-10,-10'",
        status);
    ASSERT_EQ(status, 0) << printed;
    // A margin of 3 on 120x60 leaves 3,3 to 117,57. The negative box sides count from the far
    // edges: 120 - 10 = 110 and 60 - 10 = 50.
    EXPECT_NE(printed.find("background margin area: 3,3,117,57"), std::string::npos) << printed;
    EXPECT_NE(printed.find("text box: 0,0,110,50"), std::string::npos) << printed;
    // The indent moved the text rectangle's left edge; the "p" doubled the size on this screen.
    EXPECT_NE(printed.find("text: 2,0,110,50"), std::string::npos) << printed;
    EXPECT_NE(printed.find("20 px, weight 700"), std::string::npos) << printed;
    Surface picture = test::LoadPng(out);
    ASSERT_TRUE(picture.IsValid());
    EXPECT_EQ(picture.Dimensions(), (Size { 120, 60 }));
    // Inside the margin, so the fill must not reach it. The next point, at row 55, is below the
    // text box but above 57, so its color comes from the fill.
    EXPECT_EQ(picture.PixelAt(1, 1), 0);
    EXPECT_NE(picture.PixelAt(60, 55), 0);
}

TEST(Themeview, RefusesBadSizesAndMissingOutput)
{
    test::TempFolder home;
    int status = 0;
    // A zero side, a missing height, a huge size, no output file, text without a font, and an
    // unknown option.
    for (const char* arguments : { "--size 0x10 --out x.png", "--size 10 --out x.png", "--size 99999x99999 --out x.png",
                                   "--size 10x10", "--size 10x10 --out x.png --text alone", "--bogus" }) {
        RunThemeview(home, arguments, status);
        EXPECT_NE(status, 0) << arguments;
    }
}

}
}
