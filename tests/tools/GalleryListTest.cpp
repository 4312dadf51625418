/*
 * Plays scripted touches, keys and typing against the gallery's "list" page and checks two
 * outputs: the effect lines the program prints and single pixels of the screenshots it saves. Each
 * test starts the gallery as a separate process through RunGallery, in a temporary folder of its
 * own, and the script, a names file and the pictures pass between the two through that folder. The
 * printed lines are compared as a whole and in order, so one extra or missing effect fails a test.
 * The waits in the scripts let a movement come to rest before the next step or picture.
 */
#include "GalleryTestSupport.h"

namespace nimbrel::test {
namespace {

// Where the page stands on a 480x640 screen (the "p" unit doubled): the
// header down to 84, the list from 84 to 512 with the strip over its first
// 28 columns, the buttons "first" (512-576) and "last" (576-640).
constexpr int FirstX = 100, FirstY = 545;
constexpr int LastX = 100, LastY = 610;

// Near accepts 8 steps of difference per channel, which covers what RGB565 loses: 0xC0 is 192, and
// kept as 24 of 31 it reads back as 24 * 255 / 31 = 197.
constexpr int Orange = 0xFFB73D;
constexpr int Blue = 0x3060C0;
constexpr int White = 0xFFFFFF;
constexpr int Separator = 0xDDE3EA;
constexpr int Black = 0x000000;

// GoogleTest builds a new fixture for each test, so the settings file is in place before the
// gallery starts and no screenshot is left over from another test.
class GalleryList : public ::testing::Test {
protected:
    GalleryList() { m_home.Write("usersetting.ini", "fullscreen=1\n"); }

    // RunGallery changes into this folder before the start, so a bare file name after "shot" in a
    // script is found here.
    Surface Shot(const std::string& name) const { return LoadPng(m_home.Path() + "/" + name); }

    TempFolder m_home;
};

// The five expected lines belong to the tap, the fling, the long press, the "first" button and the
// spring back, in that order.
TEST_F(GalleryList, TapsFlingsLongPressesAndTheSpringBackPrintWhatTheyDid)
{
    const GalleryRun run = RunGallery(m_home, "list",
        "shot start.png\n"
        "tap 240 300\n"
        // A quick drag upward flings the list on.
        "press 240 460\nmove 240 420\nmove 240 380\nmove 240 340\nmove 240 300\nrelease 240 300\n"
        "wait 3000\n"
        "shot flung.png\n"
        "press 240 300\nwait 700\nrelease 240 300\n"
        "tap " + std::to_string(FirstX) + " " + std::to_string(FirstY) + "\n"
        "wait 1000\n"
        // Pulled down past the top, then let go: it springs back.
        "press 240 200\nmove 240 260\nmove 240 320\n"
        "shot pulled.png\n"
        "release 240 320\n"
        "wait 1000\n"
        "shot rested.png\n"
        "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.lines, (std::vector<std::string> { "click 4 Am\xC3\xA9lie Berg", "rest bruno Greco", "longpress 21 Carla Abbott 2",
                             "rest #", "rest #" }));

    const Surface start = Shot("start.png");
    ASSERT_TRUE(start.IsValid());
    EXPECT_TRUE(Near(start, 400, 60, Orange)) << "the header";
    EXPECT_TRUE(Near(start, 240, 100, Separator)) << "the first separator, \"#\"";
    EXPECT_TRUE(Near(start, 240, 150, White)) << "the first name";
    EXPECT_TRUE(Near(start, 25, 96, Orange)) << "the strip marks A, the letter at the list's middle";
    EXPECT_TRUE(Near(start, FirstX, FirstY, Blue));
    EXPECT_TRUE(Near(start, LastX, LastY + 20, Blue));
    EXPECT_TRUE(Near(Shot("flung.png"), 240, 100, White)) << "scrolled away from the first separator";
    const Surface pulled = Shot("pulled.png");
    EXPECT_TRUE(Near(pulled, 240, 100, White)) << "the gap above the first row";
    // The finger went down 120 px, which would put the top of the list at 84 + 120 = 204. The
    // separator is expected at 150 already, so the list must follow a pull past its end by less
    // than the finger's way.
    EXPECT_TRUE(Near(pulled, 240, 150, Separator));
    EXPECT_TRUE(Near(Shot("rested.png"), 240, 100, Separator));
}

