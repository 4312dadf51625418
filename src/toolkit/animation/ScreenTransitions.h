#pragma once

#include "platform/drawing/DrawTarget.h"
#include "platform/drawing/Geometry.h"
#include "toolkit/ToolkitTypes.h"
#include "toolkit/animation/ScreenAnimation.h"

#include <functional>
#include <memory>

namespace nimbrel {

// Screen transitions. The caller first changes which controls are visible
// (a dialog appended, a screen shown, a menu opened), then runs a transition:
// it shows frames from the picture the window last painted (its back buffer)
// to what its children paint now, blocking the message loop until it ends.
// Every runner returns the number of frames it showed; a window without a
// back buffer gets no frames, only the transition broadcasts. An area is in
// client coordinates, cut to the client; null means the whole client.

// Runs the transition over the area and destroys it.
int RunScreenAnimation(WindowHandle window, std::unique_ptr<ScreenAnimation> animation, const Rect* area = nullptr);

// Each factory reads its duration ("fade.duration", "slide.duration",
// "switch.duration", "flip.duration", "genie.duration", global settings in
// milliseconds) at every call.
// A dialog or screen rises over the current one ("fade.duration").
int RunSlideFadeTransition(WindowHandle window, const Rect* area = nullptr);
// A dialog closes: its opening played backwards.
int RunReverseSlideFadeTransition(WindowHandle window, const Rect* area = nullptr);
// A cross-fade of the whole client.
int RunFadeTransition(WindowHandle window);
// Sideways: with the direction set the new screen comes from the left.
int RunSlideTransition(WindowHandle window, bool direction, const Rect* area = nullptr);
// The screens swing past each other over "switch.background".
int RunSwitchTransition(WindowHandle window, bool direction, const Rect* area = nullptr);
// A page turn of the whole client over "flip.background".
int RunFlipTransition(WindowHandle window, bool direction);
// The new screen pours out of the target (window coordinates) into the area.
int RunGenieTransition(WindowHandle window, const Rect& area, const Rect& target);
// The screen is sucked back into the target.
int RunReverseGenieTransition(WindowHandle window, const Rect& area, const Rect& target);

// Fades what the window shows toward the global colour "fadecolor" (black
// when none is set) over one second, before handing over to another program
// or ending; a window that never painted fades in ten steps instead.
void FadeWindowToColor(WindowHandle window);
// The ten-step fade of a screen rectangle (client coordinates of the window)
// toward the colour, from what the screen shows now.
void FadeToColorGdi(WindowHandle window, const Rect& rect, ColorRef color);

// What a transition tells its observer after each frame it showed.
struct ScreenAnimationFrame {
    int index { 0 };      // 0 for the first frame
    int elapsed { 0 };    // milliseconds since the start
    int duration { 0 };
    bool last { false };
    Rect area;
};
// One observer for every transition of the process (user interface thread
// only), for tools and tests that look at frames as they are shown; an empty
// function removes it.
void SetScreenAnimationObserver(std::function<void(const ScreenAnimationFrame&)> observer);

}
