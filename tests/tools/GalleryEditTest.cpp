#include "GalleryTestSupport.h"
#include "support/BuildPaths.h"

namespace nimbrel::test {
namespace {

// Where the page's controls stand on a 480x640 screen (the "p" unit doubled).
constexpr int NameX = 300, NameY = 264;
constexpr int BirthdayX = 300, BirthdayY = 340;
constexpr int SaveX = 240, SaveY = 420;
// Inside the name input, right of any text, and its edit box's top-left corner.
constexpr int NameBlankX = 450, NameBlankY = 280;
constexpr int NameTextLeft = 172, NameTextTop = 232;

constexpr int Unfocused = 0xF0F0F0;
constexpr int Key = 0xF0F0F0;

std::string Tap(int x, int y)
{
    return "tap " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

std::string Keys(const std::string& name, int count)
{
    std::string keys;
    for (int i = 0; i < count; ++i)
        keys += "key " + name + "\n";
    return keys;
}

class GalleryEdit : public ::testing::Test {
protected:
    GalleryEdit() { m_home.Write("usersetting.ini", "fullscreen=1\n"); }

    Surface Shot(const std::string& name) const { return LoadPng(m_home.Path() + "/" + name); }

    TempFolder m_home;
};

TEST_F(GalleryEdit, TypingDocksThePanelAndSaveReadsTheRowsBackWithoutEverLosingTheBirthday)
{
    const GalleryRun run = RunGallery(m_home, "edit",
        "shot idle.png\n"
        + Tap(NameX, NameY) +
        "text \"hello\\nworld\"\n"
        "wait 300\n"
        "shot typed.png\n"
        // A mistyped birthday is left alone, an emptied one goes, a new one is read.
        + Tap(BirthdayX, BirthdayY) + "text \"x\"\n" + Tap(SaveX, SaveY)
        + Keys("Back", 11) + Tap(SaveX, SaveY)
        + "text \"1/2/2000\"\n" + Tap(SaveX, SaveY) +
        "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.lines, (std::vector<std::string> {
                             "text name Hello\\nworld", "modified name 1", "date birthday unchanged",
                             "text name Hello\\nworld", "modified name 1", "date birthday deleted",
                             "text name Hello\\nworld", "modified name 1", "date birthday 1/2/2000" }));

    const Surface idle = Shot("idle.png");
    ASSERT_TRUE(idle.IsValid());
    EXPECT_TRUE(Near(idle, NameBlankX, NameBlankY, Unfocused)) << "the input, not editing";
    EXPECT_TRUE(Near(idle, 24, 500, 0xFFFFFF)) << "no panel yet";

    const Surface typed = Shot("typed.png");
    ASSERT_TRUE(typed.IsValid());
    // The panel docked at the very bottom, its first key row from y 481.
    EXPECT_TRUE(Near(typed, 24, 500, Key));
    EXPECT_TRUE(Near(typed, 24, 620, Key));
    // The edit box lies over the input and shows the input's own picture: the
    // vertical gradient from pale to deep yellow, lighter at the top.
    const Rgb top = PixelOf(typed, NameBlankX, NameTextTop + 2);
    const Rgb bottom = PixelOf(typed, NameBlankX, NameBlankY + 10);
    EXPECT_GT(top.r, 240);
    EXPECT_LT(bottom.b, 160);
    EXPECT_GT(top.b, bottom.b);
    // Two lines of dark text in it.
    int ink = 0;
    for (int y = NameTextTop; y < NameTextTop + 60; ++y)
        for (int x = NameTextLeft; x < NameTextLeft + 80; ++x) {
            const Rgb p = PixelOf(typed, x, y);
            ink += p.r < 60 && p.g < 60 && p.b < 60;
        }
    EXPECT_GT(ink, 150);
}

TEST_F(GalleryEdit, AnUntouchedRowIsNotModifiedAndItsDateReadsAsStored)
{
    const GalleryRun run = RunGallery(m_home, "edit", Tap(SaveX, SaveY) + "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.lines, (std::vector<std::string> { "text name ", "modified name 0", "date birthday 12/24/1990" }));
}

TEST_F(GalleryEdit, TheSameTypingWorksInARealWindowUnderXvfb)
{
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the SDL run is skipped";
    m_home.Write("gallery.script", Tap(NameX, NameY) + "text \"hi there\"\n" + Tap(SaveX, SaveY) + "quit\n");
    // SDL's video start-up keeps system buffers to the end of the process: no leak check for this run.
    const std::string command = "cd '" + m_home.Path() + "' && LSAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "
        "NIMBREL_BACKEND=sdl NIMBREL_SCREEN=480x640 NIMBREL_HOME='" + m_home.Path() + "' NIMBREL_SCRIPT='" + m_home.Path()
        + "/gallery.script' xvfb-run -a '" + BinaryDir() + "/tools/gallery/gallery' edit > '" + m_home.Path()
        + "/out.txt' 2> '" + m_home.Path() + "/err.txt'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << m_home.Read("err.txt");
    EXPECT_EQ(m_home.Read("out.txt"), "text name Hi there\nmodified name 1\ndate birthday 12/24/1990\n");
}

}
}
