/*
 * Runs themeview twice on one program folder whose theme archive holds two small pictures. The
 * first run must decode them and leave a cache file, the second must report reading them from that
 * cache. Both runs write to the same output path, so the pixels checked at the end are those of
 * the run that used the cache.
 */
#include "platform/files/FileSystem.h"
#include "platform/imaging/Imaging.h"
#include "platform/files/TextEncoding.h"
#include "support/PictureFixtures.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace nimbrel {
namespace {

// Runs themeview with the folder as NIMBREL_HOME; its standard output, or "failed".
std::string RunThemeView(const test::TempFolder& home, const std::string& arguments)
{
    std::string command = "NIMBREL_HOME='" + home.Path() + "' NIMBREL_CARD= '" + test::BinaryDir() + "/tools/themeview/themeview' " + arguments;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "failed";
    std::string out;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    // Zero means a normal exit with code 0. Any other ending keeps the output behind "failed: ",
    // so an assertion message can show it.
    return pclose(pipe) == 0 ? out : "failed: " + out;
}

TEST(ThemeViewPictures, ABackgroundShowsTheThemesPicturesAndASecondRunReadsThemFromTheCache)
{
    test::TempFolder home;
    std::vector<uint32_t> red(8 * 6, 0xFFFF0000u);
    std::vector<uint32_t> blue(4 * 4, 0xFF0000FFu);
    ASSERT_TRUE(test::WriteZip(home.Path() + "/Dream.zip",
        { { "images/red.png", test::MakePng(8, 6, red, false) }, { "images/blue.gif", test::MakeGif(4, 4, std::vector<uint8_t>(16, 0), { 0x0000FF }) } }));
    const std::string out = home.Path() + "/out.png";
    // The single quotes keep the shell from reading the parentheses and backslashes. The archive
    // stores images/red.png with a slash, so the tool has to match both spellings.
    const std::string arguments = "--size 20x10 --out '" + out + "' --background 'fillimage(images\\blue.gif),overimage(images\\red.png)'";

    std::string first = RunThemeView(home, arguments);
    EXPECT_NE(first.find("theme: Dream.zip (archive open)"), std::string::npos) << first;
    EXPECT_NE(first.find("picture images\\red.png: 8x6, decoded"), std::string::npos) << first;
    EXPECT_NE(first.find("picture images\\blue.gif: 4x4, decoded"), std::string::npos) << first;
    EXPECT_TRUE(home.Exists("Storage Card/_cache/Dream.zip_images_red.png.nbl"));

    std::string second = RunThemeView(home, arguments);
    EXPECT_NE(second.find("picture images\\red.png: 8x6, read from the image cache"), std::string::npos) << second;
    EXPECT_NE(second.find("picture images\\blue.gif: 4x4, read from the image cache"), std::string::npos) << second;

    // The blue picture at the top-left corner, the red one centred over it.
    auto picture = Picture::FromFile(FromLinuxPath(out));
    ASSERT_TRUE(picture);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(picture->Decode(pixels));
    // 20 x 10 pixels; this guards the fixed indexes below, the highest being 9 * 20 + 19 = 199.
    ASSERT_EQ(pixels.size(), 200u);
    EXPECT_TRUE(test::PixelNear(pixels[0], 0xFF0000FFu, 8));
    // Centred, the 8x6 picture covers columns 6 to 13 and rows 2 to 7, so column 10, row 5 is red.
    // The last pixel lies outside both pictures and stays black.
    EXPECT_TRUE(test::PixelNear(pixels[5 * 20 + 10], 0xFFFF0000u, 8));
    EXPECT_TRUE(test::PixelNear(pixels[9 * 20 + 19], 0xFF000000u, 8));
}

}
}
