#include "GalleryTestSupport.h"

namespace nimbrel::test {
namespace {

constexpr int Page = 0xD0E0F0;
constexpr int Blue = 0x3060C0;
constexpr int Grey = 0xA0A0A0;
constexpr int Orange = 0xFFB73D;
constexpr int Cream = 0xFFF0C0;
constexpr int White = 0xFFFFFF;

// Every dialog, picker and menu of the page, answered in turn; screenshots
// while each shows and at the end. Client and screen coincide (full screen).
const char* const Script =
    "shot idle.png\n"
    "tap 125 139\n"        // Confirm
    "shot confirm.png\n"
    "tap 130 600\n"        // Yes
    "tap 125 139\n"
    "tap 350 600\n"        // No
    "tap 355 139\n"        // Dialog
    "shot dialog.png\n"
    "tap 120 620\n"        // Ok
    "tap 355 139\n"
    "tap 360 620\n"        // Cancel
    "tap 125 225\n"        // Pick
    "shot pick.png\n"
    "tap 240 210\n"        // Lisbon: picked at once
    "tap 355 225\n"        // Pick many
    "tap 240 126\n"        // Berlin
    "tap 240 294\n"        // Oslo
    "shot pickmany.png\n"
    "tap 120 620\n"        // Ok
    "tap 125 311\n"        // Menu
    "shot menu.png\n"
    "tap 240 356\n"        // More...
    "tap 240 356\n"        // More...
    "tap 240 164\n"        // Sub
    "shot submenu.png\n"
    "tap 240 100\n"        // Sub 2
    "tap 125 311\n"
    "tap 240 164\n"        // Entry 3
    "tap 125 311\n"
    "tap 460 620\n"        // beside the menu
    "tap 240 40\n"         // the header's hit area
    "shot headermenu.png\n"
    "tap 240 164\n"        // Cancel
    "shot end.png\n"
    "quit\n";

class GalleryDialogs : public ::testing::Test {
protected:
    GalleryDialogs() { m_home.Write("usersetting.ini", "fullscreen=1\n"); }
    Surface Shot(const std::string& name) const { return LoadPng(m_home.Path() + "/" + name); }
    TempFolder m_home;
};

// A pixel lighter than the page: a translucent white sheet or menu over it.
::testing::AssertionResult Whitened(const Surface& shot, int x, int y)
{
    const Rgb p = PixelOf(shot, x, y);
    if (p.r >= 232 && p.g >= 236 && p.b >= 240)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << x << "," << y << " got " << p.r << "," << p.g << "," << p.b;
}

TEST_F(GalleryDialogs, EveryAnswerIsPrintedAndEveryDialogShowsInTheScreenshots)
{
    const GalleryRun run = RunGallery(m_home, "dialogs", Script, "--midshot mid");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.lines, (std::vector<std::string> { "confirm yes", "confirm no", "dialog ok", "dialog cancel", "picked Lisbon",
                             "picked Berlin, Oslo", "menu Sub 2", "menu Entry 3", "menu cancel" }));

    const Surface idle = Shot("idle.png");
    EXPECT_TRUE(Near(idle, 28, 112, Blue));
    EXPECT_TRUE(Near(idle, 240, 600, Page));

    // The sheet at the bottom, over a frozen picture of the page.
    const Surface confirm = Shot("confirm.png");
    EXPECT_TRUE(Near(confirm, 40, 575, Blue)) << "yes";
    EXPECT_TRUE(Near(confirm, 270, 575, Grey)) << "no";
    EXPECT_TRUE(Whitened(confirm, 240, 530)) << "the sheet";
    EXPECT_TRUE(Near(confirm, 240, 300, Page)) << "the page above it";

    const Surface dialog = Shot("dialog.png");
    EXPECT_TRUE(Near(dialog, 240, 400, Cream));
    EXPECT_TRUE(Near(dialog, 240, 630, Orange)) << "the strip behind ok and cancel";

    const Surface pick = Shot("pick.png");
    EXPECT_TRUE(Near(pick, 300, 150, White)) << "nothing ticked in an empty row's picker";
    EXPECT_TRUE(Near(pick, 400, 60, Orange)) << "the picker's header";
    const Surface many = Shot("pickmany.png");
    EXPECT_LT(PixelOf(many, 300, 100).b, 150) << "Berlin ticked";
    EXPECT_LT(PixelOf(many, 300, 270).b, 150) << "Oslo ticked";
    EXPECT_TRUE(Near(many, 300, 210, White)) << "Lisbon not";

    const Surface menu = Shot("menu.png");
    EXPECT_TRUE(Whitened(menu, 240, 380)) << "the menu's six rows reach down to here";
    EXPECT_TRUE(Near(menu, 30, 300, Blue)) << "beside the menu the page shows";
    EXPECT_TRUE(Near(menu, 240, 432, Page)) << "below the menu";
    const Surface submenu = Shot("submenu.png");
    EXPECT_TRUE(Whitened(submenu, 240, 190)) << "three rows";
    EXPECT_TRUE(Near(submenu, 240, 270, Page));
    EXPECT_TRUE(Whitened(Shot("headermenu.png"), 240, 190)) << "the header menu's three entries";

    const Surface end = Shot("end.png");
    EXPECT_TRUE(Near(end, 240, 150, Page)) << "no menu left over";
    EXPECT_TRUE(Near(end, 240, 600, Page));

    // Half way through the dialog's opening: its band has risen over the lower
    // part of the page and is half faded in.
    const Surface rising = Shot("mid-5.png");
    EXPECT_TRUE(Near(rising, 240, 150, Page));
    const Rgb blend = PixelOf(rising, 240, 600);
    EXPECT_GT(blend.r, 0xD0 + 8);
    EXPECT_LT(blend.b, 0xF0 - 8);
    // Fifteen transitions: five dialogs opened and closed, three menu pages.
    EXPECT_TRUE(Shot("mid-15.png").IsValid());
    EXPECT_FALSE(Shot("mid-16.png").IsValid());
}

}
}
