/*
 * Drives the gallery program with small scripts of presses, taps, waits and screenshots, then
 * compares the lines it printed and single pixels of the pictures it saved. A temporary folder is
 * the meeting point: settings, registry values and a picture go in before the run, screenshots and
 * the saved check state come out after it. Because the scripts tap fixed coordinates, the layout
 * constants, the full-screen setting and the page's design have to agree. One test repeats part of
 * the script in a real SDL window, and the last covers the command line's page name.
 */
#include "GalleryTestSupport.h"

#include "platform/registry/RegistryStore.h"
#include "support/PictureFixtures.h"

namespace nimbrel::test {
namespace {

// Where the page's controls stand on a 480x640 screen (the "p" unit doubled).
constexpr int OneX = 125, OneY = 139;
constexpr int TwoX = 355, TwoY = 139;
constexpr int CheckBoxX = 56, CheckBoxY = 226;
constexpr int StartX = 292, StartY = 386;
constexpr int FinishX = 408, FinishY = 386;
constexpr int PictureX = 120, PictureY = 380;

// Colours are 0xRRGGBB. Blue is a button at rest and Red a pressed one; CheckBackground is the box
// unchecked and Dark the box checked.
constexpr int Blue = 0x3060C0;
constexpr int Red = 0xC03030;
constexpr int White = 0xFFFFFF;
constexpr int Orange = 0xFFB73D;
constexpr int Grey = 0xCCCCCC;
constexpr int Dark = 0x333333;
constexpr int Black = 0x000000;
constexpr int CheckBackground = 0xE8E8E8;

// Ends in a newline, so calls can be joined directly with other script lines.
std::string Tap(int x, int y)
{
    return "tap " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

class GalleryButtons : public ::testing::Test {
protected:
    // Written before the gallery starts. Full screen makes client and screen coordinates coincide,
    // which the fixed tap positions rely on; the program later saves the check state to this same
    // file.
    GalleryButtons() { m_home.Write("usersetting.ini", "fullscreen=1\n"); }

    // A screenshot that was never written comes back as an invalid Surface.
    Surface Shot(const std::string& name) const { return LoadPng(m_home.Path() + "/" + name); }

    TempFolder m_home;
};

TEST_F(GalleryButtons, EveryEffectIsPrintedOnceInOrderAndShowsInTheScreenshots)
{
    const GalleryRun run = RunGallery(m_home, "buttons",
        "shot idle.png\n"
        "press " + std::to_string(OneX) + " " + std::to_string(OneY) + "\n"
        "shot pressed.png\n"
        "release " + std::to_string(OneX) + " " + std::to_string(OneY) + "\n"
        // Held past the long-press delay: a long press and no click after it.
        "press " + std::to_string(TwoX) + " " + std::to_string(TwoY) + "\n"
        "wait 400\n"
        "shot held.png\n"
        "release " + std::to_string(TwoX) + " " + std::to_string(TwoY) + "\n"
        + Tap(TwoX, TwoY) + Tap(CheckBoxX, CheckBoxY) +
        "shot checked.png\n"
        + Tap(CheckBoxX, CheckBoxY) + Tap(StartX, StartY) +
        "wait 7500\n"
        "shot half.png\n"
        + Tap(FinishX, FinishY) +
        "wait 200\n"
        "shot finished.png\n"
        "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The whole list is compared, so a click after the long press would show up as a second "click
    // two" and fail.
    EXPECT_EQ(run.lines, (std::vector<std::string> { "click one", "longpress two", "click two", "check check 1",
                             "check check 0", "progress start", "progress hidden" }));
    // The check button's state was saved each time it changed.
    EXPECT_NE(m_home.Read("usersetting.ini").find("check=0"), std::string::npos);

    const Surface idle = Shot("idle.png");
    ASSERT_TRUE(idle.IsValid());
    EXPECT_TRUE(Near(idle, 28, 112, Blue));
    EXPECT_TRUE(Near(idle, 258, 112, Blue));
    EXPECT_TRUE(Near(idle, 400, 60, Orange)) << "the header";
    EXPECT_TRUE(Near(idle, 240, 600, White)) << "the screen's own background";
    EXPECT_TRUE(Near(idle, CheckBoxX, CheckBoxY, CheckBackground)) << "not checked";
    EXPECT_TRUE(Near(idle, PictureX, PictureY, Grey)) << "no picture";
    EXPECT_TRUE(Near(idle, 350, 310, White)) << "the bar waits hidden";

    const Surface pressed = Shot("pressed.png");
    EXPECT_TRUE(Near(pressed, 28, 112, Red));
    // Only the button under the press changes its look; its neighbour stays as it was.
    EXPECT_TRUE(Near(pressed, 258, 112, Blue));
    // After the long press fired, the held button shows its normal look again.
    EXPECT_TRUE(Near(Shot("held.png"), 258, 112, Blue));
    EXPECT_TRUE(Near(Shot("checked.png"), CheckBoxX, CheckBoxY, Dark));

    // Half the time gone: the strip is filled up to about its middle.
    const Surface half = Shot("half.png");
    // The samples lie 80 pixels either side of x 350, which leaves room for the fill's edge to be
    // a little early or late when the shot is taken.
    EXPECT_TRUE(Near(half, 270, 310, Dark));
    EXPECT_TRUE(Near(half, 430, 310, White));
    const Surface finished = Shot("finished.png");
    EXPECT_TRUE(Near(finished, 270, 310, White)) << "the bar hid itself";
    EXPECT_TRUE(Near(finished, CheckBoxX, CheckBoxY, CheckBackground));
}

TEST_F(GalleryButtons, TheHeaderShowsTheRegistryStateWithItsGaugesKeptInTheirBoxes)
{
    {
        // The inner scope closes the store before the gallery starts on the same file. Values are
        // written directly because the simulator's signal command refuses anything above 100.
        RegistryStore registry(m_home.Path() + "/registry.db");
        ASSERT_TRUE(registry.CreateKey(RegistryRoot::LocalMachine, u"System\\State\\Phone"));
        ASSERT_TRUE(registry.CreateKey(RegistryRoot::LocalMachine, u"System\\State\\Battery"));
        // Beyond full on both gauges: each fills its own box and no more.
        ASSERT_TRUE(registry.SetValue(RegistryRoot::LocalMachine, u"System\\State\\Phone", u"Signal Strength Raw",
            RegistryValue { RegistryType::Number, 150, {} }));
        // The level sits in the upper 16 bits, here 65535, where the simulator's "battery 100"
        // stores 81.
        ASSERT_TRUE(registry.SetValue(RegistryRoot::LocalMachine, u"System\\State\\Battery", u"Main",
            RegistryValue { RegistryType::Number, 0xFFFF0000u, {} }));
    }
    const GalleryRun run = RunGallery(m_home, "buttons", "shot header.png\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Surface shot = Shot("header.png");
    // The signal gauge spans x 4-40 and the battery gauge x 440-476, both y 2-20.
    EXPECT_TRUE(Near(shot, 36, 10, Black));
    // The box is 36 pixels wide, so an unlimited fill of 150 percent would reach x 4 + 54 = 58 and
    // blacken this pixel at 43.
    EXPECT_TRUE(Near(shot, 43, 10, Grey)) << "the signal fill stops at its box";
    EXPECT_TRUE(Near(shot, 472, 12, Black));
    // Four pixels left of the box, where a fill growing leftwards past its limit would show.
    EXPECT_TRUE(Near(shot, 436, 12, Grey)) << "the battery fill starts at its box";
}

TEST_F(GalleryButtons, ProgramFolderSettingsMoveAControlAndNameThePicture)
{
    // The fixture picture is one opaque colour, with alpha in the top byte; the check below
    // compares the lower three bytes, 0xD02020.
    m_home.Write("photo.png", MakePng(64, 64, std::vector<uint32_t>(64 * 64, 0xFFD02020u), false));
    // The negative top counts from the bottom edge: 40p is 80 pixels, so the button covers y 560
    // to 640 across the full width, and the tap at 240,600 hits its centre.
    m_home.Write("settings.ini", "gallery.button.one.box=0,-40p,100%,100%\n"
                                 "gallery.picture=photo.png\n");
    const GalleryRun run = RunGallery(m_home, "buttons", "shot moved.png\n" + Tap(240, 600) + Tap(OneX, OneY) + "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Two taps but one line: the first lands on the moved button, the second on the place it left.
    EXPECT_EQ(run.lines, std::vector<std::string> { "click one" }) << "the old place of \"one\" is empty now";
    const Surface shot = Shot("moved.png");
    EXPECT_TRUE(Near(shot, 240, 630, Blue));
    EXPECT_TRUE(Near(shot, PictureX, PictureY, 0xD02020)) << "the picture, centred";
    EXPECT_TRUE(Near(shot, 25, 285, CheckBackground)) << "around the picture: its picture background";
}

TEST_F(GalleryButtons, TheSameScriptRunsInARealWindowUnderXvfb)
{
    // The shell's "command -v" gives a non-zero status when xvfb-run is not found, and the skip
    // then leaves the test at once.
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the SDL run under a virtual X server is skipped";
    // SDL's video start-up keeps system buffers to the end of the process;
    // the leak check is left to the headless runs of the same program.
    const GalleryRun run = RunGallery(m_home, "buttons", Tap(OneX, OneY) + Tap(CheckBoxX, CheckBoxY) + "shot window.png\nquit\n", "",
        "NIMBREL_BACKEND=sdl SDL_AUDIODRIVER=dummy LSAN_OPTIONS=detect_leaks=0 xvfb-run -a");
    ASSERT_EQ(run.exitCode, 0) << "the gallery could not open its SDL window under Xvfb: " << run.errors;
    EXPECT_EQ(run.lines, (std::vector<std::string> { "click one", "check check 1" }));
    const Surface shot = Shot("window.png");
    EXPECT_TRUE(Near(shot, 28, 112, Blue));
    EXPECT_TRUE(Near(shot, CheckBoxX, CheckBoxY, Dark));
}

// Needs no fixture settings, since no tap or screenshot is made. Exit code 2 is expected for both
// runs, and the error text of the second must name a page that does exist.
TEST(Gallery, AMissingOrUnknownPageIsAUsageErrorListingThePages)
{
    TempFolder home;
    const GalleryRun none = RunGallery(home, "", "quit\n");
    EXPECT_EQ(none.exitCode, 2);
    const GalleryRun unknown = RunGallery(home, "no-such-page", "quit\n");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.errors.find("buttons"), std::string::npos) << unknown.errors;
}

}
}
