#include "DemoProgramRun.h"
#include "platform/files/Screen.h"
#include "platform/files/TextEncoding.h"
#include "platform/registry/Registry.h"
#include "platform/text/TextEngine.h"
#include "platform/window/Display.h"
#include "platform/window/Shell.h"
#include "support/TempFolder.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "theme/ValueGrammar.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace nimbrel::test {
namespace {

// The relative luminance of a colour (sRGB, as the screen shows it).
double ComputeLuminance(Pixel565 pixel)
{
    auto channel = [](int value, int bits) {
        const int max = (1 << bits) - 1;
        const double c = static_cast<double>(value) / max;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(pixel >> 11, 5) + 0.7152 * channel((pixel >> 5) & 0x3F, 6) + 0.0722 * channel(pixel & 0x1F, 5);
}

// Every colour's, worked out once: the tours measure millions of pixels.
double Luminance(Pixel565 pixel)
{
    static const std::vector<double> table = [] {
        std::vector<double> values(1 << 16);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = ComputeLuminance(static_cast<Pixel565>(i));
        return values;
    }();
    return table[pixel];
}

double Contrast(Pixel565 a, Pixel565 b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string Hex(Pixel565 pixel)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", (pixel >> 11) << 3, ((pixel >> 5) & 0x3F) << 2, (pixel & 0x1F) << 3);
    return text;
}

// A run of text that reads badly, and the screen of the tour it stands on.
struct Finding {
    std::string screen;
    std::string text;
    Pixel565 color { 0 };
    Pixel565 behind { 0 };
    double contrast { 0 };
};

// The contrast that all but a tenth of the pixels have against the colour,
// and the pixel that has it: a few pixels shared with a neighbour's glyphs
// or a border do not decide.
std::pair<double, Pixel565> MostPixelsContrast(const std::vector<Pixel565>& pixels, Pixel565 color)
{
    if (pixels.empty())
        return { 0, 0 };
    // The pixels counted by colour, as a run of text has few: the tours measure
    // millions of pixels, and sorting each one's contrast cost most of the test.
    static std::vector<uint32_t> counts(1 << 16);
    std::vector<Pixel565> colors;
    for (Pixel565 pixel : pixels)
        if (counts[pixel]++ == 0)
            colors.push_back(pixel);
    std::vector<std::pair<double, Pixel565>> contrasts;
    contrasts.reserve(colors.size());
    for (Pixel565 pixel : colors)
        contrasts.emplace_back(Contrast(color, pixel), pixel);
    std::sort(contrasts.begin(), contrasts.end());
    // The pixel that sorts at a tenth of all of them.
    const size_t at = pixels.size() / 10;
    size_t seen = 0;
    std::pair<double, Pixel565> found = contrasts.back();
    for (const auto& entry : contrasts) {
        seen += counts[entry.second];
        if (seen > at) {
            found = entry;
            break;
        }
    }
    for (Pixel565 pixel : colors)
        counts[pixel] = 0;
    return found;
}

// How a run of text stands out: against the pixels under its glyphs, or
// against the ground of its line around them, whichever is better. A control
// that repaints part of itself draws its text over the text it drew before,
// whose ground around it still shows what the text stands on.
Finding Measure(const TextInkSample& sample)
{
    Finding finding;
    finding.text = ToUtf8(sample.text);
    finding.color = sample.color;
    finding.contrast = 21;
    // A run whose glyphs the clip hides shows nothing to read.
    if (sample.behind.empty())
        return finding;
    const auto under = MostPixelsContrast(sample.behind, sample.color);
    const auto around = MostPixelsContrast(sample.around, sample.color);
    const auto& best = under.first >= around.first ? under : around;
    finding.contrast = best.first;
    finding.behind = best.second;
    return finding;
}

struct Look {
    const char* name;
    const char* userSettings;
};

const Look Looks[] = {
    { "DreamLight", "theme=Dream.zip\nlanguage=english.lang.ini\ncolors=colors-light.ini\nfullscreen=1\n" },
    { "DreamDark", "theme=Dream.zip\nlanguage=english.lang.ini\ncolors=colors-dark.ini\nfullscreen=1\n" },
    { "DreamDarkBigText", "theme=Dream.zip\nlanguage=english.lang.ini\ncolors=colors-dark.ini\nbigtext=bigtext.ini\nfullscreen=1\n" },
    { "Night", "theme=Night.zip\nlanguage=english.lang.ini\nfullscreen=1\n" },
    { "DreamDarkGerman", "theme=Dream.zip\nlanguage=german.lang.ini\ncolors=colors-dark.ini\nfullscreen=1\n" },
};

// The demo's tours, in the order the demo plays them.
const char* const Tours[] = { "nimbrel-tour", "nimbrel-card", "nimbrel-sms", "nimbrel-editor" };

class DemoContrast : public ::testing::TestWithParam<Look> {
protected:
    // Plays one tour of the demo, with each run of text measured and tagged
    // with the screenshot it leads to.
    void PlayTour(const std::string& tour)
    {
        std::ifstream in((SourceDir() + "/demo/scripts/") + tour + ".script");
        ASSERT_TRUE(in) << tour;
        std::ostringstream script;
        script << in.rdbuf();
        PlayDemoScript(m_folder, tour, script.str(), [&](const TextInkSample& sample, const std::string& screen) {
            // A text found nowhere shows its own key, "type.name.key".
            static const std::regex key("^[a-z_]+\\.[a-z_*.]+\\.[a-z_.]+\\b.*");
            const std::string text = ToUtf8(sample.text);
            if (!text.empty() && text[0] >= 'a' && text[0] <= 'z' && text.find('.') != std::string::npos && std::regex_match(text, key)
                && text.find(' ') > text.find('.'))
                m_keysShown.insert(text);
            Finding finding = Measure(sample);
            if (finding.contrast >= MinimumContrast)
                return;
            finding.screen = screen;
            m_findings.push_back(finding);
        });
    }

    void SetUp() override
    {
        ASSERT_TRUE(MakeDemoFolder(m_folder.Path(), 30));
        m_folder.Write("usersetting.ini", GetParam().userSettings);
        m_home = std::make_unique<ScopedProgramFolder>(m_folder.Path());
        ResetRegistryForTests();
        ResetScreenForTests();
        ResetVgaScreenForTests();
        GetUserSettings().ResetForTests();
    }

    void TearDown() override
    {
        ForgetDemoRun();
        m_home.reset();
    }

    static constexpr double MinimumContrast = 4.5;
    TempFolder m_folder;
    std::unique_ptr<ScopedProgramFolder> m_home;
    std::vector<Finding> m_findings;
    std::set<std::string> m_keysShown;
};

TEST_P(DemoContrast, EveryTextOfEveryTourScreenIsFoundAndStandsOutFromWhatIsBehindIt)
{
    for (const char* tour : Tours)
        PlayTour(tour);
    // The demo's language files give every text the program has none for.
    EXPECT_TRUE(m_keysShown.empty()) << *m_keysShown.begin();
    // One line per text, colour and background, at its worst.
    std::map<std::string, Finding> worst;
    for (const Finding& finding : m_findings) {
        const std::string key = finding.screen + "|" + finding.text + "|" + Hex(finding.color) + "|" + Hex(finding.behind);
        auto [at, added] = worst.emplace(key, finding);
        if (!added && finding.contrast < at->second.contrast)
            at->second = finding;
    }
    std::ostringstream report;
    for (const auto& [key, finding] : worst) {
        char contrast[16];
        std::snprintf(contrast, sizeof contrast, "%.2f", finding.contrast);
        report << finding.screen << ": \"" << finding.text << "\" " << Hex(finding.color) << " on " << Hex(finding.behind)
               << " = " << contrast << "\n";
    }
    EXPECT_TRUE(worst.empty()) << worst.size() << " texts below " << MinimumContrast << ":1\n" << report.str();
}

INSTANTIATE_TEST_SUITE_P(DemoLooks, DemoContrast, ::testing::ValuesIn(Looks),
    [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}
}
