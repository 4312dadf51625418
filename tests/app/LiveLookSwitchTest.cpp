#include "app/ContactWindow.h"
#include "app/WinMain.h"
#include "platform/files/Screen.h"
#include "platform/registry/Registry.h"
#include "platform/window/Display.h"
#include "support/BuildPaths.h"
#include "support/PngReader.h"
#include "support/TempFolder.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace nimbrel::test {
namespace {

// Steps on the demo's 480x640 screen.
constexpr char Typed[] = "text \"0699123\"\nwait 800\n";
constexpr char TypedAway[] = "key back\nkey back\nkey back\nkey back\nkey back\nkey back\nkey back\nkey back\nwait 600\n";
// "Phone" held, the finger slides to "Options".
constexpr char OpenOptions[] = "press 420 610\nwait 600\nmove 300 560\nmove 180 550\nrelease 180 550\nwait 1000\n";
constexpr char OptionsOk[] = "tap 120 600\nwait 1500\n";
// "Contacts with SMS" (which ends any typing), Ada Lovelace's conversation,
// then her card from its picture.
constexpr char ConversationAndCard[] = "tap 180 610\nwait 1000\ntap 200 115\nwait 1500\nshot sms.png\n"
                                       "tap 420 90\nwait 1000\nshot card.png\n";

constexpr char DreamDark[] = "theme=Dream.zip\nlanguage=english.lang.ini\ncolors=colors-dark.ini\nfullscreen=1\n";
constexpr char DreamLight[] = "theme=Dream.zip\nlanguage=english.lang.ini\ncolors=colors-light.ini\nfullscreen=1\n";

// A look switched to while the program runs: what the user starts in, what
// they do in the options dialog, and the user settings a fresh start in the
// new look reads (the same the switch writes).
struct LiveSwitch {
    const char* name;
    const char* before;
    const char* inOptions;
    const char* after;
};

const LiveSwitch Switches[] = {
    { "Night", DreamDark, "tap 240 248\nwait 1000\ntap 240 100\nwait 1500\n",
        "theme=Night.zip\nlanguage=english.lang.ini\ncolors=colors-dark.ini\nfullscreen=1\n" },
    { "LightColours", DreamDark, "tap 446 362\nwait 1000\ntap 240 100\nwait 1000\n", DreamLight },
    { "DarkColours", DreamLight, "tap 446 362\nwait 1000\ntap 240 205\nwait 1000\n", DreamDark },
    { "BigText", DreamDark, "tap 36 428\nwait 500\n",
        "theme=Dream.zip\nlanguage=english.lang.ini\ncolors=colors-dark.ini\nbigtext=bigtext.ini\nfullscreen=1\n" },
    { "German", DreamDark, "tap 240 524\nwait 1000\ntap 240 100\nwait 1500\n",
        "theme=Dream.zip\nlanguage=german.lang.ini\ncolors=colors-dark.ini\nfullscreen=1\n" },
};

// The program played in this process over a copy of the demo folder, one
// script a run, each run starting as the program does.
class LiveLookSwitch : public ::testing::TestWithParam<LiveSwitch> {
protected:
    static void SetUpTestSuite()
    {
        s_demo = new TempFolder();
        const std::string command = "bash '" + SourceDir() + "/scripts/make-demo-home.sh' '" + BinaryDir() + "' '"
            + s_demo->Path() + "' 30";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    static void TearDownTestSuite()
    {
        delete s_demo;
        s_demo = nullptr;
    }

    void TearDown() override
    {
        StopDisplay();
        ForgetProgramState();
    }

    // What one run of the program leaves behind in this process.
    static void ForgetProgramState()
    {
        GetSettingsStore().Clear();
        GetUserSettings().ResetForTests();
        ResetRegistryForTests();
        ResetScreenForTests();
        ResetVgaScreenForTests();
    }

    // Runs the script in a fresh copy of the demo folder with the user
    // settings; the screenshots land in `folder`.
    void Play(const TempFolder& folder, const std::string& userSettings, const std::string& script)
    {
        ASSERT_NE(s_demo, nullptr);
        std::filesystem::copy(s_demo->Path(), folder.Path(), std::filesystem::copy_options::recursive);
        folder.Write("usersetting.ini", userSettings);
        folder.Write("run.script", "wait 1500\n" + script + "quit\n");
        const ScopedProgramFolder home(folder.Path());
        ForgetProgramState();
        DisplayOptions options;
        options.backend = BackendKind::Headless;
        options.scriptPath = folder.Path() + "/run.script";
        ASSERT_TRUE(StartDisplay(options));
        const std::string current = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        const int code = RunProgram(new ContactWindow(u"contact"), u"");
        std::filesystem::current_path(current);
        EXPECT_EQ(code, 0);
        StopDisplay();
    }

    // Where two screenshots differ below the status line (its clock follows
    // the run's length): the count and the rectangle around them.
    static std::string Difference(const TempFolder& a, const TempFolder& b, const std::string& shot)
    {
        const Surface left = LoadPng(a.Path() + "/" + shot);
        const Surface right = LoadPng(b.Path() + "/" + shot);
        if (!left.IsValid() || !right.IsValid())
            return shot + " missing";
        if (left.Width() != right.Width() || left.Height() != right.Height())
            return shot + " of another size";
        int count = 0;
        Rect box { left.Width(), left.Height(), 0, 0 };
        for (int y = StatusLineHeight; y < left.Height(); ++y) {
            for (int x = 0; x < left.Width(); ++x) {
                if (left.PixelAt(x, y) == right.PixelAt(x, y))
                    continue;
                ++count;
                box = { std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1) };
            }
        }
        if (count == 0)
            return {};
        std::ostringstream text;
        text << shot << ": " << count << " pixels differ in " << box.left << "," << box.top << "-" << box.right << "," << box.bottom;
        return text.str();
    }

