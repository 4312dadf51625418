/*
 * Moves a control along a table of eased top edges and returns the area to repaint.
 */
#include "toolkit/animation/VerticalSlideAnimation.h"

#include "toolkit/LightControl.h"
#include "graphics/Raster.h"

namespace nimbrel {

namespace {

constexpr int VerticalSlideAnimationSampleMilliseconds = 5;

}

VerticalSlideAnimation::VerticalSlideAnimation(LightControl& control, int targetTop, int duration, const Rect& clip)
    : Animation(duration)
    , m_clip(clip)
    , m_control(control)
{
    // The path starts at the control's top at construction, so the control must already be in its
    // starting place.
    m_tops = BuildEasingTable(control.Bounds().top, targetTop, Duration() / VerticalSlideAnimationSampleMilliseconds + 1);
}

Rect VerticalSlideAnimation::Step(bool& done, int elapsed)
{
    const int at = CapElapsed(done, elapsed);
    const Rect old = m_control.Bounds();
    // The table holds absolute tops: from 40 to a sample of 55 the shift is 15.
    const Rect moved = old.Offset(0, m_tops[static_cast<size_t>(at / VerticalSlideAnimationSampleMilliseconds)] - old.top);
    m_control.SetBounds(moved);
    return old.Union(moved).Intersect(m_clip);
}

}
