/*
 * Starts the toolkit-demo program through the shell with a written script, then decodes the PNG
 * screenshots it left and compares single pixels with the expected colours. Each test makes its
 * own temporary folder, which is the demo's home, its working folder and the place for its output.
 * Settings files have to be written before RunDemo, which returns when the demo has ended; the
 * screenshots are read after that.
 */
#include "support/TempFolder.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

struct Rgb {
    int r { 0 };
    int g { 0 };
    int b { 0 };
};

// Decodes the file in the constructor; a failure leaves the pixel buffer empty, so IsValid must be
// asserted before At, which indexes without a bounds check.
class Screenshot {
public:
    explicit Screenshot(const std::string& path)
    {
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return;
        // Asking for plain RGB fixes three bytes a pixel, whatever the file holds, and has to come
        // before the size is computed: 480x640 gives 921600 bytes.
        image.format = PNG_FORMAT_RGB;
        m_pixels.resize(PNG_IMAGE_SIZE(image));
        // A row stride of 0 means rows without padding, which the index in At relies on.
        if (!png_image_finish_read(&image, nullptr, m_pixels.data(), 0, nullptr)) {
            m_pixels.clear();
            return;
        }
        m_width = static_cast<int>(image.width);
        m_height = static_cast<int>(image.height);
    }
    bool IsValid() const { return !m_pixels.empty(); }
    int Width() const { return m_width; }
    Rgb At(int x, int y) const
    {
        // For a width of 480, At(100, 150) starts at byte (150 * 480 + 100) * 3 = 216300.
        const size_t i = (static_cast<size_t>(y) * m_width + x) * 3;
        return { m_pixels[i], m_pixels[i + 1], m_pixels[i + 2] };
    }

private:
    std::vector<unsigned char> m_pixels;
    int m_width { 0 };
    int m_height { 0 };
};

