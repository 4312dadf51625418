#include "WindowTestSupport.h"

#include "platform/files/Screen.h"
#include "support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace nimbrel {
namespace {

using namespace nimbrel::testing;
using namespace std::chrono_literals;

// What a shell command prints (the tools of the X display: xdotool, xprop, xwininfo).
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, read);
        ::pclose(pipe);
    }
    return text;
}

// Handles the program's messages (and so the window's events) until the
// condition holds or ten seconds of real time passed; whether it held.
bool PumpUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        PumpUntilIdle();
        if (condition())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

void PumpFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        PumpUntilIdle();
        std::this_thread::sleep_for(10ms);
    }
}

// The idle loop sleeps until something arrives: a message another thread
// posts, work another thread hands over, a timer that falls due. Each ends the
// wait of GetMessage; a far timer only keeps a missed wake from hanging the test.
void CheckTheIdleLoopWakes(WindowHandle window)
{
    constexpr MessageId Posted = WM_USER + 5;
    constexpr uintptr_t FarTimer = 99;
    SetTimer(window, FarTimer, 20000);
    PumpUntilIdle();

    auto next = [] {
        Message message;
        while (GetMessage(message)) {
            if (message.id == WM_PAINT || message.id == WM_NULL) {
                DispatchMessage(message);
                continue;
            }
            return message;
        }
        return message;
    };

    std::thread poster([window] {
        std::this_thread::sleep_for(100ms);
        PostMessage(window, Posted, 7, 0);
    });
    Message message = next();
    poster.join();
    EXPECT_EQ(message.id, Posted);
    EXPECT_EQ(message.wParam, 7u);

    bool ran = false;
    std::thread sender([window, &ran] {
        std::this_thread::sleep_for(100ms);
        ran = RunOnWindowThread(window, [] { PostMessage(GetActiveWindow(), Posted, 8, 0); });
    });
    message = next();
    sender.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(message.id, Posted);
    EXPECT_EQ(message.wParam, 8u);

    SetTimer(window, 7, 60);
    message = next();
    EXPECT_EQ(message.id, WM_TIMER);
    EXPECT_EQ(message.wParam, 7u);
    KillTimer(window, 7);
    KillTimer(window, FarTimer);
}

TEST(SdlDisplayTest, TheIdleLoopWakesForOtherThreadsAndTimersWithSdlsDummyDriver)
{
    StopDisplay();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    DisplayOptions options;
    options.backend = BackendKind::Sdl;
    options.scriptPath = "";
    const bool started = StartDisplay(options);
    unsetenv("SDL_VIDEODRIVER");
    if (!started)
        GTEST_SKIP() << "SDL cannot open a window with its dummy video driver";
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 480, 640 });
    SetForegroundWindow(window);
    CheckTheIdleLoopWakes(window);
    StopDisplay();
}

// The SDL window on a real X display. These run only where ctest starts them
// on a display of their own (under xvfb-run, which sets NIMBREL_TEST_XVFB),
// never on the desktop of whoever runs the tests.
class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("NIMBREL_TEST_XVFB") || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual X display that ctest's xvfb-run gives it";
        StopDisplay();
        ResetScreenForTests();
    }

    void TearDown() override
    {
        StopDisplay();
        if (m_windowManager > 0) {
            ::kill(m_windowManager, SIGTERM);
            ::waitpid(m_windowManager, nullptr, 0);
            // The next test's window must not meet this manager's leftovers.
            PumpUntil([] { return Output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos; });
        }
    }

    // The program's window in an SDL window of the display, painted once.
    void Open()
    {
        DisplayOptions options;
        options.backend = BackendKind::Sdl;
        options.scriptPath = "";
        options.scale = 1;
        ASSERT_TRUE(StartDisplay(options));
        m_window = MakeWindow(m_recorder, { 0, 0, 480, 640 });
        ASSERT_TRUE(m_window);
        SetForegroundWindow(m_window);
        ASSERT_TRUE(PumpUntil([&] {
            m_xWindow = Output("xdotool search --onlyvisible --pid " + std::to_string(::getpid()) + " | tail -1");
            while (!m_xWindow.empty() && (m_xWindow.back() == '\n' || m_xWindow.back() == ' '))
                m_xWindow.pop_back();
            return !m_xWindow.empty();
        }));
    }

    // Starts a small window manager when one is installed; false without.
    bool StartWindowManager()
    {
        std::string path = Output("command -v jwm");
        while (!path.empty() && path.back() == '\n')
            path.pop_back();
        if (path.empty())
            return false;
        // Its own plain configuration: no tray, no programs started beside it.
        m_folder.Write("jwmrc", "<?xml version=\"1.0\"?>\n<JWM></JWM>\n");
        std::string option = "-f";
        std::string configuration = m_folder.Path() + "/jwmrc";
        char* arguments[] = { path.data(), option.data(), configuration.data(), nullptr };
        if (::posix_spawn(&m_windowManager, path.c_str(), nullptr, nullptr, arguments, environ) != 0) {
            m_windowManager = 0;
            return false;
        }
        return PumpUntil([] { return Output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; });
    }

    // The window manager's word on the window: "Iconic", "Normal", or nothing without one.
    std::string DesktopState()
    {
        const std::string text = Output("xprop -id " + m_xWindow + " WM_STATE");
        for (const char* state : { "Iconic", "Normal" })
            if (text.find(state) != std::string::npos)
                return state;
        return {};
    }

    void Tool(const std::string& arguments) { EXPECT_EQ(std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0) << arguments; }

    test::TempFolder m_folder;
    Recorder m_recorder;
    WindowHandle m_window;
    std::string m_xWindow;
    pid_t m_windowManager { 0 };
};

