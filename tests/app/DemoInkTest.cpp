/*
 * Plays scripted walks through the demo program and collects the texts drawn out of place, one
 * test case for each pair of screen size and language. For each look, a case copies a shared demo
 * folder, turns each tour into a script for its screen and runs it, while a callback hands every
 * drawn text to a ledger. The ledger's findings from all looks and tours merge into one map, which
 * the test prints and expects to be empty. Settings, local time and screen size are set before
 * each run, as the run reads them.
 */
#include "DemoInkTours.h"
#include "DemoProgramRun.h"
#include "TextInkLedger.h"

#include "platform/files/Clock.h"
#include "platform/files/LocalClock.h"
#include "platform/files/Screen.h"
#include "platform/files/TextEncoding.h"
#include "theme/ValueGrammar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

// A step of a walk as the program's script takes it, for a 480x640 or a
// 640x480 screen: "back N" and "drag N" spelt out.
std::vector<std::string> SpeltOut(const std::string& line, bool landscape)
{
    std::istringstream words(line);
    std::string verb;
    int times = 0;
    // A line passes through unchanged unless it starts with "back" or "drag" followed by a number.
    // "key back" stops at the missing number, and "wait 800" parses but has another verb.
    if (!(words >> verb >> times) || (verb != "back" && verb != "drag"))
        return { line };
    std::vector<std::string> steps;
    // These are full-size coordinates even for the small screens, because ScriptFor halves the
    // steps after they are spelt out.
    const int x = landscape ? 320 : 240;
    const int from = landscape ? 360 : 500;
    const int to = landscape ? 110 : 120;
    for (int i = 0; i < times; ++i) {
        if (verb == "back") {
            steps.push_back("key back");
            continue;
        }
        // Pauses between the moves, and before the finger lifts, leave no speed for a fling.
        steps.push_back("press " + std::to_string(x) + " " + std::to_string(from));
        // Multiplying before dividing makes the fifth move land exactly on the end point, so the
        // release adds no movement. On a portrait screen y goes from 500 through 424, 348, 272 and
        // 196 to 120.
        for (int k = 1; k <= 5; ++k)
            steps.push_back("move " + std::to_string(x) + " " + std::to_string(from + (to - from) * k / 5));
        steps.push_back("wait 400");
        steps.push_back("release " + std::to_string(x) + " " + std::to_string(to));
        steps.push_back("wait 600");
    }
    return steps;
}

// The size's scripts: coordinates halved on the smaller screens, steps of the other theme left out.
std::string ScriptFor(const InkTour& tour, const InkScreen& size, const InkLook& look)
{
    const bool landscape = size.width > size.height;
    const int divisor = std::max(size.width, size.height) >= 640 ? 1 : 2;
    // The parts are joined with nothing between them, so a part that has another after it must end
    // in a newline, or two steps would merge into one line.
    std::istringstream in(std::string(tour.opening) + (landscape ? tour.landscape : tour.portrait) + tour.ending);
    std::ostringstream out;
    const std::string own = std::string("[") + look.theme + "] ";
    for (std::string line; std::getline(in, line);) {
        // The tag is cut off here, so that "[Dream] # sees Light|Hell" starts with "# sees " by
        // the time ExpectedTexts looks for it.
        if (line.rfind("[", 0) == 0) {
            if (line.rfind(own, 0) != 0)
                continue;
            line = line.substr(own.size());
        }
        for (std::string step : SpeltOut(line, landscape)) {
            std::istringstream words(step);
            std::string verb;
            int x = 0, y = 0;
            // Only a pointer verb with two numbers is scaled, so waits and typed text keep their
            // digits. The division drops the remainder: "tap 597 327" becomes "tap 298 163" on a
            // 320x240 screen.
            if ((words >> verb >> x >> y) && (verb == "tap" || verb == "press" || verb == "move" || verb == "release"))
                step = verb + " " + std::to_string(x / divisor) + " " + std::to_string(y / divisor);
            out << step << '\n';
        }
    }
    return out.str();
}

