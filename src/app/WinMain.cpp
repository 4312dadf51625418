#include "app/WinMain.h"

#include "app/ContactWindow.h"
#include "app/DefaultSettingProvider.h"
#include "messaging/SmsSending.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"
#include "platform/storage/SqliteConnection.h"
#include "platform/files/SystemInfo.h"
#include "platform/window/Display.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowSystem.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

#include <cstdio>
#include <cstdlib>

namespace nimbrel {

namespace {

// How long the exit waits for workers still running, in all.
constexpr uint32_t ExitWaitMilliseconds = 3000;

// Why the program cannot keep its files in its folder: the folder itself, or a
// store in it that would be refused; empty when all is well.
std::u16string ProgramFolderError()
{
    const std::u16string& folder = ProgramFolder();
    if (std::string problem = ProgramFolderProblem(); !problem.empty())
        return u"The program folder " + FromUtf8(MapPath(folder)) + u" cannot be used: " + FromUtf8(problem) + u".";
    // A store refused where it stands, or beside it, would leave the program as empty as a missing folder.
    for (std::u16string_view store : { u"registry.db", u"contacts.db", u"messages.db" }) {
        const std::string path = MapPath(folder + u"\\" + std::u16string(store));
        if (storage::StoreFileProblem problem = storage::FindStoreFileProblem(path); !problem.reason.empty())
            return u"The file " + FromUtf8(problem.file) + u" cannot be used: " + FromUtf8(problem.reason) + u".";
    }
    return {};
}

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
    // Nothing runs in a folder it cannot keep its stores in: the user learns why.
    if (const std::u16string error = ProgramFolderError(); !error.empty()) {
        delete window;
        DebugOutput(std::u16string_view(u"nimbrel: " + error));
        if (StartDisplay()) {
            MessageBox(WindowHandle {}, error, u"Error", MB_OK);
            StopDisplay();
        }
        return 1;
    }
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
