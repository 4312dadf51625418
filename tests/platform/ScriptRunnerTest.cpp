/*
 * Exercises the test script language at two levels: a bare ScriptRunner that only parses, and a
 * headless display whose message loop carries the steps out. The display tests write the script to
 * a temporary folder, start the display on it, create a window that records its messages and then
 * call RunMessageLoop, which returns when the script is over. The steps run inside that loop, so
 * windows, hooks and timers have to be in place before the call. The display is shared by the
 * whole process, so it is stopped before each start and after each test.
 */
#include "WindowTestSupport.h"

#include "platform/window/Keys.h"
#include "platform/window/ScriptRunner.h"
#include "platform/files/Screen.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace nimbrel {
namespace {

using namespace nimbrel::testing;

TEST(ScriptRunner, ReadsEveryStepKindAndSkipsCommentsAndBlankLines)
{
    ScriptRunner runner;
    // One line ends in \r\n to show that both line endings parse, and the text step holds an
    // escaped quote and an escaped backslash.
    EXPECT_TRUE(runner.Load("# comment\n\ntap 1 2\npress 3 4\r\nmove 5 6\nrelease 7 8\nkey Return\nkey c\n"
                            "text \"a \\\"b\\\" \\\\ c\"\nwait 0\nrotate\nshot out.png\nquit\n"));
    EXPECT_TRUE(runner.Error().empty());
    // Load only parses; even with a quit step in the script nothing has run yet.
    EXPECT_FALSE(runner.Finished());
}

TEST(ScriptRunner, ABadLineIsReportedWithItsNumber)
{
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        { "tap 1", "script line 1: expected tap X Y" },
        { "\n\npress a b", "script line 3: expected press X Y" },
        { "move 1 2 3", "script line 1: expected move X Y" },
        { "release 1 99999", "script line 1: expected release X Y" },
        { "key NoSuchKey", "script line 1: expected key NAME with a known key name" },
        { "key", "script line 1: expected key NAME with a known key name" },
        { "text unquoted", "script line 1: expected text \"...\"" },
        { "text \"a\"b\"", "script line 1: expected text \"...\"" },
        { "wait -5", "script line 1: expected wait MS" },
        { "wait", "script line 1: expected wait MS" },
        { "pause x", "script line 1: expected pause MS" },
        { "rotate now", "script line 1: unexpected words after rotate" },
        { "shot", "script line 1: expected shot FILE.png" },
        { "jump 1 2", "script line 1: unknown step \"jump\"" },
    };
    for (const Case& c : cases) {
        ScriptRunner runner;
        EXPECT_FALSE(runner.Load(c.script)) << c.script;
        EXPECT_EQ(runner.Error(), c.error) << c.script;
        EXPECT_EQ(runner.ExitCode(), 2);
    }
}

TEST(ScriptRunner, KeyNamesMapToThePhonesCodes)
{
    // A letter gives its upper-case code whichever way it is written; the character case only
    // shows up later, in WM_CHAR.
    EXPECT_EQ(VirtualKeyFromName("c"), uint32_t('C'));
    EXPECT_EQ(VirtualKeyFromName("7"), uint32_t('7'));
    EXPECT_EQ(VirtualKeyFromName("Back"), VK_BACK);
    EXPECT_EQ(VirtualKeyFromName("RETURN"), VK_RETURN);
    EXPECT_EQ(VirtualKeyFromName("Soft1"), VK_TSOFT1);
    EXPECT_EQ(VirtualKeyFromName("Talk"), VK_TTALK);
    // The function key codes are consecutive, so F12 lies 11 above F1.
    EXPECT_EQ(VirtualKeyFromName("F12"), VK_F1 + 11);
    EXPECT_FALSE(VirtualKeyFromName("F25"));
    EXPECT_FALSE(VirtualKeyFromName("?"));
    EXPECT_FALSE(VirtualKeyFromName(""));
}

// A display that runs a script; the program's message loop drives it.
class ScriptedDisplayTest : public ::testing::Test {
protected:
    void Start(const std::string& script)
    {
        StopDisplay();
        m_folder.Write("script.txt", script);
        DisplayOptions options;
        options.backend = BackendKind::Headless;
        options.scriptPath = m_folder.Path() + "/script.txt";
        ASSERT_TRUE(StartDisplay(options));
    }
    // Runs before m_folder is destroyed, so the display stops while its script file still exists.
    void TearDown() override { StopDisplay(); }

    test::TempFolder m_folder;
};

