// The toolkit's controls, a page per family: `gallery PAGE [ARGS...]` shows
// one page in a window, or headless under a NIMBREL_SCRIPT, and prints one
// line for every effect a user would see.

#include "GalleryPage.h"
#include "GalleryWindow.h"
#include "ToolExit.h"

#include "platform/window/Display.h"
#include "platform/window/WindowSystem.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/WindowProc.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace nimbrel;
using namespace nimbrel::gallery;

void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
        "usage: gallery PAGE [ARGS...]\n"
        "  shows the page in a window, or headless under NIMBREL_SCRIPT, printing a line for each effect\n"
        "  list [--rows N | --names FILE]   sms [--number NUMBER] [--name NAME]   transitions [--midshot NAME]\n"
        "pages:");
    for (const GalleryPage& page : GalleryPages())
        std::fprintf(out, " %.*s", static_cast<int>(page.name.size()), page.name.data());
    std::fprintf(out, "\n");
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(stderr);
        return tool::ExitUsage;
    }
    const std::string_view name = argv[1];
    if (tool::AsksForHelp(name)) {
        PrintUsage(stdout);
        return tool::ExitDone;
    }
    const auto& pages = GalleryPages();
    auto found = std::find_if(pages.begin(), pages.end(), [&](const GalleryPage& page) { return page.name == name; });
    if (found == pages.end()) {
        std::fprintf(stderr, "gallery: unknown page \"%s\"\n", argv[1]);
        PrintUsage(stderr);
        return tool::ExitUsage;
    }
    const GalleryPage& page = *found;
    GalleryArguments arguments(std::vector<std::string>(argv + 2, argv + argc));
    if (page.check)
        if (const int code = page.check(arguments); code != tool::ExitDone)
            return code;

    if (!StartDisplay()) {
        std::fprintf(stderr, "gallery: no display could be started\n");
        return 1;
    }
    GalleryDefaults defaults(page);
    {
        WaitCursor wait;
        GetSettingsStore().Load(&defaults, DefaultThemeFile);
    }
    // Closing the window deletes it, so it lives on the heap.
    auto* window = new GalleryWindow(page, std::move(arguments));
    if (!window->Create(u"")) {
        delete window;
        StopDisplay();
        std::fprintf(stderr, "gallery: the window could not be created\n");
        return 1;
    }
    const WindowHandle handle = window->Handle();
    // Settles the fresh screen as start-up does: the caption follows the page.
    BroadcastTransitionStart(handle);
    BroadcastTransitionEnd(handle);
    const int code = RunMessageLoop();
    if (FindWindowObject(handle) == window)
        delete window;
    const std::string error = ScriptError();
    StopDisplay();
    if (!error.empty()) {
        std::fprintf(stderr, "gallery: %s\n", error.c_str());
        return 2;
    }
    return code;
}