    static constexpr int StatusLineHeight = 24;
    static inline TempFolder* s_demo { nullptr };
};

// The typed number's "Add", "Call" and "SMS" rows, the card and the
// conversation after a live switch are what a fresh start in the new look
// shows: whether the rows were kept aside (typed, then Backspaced away) or
// shown while the look changed.
TEST_P(LiveLookSwitch, EveryScreenAfterTheSwitchIsWhatAFreshStartInTheNewLookShows)
{
    const LiveSwitch& look = GetParam();
    TempFolder fresh;
    Play(fresh, look.after, std::string(Typed) + "shot typed.png\n" + ConversationAndCard);

    TempFolder keptAside;
    Play(keptAside, look.before,
        std::string(Typed) + TypedAway + OpenOptions + look.inOptions + OptionsOk + Typed + "shot typed.png\n"
            + ConversationAndCard);
    // The switch happened: OK wrote the new look.
    std::set<std::string> written;
    std::istringstream file(keptAside.Read("usersetting.ini"));
    for (std::string line; std::getline(file, line);)
        written.insert(line.substr(0, line.find('\r')));
    std::istringstream wanted(look.after);
    for (std::string line; std::getline(wanted, line);)
        EXPECT_TRUE(written.count(line)) << line;
    for (const char* shot : { "typed.png", "card.png", "sms.png" })
        EXPECT_EQ(Difference(keptAside, fresh, shot), "") << "kept aside";

    TempFolder shown;
    Play(shown, look.before, std::string(Typed) + OpenOptions + look.inOptions + OptionsOk + "shot typed.png\n");
    EXPECT_EQ(Difference(shown, fresh, "typed.png"), "") << "shown";
}

INSTANTIATE_TEST_SUITE_P(Looks, LiveLookSwitch, ::testing::ValuesIn(Switches),
    [](const ::testing::TestParamInfo<LiveSwitch>& info) { return std::string(info.param.name); });

}
}
