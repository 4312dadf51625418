#include "GalleryTestSupport.h"

namespace nimbrel::test {
namespace {

constexpr int White = 0xFFFFFF;
constexpr int Green = 0x2E8B57;

std::string Tap(int x, int y)
{
    return "tap " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// The buttons stand at the same places on both screens.
const std::string Slide = Tap(125, 139), SlideFade = Tap(355, 139), Fade = Tap(125, 225), Switch = Tap(355, 225),
                  Flip = Tap(125, 311), Genie = Tap(355, 311), Reverse = Tap(125, 397);

class GalleryTransitions : public ::testing::Test {
protected:
    GalleryTransitions() { m_home.Write("usersetting.ini", "fullscreen=1\n"); }
    Surface Shot(const std::string& name) const { return LoadPng(m_home.Path() + "/" + name); }
    TempFolder m_home;
};

TEST_F(GalleryTransitions, EveryKindMovesToTheOtherScreenAndCountsItsFrames)
{
    // Back and forth: white, green, white, ...
    const GalleryRun run = RunGallery(m_home, "transitions",
        "shot idle.png\n" + Slide + "shot slide.png\n" + SlideFade + "shot slidefade.png\n" + Fade + Switch + Flip
            + "shot flip.png\n" + Genie + Reverse + "shot end.png\nquit\n",
        "--midshot mid");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Headless frames come 16 ms apart until one is past the duration.
    EXPECT_EQ(run.lines, (std::vector<std::string> { "transition slide 17", "transition slidefade 20", "transition fade 20",
                             "transition switch 23", "transition flip 27", "transition genie 27", "transition reverse 20" }));

    EXPECT_TRUE(Near(Shot("idle.png"), 240, 600, White));
    EXPECT_TRUE(Near(Shot("slide.png"), 240, 600, Green));
    EXPECT_TRUE(Near(Shot("slidefade.png"), 240, 600, White));
    EXPECT_TRUE(Near(Shot("flip.png"), 240, 600, Green));
    EXPECT_TRUE(Near(Shot("end.png"), 240, 600, Green));

    // Half way: the slide has the green screen coming in from the right.
    const Surface slide = Shot("mid-1.png");
    EXPECT_TRUE(Near(slide, 20, 600, White));
    EXPECT_TRUE(Near(slide, 460, 600, Green));
    // The fade blends the two everywhere.
    const Rgb fade = PixelOf(Shot("mid-3.png"), 240, 600);
    EXPECT_GT(fade.r, 0x2E + 16);
    EXPECT_LT(fade.r, 0xFF - 16);
    // The switch shows both screens, the old one receding to the left.
    const Surface switching = Shot("mid-4.png");
    EXPECT_TRUE(Near(switching, 460, 600, Green));
    // The flip past its middle: a narrow strip of the new page on the white background.
    const Surface flip = Shot("mid-5.png");
    EXPECT_TRUE(Near(flip, 20, 600, White));
    EXPECT_TRUE(Near(flip, 240, 600, Green));
    // The genie rises from its button: below the button the old screen stays.
    const Surface genie = Shot("mid-6.png");
    EXPECT_TRUE(Near(genie, 240, 600, Green));
    EXPECT_TRUE(Near(genie, 420, 180, White)) << "the new screen in the funnel";
    const Surface reverse = Shot("mid-7.png");
    EXPECT_TRUE(Near(reverse, 240, 150, Green)) << "above the sinking band: the screen that comes";
}

TEST_F(GalleryTransitions, TheSameRunWorksInARealWindowUnderXvfb)
{
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the SDL run under a virtual X server is skipped";
    const GalleryRun run = RunGallery(m_home, "transitions", Fade + Flip + "shot window.png\nquit\n", "",
        "NIMBREL_BACKEND=sdl SDL_AUDIODRIVER=dummy LSAN_OPTIONS=detect_leaks=0 xvfb-run -a");
    ASSERT_EQ(run.exitCode, 0) << "the gallery could not open its SDL window under Xvfb: " << run.errors;
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0].rfind("transition fade ", 0), 0u);
    EXPECT_EQ(run.lines[1].rfind("transition flip ", 0), 0u);
    EXPECT_TRUE(Near(Shot("window.png"), 240, 600, White));
}

}
}
