/*
 * Supplies the time capping and area clipping that transitions share, and plays a transition
 * backwards by running its clock from the end with the two screens swapped.
 */
#include "toolkit/animation/ScreenAnimation.h"

#include "graphics/TransitionRaster.h"

#include <algorithm>

namespace nimbrel {

ScreenAnimation::ScreenAnimation(int duration)
    : m_duration(std::max(duration, 0))
{
}

ScreenAnimation::~ScreenAnimation() = default;

int ScreenAnimation::CapElapsed(bool& done, int elapsed) const
{
    // The test is strict: with a duration of 200, elapsed 200 is still an ordinary frame and 201
    // is the last.
    if (m_duration <= 0 || elapsed > m_duration) {
        done = true;
        return m_duration;
    }
    return std::max(elapsed, 0);
}

Rect ScreenAnimation::FrameArea(const Rect& area, const Surface& from, const Surface& to, const Surface& out)
{
    return area.Intersect(from.Bounds()).Intersect(to.Bounds()).Intersect(out.Bounds());
}

// The base is initialised first, so the duration is read before the pointer is moved into the
// member.
ReverseAnimation::ReverseAnimation(std::unique_ptr<ScreenAnimation> inner)
    : ScreenAnimation(inner ? inner->Duration() : 0)
    , m_inner(std::move(inner))
{
}

ReverseAnimation::~ReverseAnimation() = default;

void ReverseAnimation::RenderFrame(bool& done, int elapsed, Surface& from, Surface& to, Surface& out, const Rect& area)
{
    const int duration = m_inner ? m_inner->Duration() : 0;
    // Played backwards, a transition without time has nothing to play: its
    // last frame is the screen it leads to.
    if (!m_inner || duration <= 0) {
        done = true;
        CopySurfaceArea(out, to, FrameArea(area, from, to, out));
        return;
    }
    int at = std::max(elapsed, 0);
    if (at > duration) {
        done = true;
        at = duration;
    }
    // The inner flag is dropped, as this clock decides the end: at 50 of 200 the inner draws its
    // time 150.
    bool innerDone = false;
    m_inner->RenderFrame(innerDone, std::max(0, duration - at), to, from, out, area);
}

}
