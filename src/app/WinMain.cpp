#include "app/WinMain.h"

#include "app/ContactWindow.h"
#include "app/DefaultSettingProvider.h"
#include "messaging/SmsSending.h"
#include "platform/files/TextEncoding.h"
#include "platform/files/SystemInfo.h"
#include "platform/window/Display.h"
#include "platform/window/WindowSystem.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

#include <cstdio>
#include <cstdlib>

namespace nimbrel {

namespace {

// How long the exit waits for workers still running, in all.
constexpr uint32_t ExitWaitMilliseconds = 3000;

}

std::u16string JoinCommandLine(int argc, char** argv)
{
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += u' ';
        line += FromUtf8(argv[i]);
    }
    return line;
}

int WinMain(std::u16string_view commandLine)
{
    // A wrong command line shows its box even in a second start, which shows no window otherwise.
    const bool showsBox = ParseCommandLine(commandLine) == CommandLineSwitch::Invalid;
    if (showsBox && !StartDisplay()) {
        DebugOutput(std::string_view("nimbrel: no display could be started"));
        return 1;
    }
    return RunProgram(new ContactWindow(u"contact"), commandLine);
}

int RunProgram(ContactWindow* window, std::u16string_view commandLine)
{
    ContactWindowInstance = window;
    if (!window->ActivateRunningInstance(commandLine)) {
        delete window;
        StopDisplay();
        return 0;
    }
    // The buffer is this program folder's alone: it exists from the moment an announcer can reach the channel.
    window->CreateSmsBuffer();
    if (!StartDisplay()) {
        delete window;
        DebugOutput(std::string_view("nimbrel: no display could be started"));
        return 1;
    }

    // The provider serves every later theme or language switch too.
    static DefaultSettingProvider provider;
    {
        WaitCursor wait;
        GetSettingsStore().Load(&provider, DefaultThemeFile);
    }
    if (!window->Create(commandLine)) {
        delete window;
        StopDisplay();
        DebugOutput(std::string_view("nimbrel: the window could not be created"));
        return 1;
    }
    const WindowHandle handle = window->Handle();
    const int code = RunMessageLoop();
    // Still there unless a close message already took it (its workers with it).
    if (FindWindowObject(handle) == window) {
        window->StopWorkers(ExitWaitMilliseconds);
        delete window;
    }
    const std::string error = ScriptError();
    StopDisplay();
    const int result = error.empty() ? code : 2;
    if (!error.empty())
        DebugOutput(std::string_view("nimbrel: " + error));
    if (RunningSmsSends() > 0) {
        // A send hung in the phone still runs: the process ends without tearing
        // down what that worker may yet touch.
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}

}
