/*
 * Drives animations to their end inside one call: each turn of the loop steps them, clips the
 * changed rectangle to the client area, paints it into the back buffer and presents it. Both
 * runners put the work between one start and one end broadcast, also on the path without a usable
 * buffer. The frames stop at the first done flag, and a full repaint of the buffer follows before
 * the end broadcast.
 */
#include "toolkit/animation/AnimationRunner.h"

#include "graphics/Image.h"
#include "platform/files/Clock.h"
#include "platform/window/WindowSystem.h"
#include "toolkit/LightControl.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Window.h"
#include "toolkit/WindowProc.h"
#include "toolkit/animation/FrameClock.h"

namespace nimbrel {

namespace {

void StepToEnd(const std::vector<std::unique_ptr<Animation>>& animations)
{
    // Required by Step but not looked at, so an animation that sets it does not keep the later
    // ones from their final state.
    bool done = false;
    for (const auto& animation : animations)
        animation->Step(done, FinalStateMilliseconds);
}


}

void RunAnimations(WindowHandle window, std::vector<std::unique_ptr<Animation>> animations)
{
    // Nulls go first, so a list of nothing but nulls returns before any broadcast and the loops
    // can call Step unchecked.
    std::erase(animations, nullptr);
    if (animations.empty())
        return;
    BroadcastTransitionStart(window);
    PaintContext context = GetBackBufferContext(window);
    const Rect client = GetClientRect(window);
    if (!context.IsValid()) {
        StepToEnd(animations);
        BroadcastTransitionEnd(window);
        return;
    }

    PaintWindowInto(window, context, client);
    PresentSurface(window, *context.surface, client);
    // Started only after the first full frame is shown, so the time that frame took is not taken
    // from the animation.
    FrameClock clock;
    bool done = false;
    while (!done) {
        const int elapsed = clock.Elapsed();
        Rect dirty;
        // One flag serves all: when one animation sets it, the others are still stepped and the
        // frame is presented before the loop ends.
        for (const auto& animation : animations)
            dirty = dirty.Union(animation->Step(done, elapsed));
        dirty = dirty.Intersect(client);
        if (dirty.bottom <= 0) {
            // Nothing on screen to move (a control without area): still end in the final state.
            StepToEnd(animations);
            break;
        }
        PaintWindowInto(window, context, dirty);
        PresentSurface(window, *context.surface, dirty);
    }
    // Not shown now: the next paint shows it.
    PaintWindowInto(window, context, client);
    BroadcastTransitionEnd(window);
}

void RunAnimation(WindowHandle window, std::unique_ptr<Animation> animation)
{
    std::vector<std::unique_ptr<Animation>> animations;
    animations.push_back(std::move(animation));
    RunAnimations(window, std::move(animations));
}

void RunControlAnimation(WindowHandle window, LightControl& control, std::unique_ptr<Animation> animation)
{
    if (!animation)
        return;
    BroadcastTransitionStart(window);
    const Rect client = GetClientRect(window);
    PaintContext context = GetBackBufferContext(window);
    Surface snapshot = context.IsValid() ? CreateDib16(client.Width(), client.Height()) : Surface();
    if (!context.IsValid() || !snapshot.IsValid()) {
        bool done = false;
        animation->Step(done, FinalStateMilliseconds);
        BroadcastTransitionEnd(window);
        return;
    }

    // Everything but the moving control, once.
    {
        // A control left in the picture would stay at its starting place beneath every frame. Its
        // own visibility is put back for the painting below.
        const bool visible = control.IsVisible();
        control.SetVisible(false);
        PaintContext still(snapshot);
        PaintWindowInto(window, still, client);
        control.SetVisible(visible);
    }
    FrameClock clock;
    bool done = false;
    while (!done) {
        const Rect area = animation->Step(done, clock.Elapsed()).Intersect(client);
        // This goes back to the done test, so an animation that is wholly off screen still runs
        // out its time.
        if (area.IsEmpty())
            continue;
        // The picture wipes the control's last image before the control is painted. The area from
        // Step must therefore cover the old place as well as the new one, or a trail remains.
        context.target.Blit({ area.left, area.top }, snapshot, area);
        control.Paint(context, area);
        PresentSurface(window, *context.surface, area);
    }
    PaintWindowInto(window, context, client);
    BroadcastTransitionEnd(window);
}

}