// Each way of moving the list ends in its own line: the strip rests on N, the two Down keys on the
// two names after it, and each typed letter prints a filter with its count. The Back keys print
// nothing, but the following rest on a Z name shows that the "jo" filter is gone.
TEST_F(GalleryList, TheLetterStripKeysTypingAndTheButtonsMoveTheList)
{
    const GalleryRun run = RunGallery(m_home, "list",
        // The strip's 412 px from y 92 hold fewer cells than 26 letters
        // need: it leaves some out, and the finger lands on N.
        "press 10 290\n"
        "shot bubble.png\n"
        "release 10 290\n"
        "wait 1000\n"
        "shot jumped.png\n"
        "key Down\nkey Down\n"
        "text \"jo\"\n"
        "shot filtered.png\n"
        "key Back\nkey Back\n"
        "tap " + std::to_string(LastX) + " " + std::to_string(LastY) + "\n"
        "wait 1000\n"
        "shot last.png\n"
        "tap " + std::to_string(FirstX) + " " + std::to_string(FirstY) + "\n"
        "wait 1000\n"
        "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.lines, (std::vector<std::string> { "rest N", "rest Nia Abbott 2", "rest Nia Berg", "filter j 8", "filter jo 8",
                             "rest Zo\xC3\xAB Abbott", "rest #" }));

    const Surface bubble = Shot("bubble.png");
    // The bubble spans 120..360 around the followed point: white over the list, a black N in it.
    EXPECT_TRUE(Near(bubble, 125, 270, White));
    // Counts pixels instead of probing one, so the test does not depend on where exactly the font
    // draws the strokes of the letter.
    int dark = 0;
    for (int y = 262; y < 332; ++y)
        for (int x = 200; x < 280; ++x)
            dark += Near(bubble, x, y, Black) ? 1 : 0;
    EXPECT_GT(dark, 50) << "the letter";
    EXPECT_TRUE(Near(Shot("jumped.png"), 240, 100, Separator)) << "the N separator at the top";
    EXPECT_TRUE(Near(Shot("filtered.png"), 240, 100, Separator)) << "the J separator, shown from the top";
    EXPECT_FALSE(Near(Shot("last.png"), 240, 100, Separator));
}

// Plain byte order would put "Beta" before "alpha", as capitals come first in ASCII, and row 0
// would then be B.
TEST_F(GalleryList, NamesFromAFileAreSortedWithoutRegardToCase)
{
    m_home.Write("names.txt", "\xCE\xA9mega\nalpha\r\nBeta\n\n");
    const GalleryRun run = RunGallery(m_home, "list", "tap 240 100\ntap 240 200\ntap 240 330\nquit\n",
        "--names '" + m_home.Path() + "/names.txt'");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The printed index counts separators too: 0 is A, 1 alpha, 2 B, 3 Beta, 4 another separator
    // and 5 the last name. The blank line in the file must not become a row, or these numbers
    // would shift.
    EXPECT_EQ(run.lines, (std::vector<std::string> { "click 0 A", "click 2 B", "click 5 \xCE\xA9mega" }));
}

TEST_F(GalleryList, AnEmptyListSaysSoAndTakesNoTap)
{
    const GalleryRun run = RunGallery(m_home, "list", "tap 240 300\npress 10 290\nrelease 10 290\nshot empty.png\nquit\n", "--rows 0");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(run.lines.empty());
    const Surface empty = Shot("empty.png");
    int grey = 0;
    for (int y = 230; y < 330; ++y)
        for (int x = 40; x < 440; ++x)
            grey += Near(empty, x, y, 0x808080) ? 1 : 0;
    EXPECT_GT(grey, 30) << "\"No names\"";
}

TEST_F(GalleryList, TheListScrollsUnderTheMouseInARealWindowUnderXvfb)
{
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the SDL run under a virtual X server is skipped";
    // A slow drag, so the real clock makes no fling of it.
    const GalleryRun run = RunGallery(m_home, "list",
        "tap 240 300\npress 240 400\nmove 240 350\nmove 240 300\nwait 300\nrelease 240 300\nwait 300\nshot window.png\nquit\n", "",
        "NIMBREL_BACKEND=sdl SDL_AUDIODRIVER=dummy LSAN_OPTIONS=detect_leaks=0 xvfb-run -a");
    ASSERT_EQ(run.exitCode, 0) << "the gallery could not open its SDL window under Xvfb: " << run.errors;
    EXPECT_EQ(run.lines, (std::vector<std::string> { "click 4 Am\xC3\xA9lie Berg", "rest Am\xC3\xA9lie Abbott 2" }));
    EXPECT_TRUE(Near(Shot("window.png"), FirstX, FirstY, Blue));
}

}
}
