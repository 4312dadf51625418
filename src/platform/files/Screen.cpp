/*
 * Holds the current screen size, which is read from NIMBREL_SCREEN on first use unless
 * SetScreenSize() has stored one before. The size and its known flag are shared state under one
 * mutex.
 */
#include "platform/files/Screen.h"

#include "platform/files/SystemInfo.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace nimbrel {

namespace {

std::mutex g_mutex;
bool g_known = false;
Size g_size;

Size FromEnvironment()
{
    constexpr Size Default { 480, 640 };
    const char* text = std::getenv("NIMBREL_SCREEN");
    if (!text || !*text)
        return Default;
    const char* end = text + std::strlen(text);
    int width = 0, height = 0;
    auto [afterWidth, error] = std::from_chars(text, end, width);
    // Each number must be followed by exactly what is expected: in "480x640" the first stops at
    // the x and the second at the end of the text, so "480x640px" falls back to the default.
    if (error == std::errc() && afterWidth != end && (*afterWidth == 'x' || *afterWidth == 'X')) {
        auto [afterHeight, error2] = std::from_chars(afterWidth + 1, end, height);
        if (error2 == std::errc() && afterHeight == end && width >= 16 && height >= 16 && width <= 4096 && height <= 4096)
            return { width, height };
    }
    WarnUnusableVariable("NIMBREL_SCREEN", text, "WxH with each side from 16 to 4096", "480x640");
    return Default;
}

}

Size ScreenSize()
{
    std::lock_guard lock(g_mutex);
    if (!g_known) {
        g_size = FromEnvironment();
        g_known = true;
    }
    return g_size;
}

bool IsVgaScreen(Size screen)
{
    return std::min(screen.width, screen.height) >= 480;
}

void SetScreenSize(Size size)
{
    std::lock_guard lock(g_mutex);
    g_size = size;
    // Without this the next ScreenSize() would overwrite the size from the environment.
    g_known = true;
}

void ResetScreenForTests()
{
    std::lock_guard lock(g_mutex);
    g_known = false;
}

}
