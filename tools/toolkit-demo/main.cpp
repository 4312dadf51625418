// A window of demo boxes, a container and a label, to see dispatch,
// containers and repaint at work: run it with NIMBREL_SCRIPT for a
// scripted headless session that writes screenshots.

#include "DemoControls.h"
#include "ToolExit.h"

#include "platform/window/Display.h"
#include "platform/window/WindowSystem.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    using namespace nimbrel;
    if (const std::optional<int> code = tool::CheckNoArguments(argc, argv, "toolkit-demo",
            "usage: toolkit-demo\n"
            "  a window of tappable boxes and a container drawn from the theme of NIMBREL_HOME;\n"
            "  headless under NIMBREL_SCRIPT, a script of input steps\n"))
        return *code;
    if (!StartDisplay()) {
        std::fprintf(stderr, "toolkit-demo: no display could be started\n");
        return 1;
    }
    DemoDefaults defaults;
    {
        WaitCursor wait;
        GetSettingsStore().Load(&defaults, DefaultThemeFile);
    }
    // Closing the window deletes it, so it lives on the heap.
    auto* window = new DemoWindow();
    if (!window->Create(u"")) {
        delete window;
        StopDisplay();
        return 1;
    }
    const WindowHandle handle = window->Handle();
    const int code = RunMessageLoop();
    // Still there unless a close message deleted it.
    if (FindWindowObject(handle) == window)
        delete window;
    const std::string error = ScriptError();
    StopDisplay();
    if (!error.empty()) {
        std::fprintf(stderr, "toolkit-demo: %s\n", error.c_str());
        return 2;
    }
    return code;
}