TEST_F(SdlWindowTest, WithoutAWindowManagerAClickBringsTheMinimizedProgramBack)
{
    Open();
    ShowWindow(m_window, ShowCommand::Minimize);
    PumpFor(300ms);
    EXPECT_TRUE(IsMinimized(m_window));
    // Nobody iconifies it: the window still shows, and must not look hung.
    EXPECT_NE(Output("xwininfo -id " + m_xWindow).find("IsViewable"), std::string::npos);

    m_recorder.messages.clear();
    Tool("mousemove --window " + m_xWindow + " 100 100 click 1");
    EXPECT_TRUE(PumpUntil([&] { return !IsMinimized(m_window) && m_recorder.Count(WM_PAINT) > 0; }));
    PumpFor(200ms);
    // That click only brought the program back; the next one reaches it.
    EXPECT_EQ(m_recorder.Count(WM_LBUTTONDOWN), 0u);
    EXPECT_EQ(GetActiveWindow(), m_window);
    Tool("mousemove --window " + m_xWindow + " 100 100 click 1");
    EXPECT_TRUE(PumpUntil([&] { return m_recorder.Count(WM_LBUTTONUP) == 1; }));
    EXPECT_EQ(m_recorder.Count(WM_LBUTTONDOWN), 1u);
}

TEST_F(SdlWindowTest, WithAWindowManagerTheProgramAndTheRealWindowMinimizeAndComeBackTogether)
{
    if (!StartWindowManager())
        GTEST_SKIP() << "no small window manager (jwm) installed";
    Open();
    ASSERT_TRUE(PumpUntil([&] { return DesktopState() == "Normal"; }));

    // The program minimises: so does the real window.
    ShowWindow(m_window, ShowCommand::Minimize);
    EXPECT_TRUE(PumpUntil([&] { return DesktopState() == "Iconic"; }));
    EXPECT_TRUE(IsMinimized(m_window));

    // The desktop brings it back: the program is restored and repaints.
    m_recorder.messages.clear();
    Tool("windowactivate " + m_xWindow);
    EXPECT_TRUE(PumpUntil([&] { return !IsMinimized(m_window) && m_recorder.Count(WM_PAINT) > 0; }));
    EXPECT_EQ(DesktopState(), "Normal");

    // The desktop minimises it: the program follows.
    Tool("windowminimize " + m_xWindow);
    EXPECT_TRUE(PumpUntil([&] { return IsMinimized(m_window); }));

    // A second start hands over to this one, which comes to the front restored.
    SetForegroundWindow(m_window);
    EXPECT_TRUE(PumpUntil([&] { return DesktopState() == "Normal"; }));
    EXPECT_FALSE(IsMinimized(m_window));
}

TEST_F(SdlWindowTest, TheIdleLoopWakesForOtherThreadsAndTimers)
{
    Open();
    CheckTheIdleLoopWakes(m_window);
}

}
}
