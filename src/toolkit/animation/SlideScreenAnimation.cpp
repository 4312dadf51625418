/*
 * Draws the two screens side by side and shifts both by one eased offset per frame, so they move
 * as a single strip through the area.
 */
#include "toolkit/animation/SlideScreenAnimation.h"

#include "graphics/Raster.h"
#include "graphics/TransitionRaster.h"
#include "platform/drawing/DrawTarget.h"

#include <algorithm>

namespace nimbrel {

SlideScreenAnimation::SlideScreenAnimation(int duration, int areaWidth, bool direction)
    : ScreenAnimation(duration)
    , m_direction(direction)
{
    // One sample per millisecond plus one, so time equal to the duration has an entry.
    m_offsets = BuildEasingTable(0, areaWidth, Duration() + 1);
}

void SlideScreenAnimation::RenderFrame(bool& done, int elapsed, Surface& from, Surface& to, Surface& out, const Rect& area)
{
    const int at = CapElapsed(done, elapsed);
    const Rect r = FrameArea(area, from, to, out);
    if (r.IsEmpty())
        return;
    // The output starts as garbage: the first frame starts from the old screen.
    if (m_firstFrame) {
        CopySurfaceArea(out, from, r);
        m_firstFrame = false;
    }
    const int x = m_offsets[static_cast<size_t>(std::min<int>(at, static_cast<int>(m_offsets.size()) - 1))];
    const int width = r.Width();
    DrawTarget target(out);
    // Both pictures reach past the area while they move; the clip cuts them at its edges.
    target.SetClip(r);
    // With width 300 and offset 100, the old screen starts at 100 and the new at -200, or at -100
    // and 200 the other way.
    if (m_direction) {
        target.Blit({ r.left + x, r.top }, from, r);
        target.Blit({ r.left + x - width, r.top }, to, r);
    } else {
        target.Blit({ r.left - x, r.top }, from, r);
        target.Blit({ r.right - x, r.top }, to, r);
    }
}

}