TEST_F(ScriptedDisplayTest, StepsRunWhenTheLoopIsIdleAndTheLoopEndsWithTheScript)
{
    Start("tap 10 20\nkey c\ntext \"hi\"\nkey Back\n");
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 100, 100 });
    // Drops whatever creating the window sent, so that only messages caused by the script are
    // compared.
    recorder.messages.clear();
    // Stays -1 if no button release arrives, which differs from a release that came without a
    // press (0).
    int pressesSeenBeforeRelease = -1;
    recorder.hook = [&](const Message& message) -> std::optional<LResult> {
        if (message.id == WM_LBUTTONUP)
            pressesSeenBeforeRelease = static_cast<int>(recorder.Count(WM_LBUTTONDOWN));
        return std::nullopt;
    };
    // The script has no quit step: running out of steps also ends the loop with code 0.
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(pressesSeenBeforeRelease, 1);

    std::vector<std::pair<MessageId, WParam>> keys;
    for (const Message& message : recorder.messages)
        if (message.id == WM_KEYDOWN || message.id == WM_KEYUP || message.id == WM_CHAR)
            keys.push_back({ message.id, message.wParam });
    // A key step gives down, character, up, with 'C' as the key code but u'c' as the character. A
    // text step gives characters only, without key codes. Back also yields a character, 8.
    std::vector<std::pair<MessageId, WParam>> expected {
        { WM_KEYDOWN, 'C' }, { WM_CHAR, u'c' }, { WM_KEYUP, 'C' },
        { WM_CHAR, u'h' }, { WM_CHAR, u'i' },
        { WM_KEYDOWN, VK_BACK }, { WM_CHAR, 8 }, { WM_KEYUP, VK_BACK },
    };
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(ScriptedDisplayTest, WaitDeliversEveryTimerTickThatFallsInsideIt)
{
    Start("wait 1000\nquit\n");
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    // Read before the timer is set. The later unsigned differences stay right even if the 32-bit
    // tick count wraps in between.
    uint32_t start = GetTickCount();
    SetTimer(window, 3, 100);
    EXPECT_EQ(RunMessageLoop(), 0);
    // Ticks fall due at 100, 200 and so on up to 1000, so the one exactly at the end of the wait
    // counts: 1000 / 100 = 10.
    EXPECT_EQ(recorder.Count(WM_TIMER), 10u);
    EXPECT_GE(GetTickCount() - start, 1000u);
    EXPECT_LT(GetTickCount() - start, 1100u);
}

TEST_F(ScriptedDisplayTest, PauseHandlesMessagesFromOtherThreadsForRealTimeAndTheClockFollows)
{
    Start("pause 300\nquit\n");
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    const MessageId poke = WM_USER + 7;
    uint32_t tickAtPoke = 0;
    recorder.hook = [&](const Message& message) -> std::optional<LResult> {
        if (message.id == poke)
            tickAtPoke = GetTickCount();
        return std::nullopt;
    };
    // Both clocks are read before the thread starts; its post after about 100 ms then falls well
    // inside the 300 ms pause.
    const uint32_t start = GetTickCount();
    const auto realStart = std::chrono::steady_clock::now();
    // Another program acting mid-run: nothing of the script announces it.
    std::thread other([window] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PostMessage(window, poke, 0, 0);
    });
    EXPECT_EQ(RunMessageLoop(), 0);
    // A std::thread destroyed while still joinable ends the process, so it is joined before
    // anything else.
    other.join();
    const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - realStart).count();
    EXPECT_EQ(recorder.Count(poke), 1u);
    EXPECT_GE(real, 300);
    // The virtual clock follows the real time of the pause, even when sleeps wake late.
    EXPECT_GE(GetTickCount() - start, 300u);
    // The clock must already have moved when the message is handled; a single jump at the end of
    // the pause would give 0 here.
    EXPECT_GT(tickAtPoke - start, 0u);
}

TEST_F(ScriptedDisplayTest, ShotWritesTheScreenAndRotateTurnsIt)
{
    Start("rotate\nshot " + std::string("shot.png") + "\nquit\n");
    Recorder recorder;
    MakeWindow(recorder, { 0, 0, 480, 640 });
    std::string previous = std::filesystem::current_path();
    // The script names a relative file, which lands in the current folder. The script itself was
    // loaded by its full path, so changing folder after Start does not matter. The current folder
    // belongs to the whole process, hence the restore afterwards.
    std::filesystem::current_path(m_folder.Path());
    EXPECT_EQ(RunMessageLoop(), 0);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(m_folder.Exists("shot.png"));
    EXPECT_EQ(ScreenSize(), (Size { 640, 480 }));
    // The window must be told of the rotation, not just find a different screen size.
    EXPECT_NE(recorder.Last(WM_SETTINGCHANGE), nullptr);
}

TEST_F(ScriptedDisplayTest, AScreenshotThatCannotBeWrittenFailsTheRun)
{
    Start("shot /nonexistent-folder/x.png\ntap 1 1\n");
    Recorder recorder;
    MakeWindow(recorder, { 0, 0, 10, 10 });
    EXPECT_EQ(RunMessageLoop(), 2);
    EXPECT_NE(ScriptError().find("cannot write the screenshot"), std::string::npos);
    // The tap after the failed shot must not run: a failing step ends the script at once.
    EXPECT_EQ(recorder.Count(WM_LBUTTONDOWN), 0u);
}

}
}
