// The toolkit's controls, a page per family: `gallery PAGE [ARGS...]` shows
// one page in a window, or headless under a NIMBREL_SCRIPT, and prints one
// line for every effect a user would see.

#include "GalleryPage.h"
#include "GalleryWindow.h"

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

int Usage()
{
    std::fprintf(stderr, "usage: gallery PAGE [ARGS...]\npages:");
    for (const GalleryPage& page : GalleryPages())
        std::fprintf(stderr, " %.*s", static_cast<int>(page.name.size()), page.name.data());
    std::fprintf(stderr, "\n");
    return 2;
}

}

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string_view name = argv[1];
    const auto& pages = GalleryPages();
    auto found = std::find_if(pages.begin(), pages.end(), [&](const GalleryPage& page) { return page.name == name; });
    if (found == pages.end())
        return Usage();
    const GalleryPage& page = *found;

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
    auto* window = new GalleryWindow(page, GalleryArguments(std::vector<std::string>(argv + 2, argv + argc)));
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
