#pragma once

#include "toolkit/ToolkitTypes.h"
#include "toolkit/animation/Animation.h"

#include <memory>
#include <vector>

namespace nimbrel {

class LightControl;

// The synchronous runners: each steps its animations against the layer's
// clock until one is done, renders the window into its back buffer and shows
// only what changed, and returns when the animation has finished. Nothing else
// is handled meanwhile. The animations are destroyed at the end. A window
// without a back buffer takes every animation to its final state at once.

// Runs the animations together; they stop when the first is done.
void RunAnimations(WindowHandle window, std::vector<std::unique_ptr<Animation>> animations);
void RunAnimation(WindowHandle window, std::unique_ptr<Animation> animation);
// Runs an animation that moves one control: the rest of the window is
// rendered once, and each frame repaints only the control over that picture.
void RunControlAnimation(WindowHandle window, LightControl& control, std::unique_ptr<Animation> animation);

// The elapsed time that takes any animation to its final state.
inline constexpr int FinalStateMilliseconds = 1000000;

}