// RGB565 keeps 5 or 6 bits a channel.
::testing::AssertionResult Near(const Rgb& actual, int color)
{
    const Rgb want { (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF };
    // A 5-bit channel has steps of 8, so a colour that went through it may come back up to 7 off.
    if (std::abs(actual.r - want.r) <= 8 && std::abs(actual.g - want.g) <= 8 && std::abs(actual.b - want.b) <= 8)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.r << "," << actual.g << "," << actual.b << " want "
                                         << want.r << "," << want.g << "," << want.b;
}

// Returns the raw status of std::system, not the exit code, so callers compare it with 0 and
// nothing else.
int RunDemo(const TempFolder& home, const std::string& script)
{
    home.Write("demo.script", script);
    // Font configuration keeps its caches until the process ends; under the
    // leak checker only that library's blocks are excused.
    home.Write("lsan.supp", "leak:libfontconfig\n");
    // The cd makes relative names such as before.png land in the temporary folder, and stderr
    // joins stdout in out.txt for the failure message.
    const std::string command = "cd '" + home.Path() + "' && LSAN_OPTIONS=suppressions='" + home.Path()
        + "/lsan.supp':print_suppressions=0 NIMBREL_BACKEND=headless NIMBREL_SCREEN=480x640 NIMBREL_HOME='"
        + home.Path() + "' NIMBREL_SCRIPT='" + home.Path() + "/demo.script' '" + BinaryDir()
        + "/tools/toolkit-demo/toolkit-demo' > '" + home.Path() + "/out.txt' 2>&1";
    return std::system(command.c_str());
}

constexpr int Blue = 0x3060C0;
constexpr int Red = 0xC03030;
constexpr int Green = 0x30A050;
constexpr int Yellow = 0xE0C020;
constexpr int Backdrop = 0x202020;

TEST(ToolkitDemo, TapsToggleBoxesInTheWindowAndInTheContainer)
{
    TempFolder home;
    home.Write("usersetting.ini", "fullscreen=1\n");
    ASSERT_EQ(RunDemo(home, "shot before.png\n"
                            "tap 100 150\n"
                            "shot after-a.png\n"
                            "tap 100 400\n"
                            "tap 350 400\n"
                            "shot after-bc.png\n"
                            "tap 350 400\n"
                            "shot after-c-again.png\n"
                            "quit\n"),
        0) << home.Read("out.txt");

    Screenshot before(home.Path() + "/before.png");
    ASSERT_TRUE(before.IsValid());
    EXPECT_EQ(before.Width(), 480);
    EXPECT_TRUE(Near(before.At(100, 150), Blue));
    EXPECT_TRUE(Near(before.At(100, 400), Blue));
    EXPECT_TRUE(Near(before.At(350, 400), Green));
    EXPECT_TRUE(Near(before.At(5, 300), Backdrop));

    Screenshot afterA(home.Path() + "/after-a.png");
    ASSERT_TRUE(afterA.IsValid());
    EXPECT_TRUE(Near(afterA.At(100, 150), Red));
    EXPECT_TRUE(Near(afterA.At(100, 400), Blue));

    Screenshot afterBc(home.Path() + "/after-bc.png");
    ASSERT_TRUE(afterBc.IsValid());
    EXPECT_TRUE(Near(afterBc.At(100, 400), Red));
    EXPECT_TRUE(Near(afterBc.At(350, 400), Yellow));
    EXPECT_TRUE(Near(afterBc.At(5, 300), Backdrop));

    Screenshot again(home.Path() + "/after-c-again.png");
    ASSERT_TRUE(again.IsValid());
    // A second tap brings the first colour back, while the box tapped at the start stays red.
    EXPECT_TRUE(Near(again.At(350, 400), Green));
    EXPECT_TRUE(Near(again.At(100, 150), Red));
}

TEST(ToolkitDemo, RotationLaysTheWindowOutForTheNewScreenAndKeepsTheToggles)
{
    TempFolder home;
    home.Write("usersetting.ini", "fullscreen=1\n");
    // The box is toggled before the rotation, so its red colour afterwards shows that the state
    // was carried over.
    ASSERT_EQ(RunDemo(home, "tap 100 150\n"
                            "rotate\n"
                            "wait 100\n"
                            "shot rotated.png\n"
                            "tap 600 400\n"
                            "shot tapped.png\n"
                            "quit\n"),
        0) << home.Read("out.txt");
    Screenshot rotated(home.Path() + "/rotated.png");
    ASSERT_TRUE(rotated.IsValid());
    EXPECT_EQ(rotated.Width(), 640);
    // "a" spans the new width and is still toggled; "c" now ends at 620.
    EXPECT_TRUE(Near(rotated.At(600, 150), Red));
    EXPECT_TRUE(Near(rotated.At(600, 400), Green));
    EXPECT_TRUE(Near(rotated.At(630, 400), Backdrop));
    Screenshot tapped(home.Path() + "/tapped.png");
    ASSERT_TRUE(tapped.IsValid());
    // The tap lands at x = 600, outside the old 480-pixel width, so touches must follow the new
    // layout too.
    EXPECT_TRUE(Near(tapped.At(600, 400), Yellow));
}

TEST(ToolkitDemo, ProgramFolderSettingsOverrideTheBuiltInLayout)
{
    TempFolder home;
    home.Write("usersetting.ini", "fullscreen=1\n");
    home.Write("settings.ini", "demobox.a.box=0,0,100%,100%\ndemobox.a.background=fill(#00FF00)\n");
    ASSERT_EQ(RunDemo(home, "shot shot.png\nquit\n"), 0) << home.Read("out.txt");
    Screenshot shot(home.Path() + "/shot.png");
    ASSERT_TRUE(shot.IsValid());
    // "a" now covers everything below the title, container included.
    EXPECT_TRUE(Near(shot.At(100, 400), 0x00FF00));
    // This point showed the backdrop in the first test; the 100% box now covers it.
    EXPECT_TRUE(Near(shot.At(5, 300), 0x00FF00));
}

}
}
