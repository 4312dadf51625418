/*
 * Runs a transition as a blocking loop over three surfaces: the window's back buffer is the old
 * screen, the children are painted once into a second surface, and each frame is built in a third
 * and presented. Afterwards the back buffer is repainted, so it holds the new screen when the next
 * transition starts from it. The smaller runners read settings, build an animation and hand it to
 * that loop. The colour fades stay outside it and blend again and again into a single surface.
 */
#include "toolkit/animation/ScreenTransitions.h"

#include "graphics/Image.h"
#include "platform/files/Clock.h"
#include "platform/files/SystemInfo.h"
#include "platform/window/Display.h"
#include "platform/window/WindowSystem.h"
#include "theme/SettingsStore.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Window.h"
#include "toolkit/WindowProc.h"
#include "toolkit/animation/FlipScreenAnimation.h"
#include "toolkit/animation/FrameClock.h"
#include "toolkit/animation/GenieAnimation.h"
#include "toolkit/animation/SlideFadeInOutAnimation.h"
#include "toolkit/animation/SlideScreenAnimation.h"
#include "toolkit/animation/SwitchScreenAnimation.h"

#include <algorithm>
#include <string>

namespace nimbrel {

namespace {

// Both the time limit of the fade and the divisor of its alpha, so the two end together.
constexpr uint32_t FadeToColorMilliseconds = 1000;
constexpr int GdiFadePasses = 10;
constexpr int GdiFadeStep = 26;

// The function-local static is built at the first call, so no start-up order matters, and the
// setter and the frame loop share it.
std::function<void(const ScreenAnimationFrame&)>& Observer()
{
    static std::function<void(const ScreenAnimationFrame&)> observer;
    return observer;
}


int GlobalDuration(std::u16string_view key)
{
    return GetSettingsStore().GetGlobalInt(key);
}

// The area a factory builds its tables for: the given one cut to the client.
Rect TransitionArea(WindowHandle window, const Rect* area)
{
    const Rect client = GetClientRect(window);
    return area ? area->Intersect(client) : client;
}

}

int RunScreenAnimation(WindowHandle window, std::unique_ptr<ScreenAnimation> animation, const Rect* area)
{
    // This return comes before the start broadcast; past that point every way out must send the
    // end broadcast too.
    if (!animation)
        return 0;
    BroadcastTransitionStart(window);
    Window* owner = FindWindowObject(window);
    if (!owner || !owner->HasBackBuffer()) {
        BroadcastTransitionEnd(window);
        return 0;
    }
    const Rect client = GetClientRect(window);
    const Rect shown = area ? area->Intersect(client) : client;
    // A reference to the live back buffer, not a copy: painting into it before the loop ends would
    // change the old screen in mid-transition.
    Surface& from = owner->BackBuffer();
    Surface to = CreateDib16(client.Width(), client.Height());
    Surface out = CreateDib16(client.Width(), client.Height());
    int frames = 0;
    // With a failed surface or an empty area the loop is skipped and 0 returned, but the back
    // buffer is still brought up to date below.
    if (to.IsValid() && out.IsValid() && !shown.IsEmpty()) {
        {
            // The new screen is painted once for the whole run, so what the controls change during
            // the loop does not show in its frames.
            PaintContext next(to);
            PaintWindowInto(window, next, client);
        }
        FrameClock clock;
        bool done = false;
        // The flag is tested after presenting, so at least one frame is shown and the last one
        // reaches the window. Frames are timed by the clock, not counted: a slow machine shows
        // fewer of them in the same time.
        while (!done) {
            const int elapsed = clock.Elapsed();
            animation->RenderFrame(done, elapsed, from, to, out, shown);
            PresentSurface(window, out, shown);
            if (auto& observer = Observer())
                observer({ frames, elapsed, animation->Duration(), done, shown });
            ++frames;
        }
    }
    // The window may have lost its back buffer meanwhile (a relayout).
    if (owner->HasBackBuffer()) {
        // Only the part that was animated is repainted, or the whole client when that part is
        // empty.
        PaintContext back(owner->BackBuffer());
        PaintWindowInto(window, back, shown.IsEmpty() ? client : shown);
    }
    BroadcastTransitionEnd(window);
    InvalidateRect(window, nullptr);
    return frames;
}

int RunSlideFadeTransition(WindowHandle window, const Rect* area)
{
    const Rect r = TransitionArea(window, area);
    // The cut rectangle only sizes the table. The area is passed on as given, null included, and
    // the loop cuts it again in the same way.
    return RunScreenAnimation(window, std::make_unique<SlideFadeInOutAnimation>(GlobalDuration(u"fade.duration"), r.Height()), area);
}

int RunReverseSlideFadeTransition(WindowHandle window, const Rect* area)
{
    const Rect r = TransitionArea(window, area);
    auto inner = std::make_unique<SlideFadeInOutAnimation>(GlobalDuration(u"fade.duration"), r.Height());
    // The duration setting is read once, for the inner animation; the wrapper takes it over from
    // there.
    return RunScreenAnimation(window, std::make_unique<ReverseAnimation>(std::move(inner)), area);
}

int RunFadeTransition(WindowHandle window)
{
    const Rect client = GetClientRect(window);
    // Passing the address of a local works because the run blocks until the last frame.
    return RunScreenAnimation(window, std::make_unique<FadeInOutAnimation>(GlobalDuration(u"fade.duration"), client.Height()), &client);
}

int RunSlideTransition(WindowHandle window, bool direction, const Rect* area)
{
    const Rect r = TransitionArea(window, area);
    return RunScreenAnimation(window, std::make_unique<SlideScreenAnimation>(GlobalDuration(u"slide.duration"), r.Width(), direction), area);
}

int RunSwitchTransition(WindowHandle window, bool direction, const Rect* area)
{
    const Rect r = TransitionArea(window, area);
    Background* background = GetSettingsStore().GetGlobalBackground(u"switch.background");
    // The animation keeps the plain background pointer, and is destroyed when the run returns.
    return RunScreenAnimation(window,
        std::make_unique<SwitchScreenAnimation>(GlobalDuration(u"switch.duration"), r.Width(), direction, background), area);
}

int RunFlipTransition(WindowHandle window, bool direction)
{
    Background* background = GetSettingsStore().GetGlobalBackground(u"flip.background");
    return RunScreenAnimation(window, std::make_unique<FlipScreenAnimation>(GlobalDuration(u"flip.duration"), direction, background));
}

int RunGenieTransition(WindowHandle window, const Rect& area, const Rect& target)
{
    return RunScreenAnimation(window, std::make_unique<GenieAnimation>(GlobalDuration(u"genie.duration"), target), &area);
}

int RunReverseGenieTransition(WindowHandle window, const Rect& area, const Rect& target)
{
    auto inner = std::make_unique<GenieAnimation>(GlobalDuration(u"genie.duration"), target);
    return RunScreenAnimation(window, std::make_unique<ReverseAnimation>(std::move(inner)), &area);
}

void FadeWindowToColor(WindowHandle window)
{
    // Sent before the window object is looked up, so a window without one still gets both
    // broadcasts, though no fade.
    BroadcastTransitionStart(window);
    const ColorRef color = GetSettingsStore().GetGlobalColor(u"fadecolor");
    const Rect client = GetClientRect(window);
    Window* owner = FindWindowObject(window);
    if (owner && owner->HasBackBuffer()) {
        const Pixel565 target = ToPixel565(color);
        const uint32_t start = GetTickCount();
        int passes = 0;
        // Each pass blends the last one's result, so the colour is reached well before the second is over.
        for (;;) {
            // Unsigned subtraction gives the right span even when the tick count wraps: from
            // 0xFFFFFFF0 to 0x10 is 32.
            const uint32_t elapsed = GetTickCount() - start;
            if (elapsed > FadeToColorMilliseconds)
                break;
            // Elapsed 500 gives 500 * 255 / 1000 = 127, and 1000, still inside the strict limit
            // above, gives 255.
            const int alpha = static_cast<int>(std::min(elapsed, FadeToColorMilliseconds) * 255 / FadeToColorMilliseconds);
            // Looked up every pass: nothing may free the back buffer, but a pass costs little.
            if (!owner->HasBackBuffer())
                break;
            // The blend goes into the back buffer itself, so the old picture is lost there.
            DrawTarget back(owner->BackBuffer());
            back.FillRectAlpha(client, target, alpha);
            PresentSurface(window, owner->BackBuffer(), client);
            ++passes;
            // A clock that moves only when told must still reach the end.
            if (GetTickCount() == start + elapsed)
                Sleep(1);
        }
        DebugOutput(std::to_string(passes) + " frames");
        // Asks for a repaint, which can replace the faded picture once messages are handled again.
        InvalidateRect(window, nullptr);
    } else if (owner) {
        FadeToColorGdi(window, client, color);
        InvalidateRect(window, nullptr);
    }
    BroadcastTransitionEnd(window);
}

void FadeToColorGdi(WindowHandle window, const Rect& rect, ColorRef color)
{
    const Rect client = GetClientRect(window);
    // The copy below is as large as the client, so the rectangle must not reach past it.
    const Rect r = rect.Intersect(client);
    if (r.IsEmpty())
        return;
    // What the screen shows there now.
    Surface copy = CreateDib16(client.Width(), client.Height());
    if (!copy.IsValid())
        return;
    const Rect onScreen = GetWindowRect(window);
    DrawTarget target(copy);
    // The screen is read at the window's own position, so the window's top left corner lands at 0,
    // 0 of the copy.
    target.Blit({ 0, 0 }, ScreenFrame(), onScreen);
    const Pixel565 pixel = ToPixel565(color);
    for (int pass = 0; pass < GdiFadePasses; ++pass) {
        // The alphas run 0, 26, 52 up to 234, within 255. Each pass blends over the result of the
        // one before, so the colour gathers faster than a single alpha suggests. Nothing here
        // waits between passes.
        target.FillRectAlpha(r, pixel, pass * GdiFadeStep);
        PresentSurface(window, copy, r);
    }
}

void SetScreenAnimationObserver(std::function<void(const ScreenAnimationFrame&)> observer)
{
    // Replaces the earlier observer; the loop looks it up again for every frame, so a change
    // counts from the next one.
    Observer() = std::move(observer);
}

}