// What the "# sees" lines ask of each shot.
std::map<std::string, std::vector<std::string>> ExpectedTexts(const std::string& script)
{
    std::map<std::string, std::vector<std::string>> expected;
    std::vector<std::string> pending;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        // Expectations pile up until the next shot takes them all. A shot with none before it gets
        // an empty list, and a shot name used twice in a script would keep only the later list.
        if (line.rfind("# sees ", 0) == 0)
            pending.push_back(line.substr(7));
        else if (line.rfind("shot ", 0) == 0) {
            expected[line.substr(5)] = pending;
            pending.clear();
        }
    }
    return expected;
}

// The look is not part of a case: each case plays all the looks, which lets a finding they share
// be reported once.
struct InkCase {
    InkScreen size;
    InkLanguage language;
};

std::string SizeName(const InkScreen& size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The demo's folder with the long contacts, made once a process (the cases
// of a shard share it; each plays on copies of it). Null when it could not be made.
const TempFolder* LongContactsDemo()
{
    static TempFolder folder;
    // The result is kept even when it is false, so after a failure the other cases in the process
    // fail too, without a new attempt.
    static const bool made = [] {
        if (!MakeDemoFolder(folder.Path(), 30))
            return false;
        folder.Write("long-contacts.sh", LongContacts);
        const std::string command = "bash '" + folder.Path() + "/long-contacts.sh' '" + folder.Path() + "' '" + BinaryDir() + "'";
        // The script runs under "set -e", so a failing "contacts add" or modem command ends it
        // with a nonzero status and the folder counts as not made.
        const bool filled = std::system(command.c_str()) == 0;
        std::filesystem::remove(folder.Path() + "/long-contacts.sh");
        return filled;
    }();
    return made ? &folder : nullptr;
}

class DemoInk : public ::testing::TestWithParam<InkCase> {
protected:
    void SetUp() override
    {
        m_demo = LongContactsDemo();
        // A fatal failure in SetUp skips the test body, so PlayLook can use m_demo without
        // checking it.
        ASSERT_NE(m_demo, nullptr);
    }

    void TearDown() override
    {
        ForgetDemoRun();
        SetLocalTimeForTests(std::nullopt);
    }

    // Plays every tour in one look on a copy of the demo's folder.
    void PlayLook(const InkLook& look)
    {
        const InkCase& param = GetParam();
        // The tours of a look share this copy, so what one tour changes in the program's data is
        // there for the next. Only the user settings are written anew for each.
        TempFolder folder;
        std::filesystem::copy(m_demo->Path(), folder.Path(), std::filesystem::copy_options::recursive);
        ScopedProgramFolder home(folder.Path());
        for (const InkTour& tour : InkTours) {
            folder.Write("usersetting.ini",
                std::string(look.userSettings) + "language=" + param.language.file + "\n" + tour.userSettings);
            const std::string script = ScriptFor(tour, param.size, look);
            const auto expected = ExpectedTexts(script);
            std::map<std::string, std::set<std::string>> seen;
            TextInkLedger ledger;
            // A fixed time on the day of the long contacts' messages keeps what the screens show
            // from depending on when the test runs.
            SetLocalTimeForTests(SystemTime { 2026, 5, 2, 9, 41 });
            // Each run ends with the display, which forgets the screen's size.
            SetScreenSize({ param.size.width, param.size.height });
            ResetVgaScreenForTests();
            PlayDemoScript(folder, tour.name, script, [&](const TextInkSample& sample, const std::string& shot) {
                ledger.Take(sample, shot, GetTickCount());
                // Texts are remembered only for shots that expect some; the ledger gets every
                // sample regardless.
                if (expected.count(shot) && !expected.at(shot).empty())
                    seen[shot].insert(ToUtf8(sample.text));
            });
            KeepShots(folder, look);
            for (const auto& [shot, texts] : expected) {
                // "A|B": either, as the languages say it.
                for (const std::string& text : texts) {
                    bool found = false;
                    std::istringstream alternatives(text);
                    // An alternative has to lie within a single drawn run, so the expected texts
                    // are short pieces such as "Donaudampf" that a line break is unlikely to
                    // split.
                    for (std::string alternative; std::getline(alternatives, alternative, '|');)
                        for (const std::string& drawn : seen[shot])
                            found = found || drawn.find(alternative) != std::string::npos;
                    EXPECT_TRUE(found) << look.name << " " << tour.name << ": " << shot << " shows no \"" << text << "\"";
                }
            }
            // One line per text and what is wrong with it on a screen: its worst place.
            for (const InkFinding& finding : ledger.Findings()) {
                // The look is left out of the key, so the same trouble in DreamDark and Night
                // becomes one entry naming both.
                Found& found = m_findings[finding.screen + "|" + std::to_string(static_cast<int>(finding.kind)) + "|" + finding.text + "|"
                    + finding.other];
                found.looks.insert(look.name);
                const int64_t area = int64_t(finding.wrong.Width()) * finding.wrong.Height();
                // The first finding is taken whatever its area, and a later one must be strictly
                // larger. Areas of 40, 90 and 90 leave the second as the worst, with times at 3.
                if (found.times++ == 0 || area > found.area) {
                    found.worst = finding;
                    found.area = area;
                }
            }
        }
    }

    // With NIMBREL_INK_SHOTS=DIR, the screenshots of the run are kept in
    // DIR/SIZE-LANGUAGE-LOOK/, for a person to look at.
    void KeepShots(const TempFolder& folder, const InkLook& look) const
    {
        const char* keep = std::getenv("NIMBREL_INK_SHOTS");
        if (!keep || !*keep)
            return;
        const std::filesystem::path into = std::filesystem::path(keep)
            / (SizeName(GetParam().size) + "-" + GetParam().language.name + "-" + look.name);
        std::filesystem::create_directories(into);
        // This runs after each tour and moves the files out of the folder. A rename does not cross
        // filesystems, so DIR has to be on the one that holds the temporary folder.
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            if (entry.path().extension() == ".png")
                std::filesystem::rename(entry.path(), into / entry.path().filename());
    }

    struct Found {
        InkFinding worst;
        int64_t area { 0 };
        int times { 0 };
        std::set<std::string> looks;
    };
    // Not owned: it points to the static folder in LongContactsDemo, which outlives the cases, and
    // is only copied from.
    const TempFolder* m_demo { nullptr };
    std::map<std::string, Found> m_findings;
};

TEST_P(DemoInk, EveryTextOfEveryScreenStaysInItsBoxAndOffOtherTexts)
{
    // All looks are played before anything is judged, so one failure lists the whole case. Missing
    // expected texts are reported separately, while PlayLook runs.
    for (const InkLook& look : InkLooks)
        PlayLook(look);
    std::ostringstream report;
    for (const auto& [key, found] : m_findings) {
        report << SizeName(GetParam().size) << " " << GetParam().language.name << " ";
        const char* separator = "";
        for (const std::string& look : found.looks) {
            report << separator << look;
            separator = ",";
        }
        report << " " << found.worst.Describe();
        // The count covers all looks and tours of the case, while the description is that of the
        // worst place alone.
        if (found.times > 1)
            report << " (" << found.times << " times)";
        report << "\n";
    }
    EXPECT_TRUE(m_findings.empty()) << m_findings.size() << " texts out of place:\n" << report.str();
}

std::vector<InkCase> Cases()
{
    std::vector<InkCase> cases;
    for (const InkScreen& size : InkScreens)
        for (const InkLanguage& language : InkLanguages)
            cases.push_back({ size, language });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(DemoSizes, DemoInk, ::testing::ValuesIn(Cases()), [](const ::testing::TestParamInfo<InkCase>& info) {
    // Test names may hold only letters, digits and underscores, which "Screen240x320German" keeps
    // to; a language name with a hyphen or a space would not.
    return "Screen" + SizeName(info.param.size) + info.param.language.name;
});

}
}
