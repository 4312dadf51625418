#include "DemoProgramRun.h"

#include "platform/files/Screen.h"
#include "support/PngReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

// The rows of a screenshot whose left edge has the colour, as bands of rows.
std::vector<std::pair<int, int>> BandsOf(const Surface& shot, Pixel565 color)
{
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < shot.Height(); ++y) {
        if (shot.PixelAt(3, y) != color)
            continue;
        if (!bands.empty() && bands.back().second == y)
            ++bands.back().second;
        else
            bands.push_back({ y, y + 1 });
    }
    return bands;
}

struct PanelCase {
    int width;
    int height;
};

class InputPanelRun : public ::testing::TestWithParam<PanelCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeDemoFolder(m_folder.Path(), 30));
        m_home = std::make_unique<ScopedProgramFolder>(m_folder.Path());
        SetScreenSize({ GetParam().width, GetParam().height });
        ResetVgaScreenForTests();
    }
    void TearDown() override
    {
        ForgetDemoRun();
        m_home.reset();
    }

    TempFolder m_folder;
    std::unique_ptr<ScopedProgramFolder> m_home;
};

// "Show SIP" from the header menu, then the menu again, which puts the panel
// back: the panel covers the bottom of the screen, the window and its icon
// bar end above it and nothing of the bar is left below it; once the panel
// is gone the bar is back at the bottom, once.
TEST_P(InputPanelRun, TheShownPanelDocksAtTheBottomAndLeavesNothingOfTheScreenBehindItOrAfterIt)
{
    const int width = GetParam().width;
    const int height = GetParam().height;
    const int scale = width >= 480 ? 1 : 2;
    const std::string header = "tap " + std::to_string(240 / scale) + " " + std::to_string(50 / scale) + "\nwait 800\n";
    const std::string script = "wait 1500\nshot list.png\n" + header + "tap " + std::to_string(240 / scale) + " "
        + std::to_string(100 / scale) + "\nwait 1000\nshot shown.png\n" + header + "tap " + std::to_string(240 / scale) + " "
        + std::to_string(164 / scale) + "\nwait 1000\nshot hidden.png\nquit\n";
    PlayDemoScript(m_folder, "panel", script, [](const TextInkSample&, const std::string&) { });

    const Surface list = LoadPng(m_folder.Path() + "/list.png");
    const Surface shown = LoadPng(m_folder.Path() + "/shown.png");
    const Surface hidden = LoadPng(m_folder.Path() + "/hidden.png");
    ASSERT_TRUE(list.IsValid() && shown.IsValid() && hidden.IsValid());
    // The icon bar's ground, at the bottom of the plain list.
    const Pixel565 bar = list.PixelAt(3, height - 3);
    const auto plain = BandsOf(list, bar);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].second, height);
    const int barHeight = plain[0].second - plain[0].first;

    // Shown: one bar, its height, right above a panel that reaches the bottom.
    const auto withPanel = BandsOf(shown, bar);
    ASSERT_EQ(withPanel.size(), 1u) << "a bar below the panel is left from before";
    EXPECT_EQ(withPanel[0].second - withPanel[0].first, barHeight);
    EXPECT_LT(withPanel[0].second, height);

    // Hidden again: the bar at the bottom as it was, nothing of the panel left.
    const auto after = BandsOf(hidden, bar);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].second, height);
    for (int y = height - barHeight; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(hidden.PixelAt(x, y), list.PixelAt(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Screens, InputPanelRun, ::testing::Values(PanelCase { 480, 640 }, PanelCase { 240, 320 }),
    [](const ::testing::TestParamInfo<PanelCase>& info) {
        return "Screen" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

}
}
