/*
 * Moves the two screens along separate eased paths, each with its own horizontal position and
 * depth, and draws both in perspective over the background. The constructor fills the four tables
 * according to the direction; a frame then turns the time into one index and reads all four with
 * it. Nothing is kept from frame to frame.
 */
#include "toolkit/animation/SwitchScreenAnimation.h"

#include "graphics/Image.h"
#include "graphics/Raster.h"
#include "platform/drawing/DrawTarget.h"
#include "theme/Background.h"

#include <algorithm>
#include <cmath>

namespace nimbrel {

namespace {

// The depth a screen starts or ends at when it is out of the way.
constexpr int FarDepth = 150;

}

SwitchScreenAnimation::SwitchScreenAnimation(int duration, int areaWidth, bool direction, Background* background)
    : ScreenAnimation(duration)
    , m_background(background)
{
    const int samples = Duration() + 1;
    // For a width of 300 the right stop is 200 and the left one -450.
    const int right = static_cast<int>(std::trunc(areaWidth * 2.0 / 3.0));
    const int left = static_cast<int>(std::trunc(-areaWidth * 1.5));
    // The old screen's tables start at 0 and the new one's end at 0, so the run begins with the
    // old screen in place and ends with the new one there.
    if (direction) {
        m_oldX = BuildEasingTable(0, right, samples);
        m_newX = BuildEasingTable(left, 0, samples);
        m_oldDepth = BuildEasingTable(0, -FarDepth, samples);
        m_newDepth = BuildEasingTable(FarDepth, 0, samples);
    } else {
        m_oldX = BuildEasingTable(0, left, samples);
        m_newX = BuildEasingTable(right, 0, samples);
        m_oldDepth = BuildEasingTable(0, FarDepth, samples);
        m_newDepth = BuildEasingTable(-FarDepth, 0, samples);
    }
}

void SwitchScreenAnimation::RenderFrame(bool& done, int elapsed, Surface& from, Surface& to, Surface& out, const Rect& area)
{
    const int at = CapElapsed(done, elapsed);
    const Rect r = FrameArea(area, from, to, out);
    if (r.IsEmpty())
        return;
    // The four tables have the same length, so the size of one bounds the index for all.
    const size_t e = static_cast<size_t>(std::min<int>(at, static_cast<int>(m_oldX.size()) - 1));
    DrawTarget target(out);
    target.SetClip(r);
    if (m_background)
        m_background->Paint(target, r, r);
    // Both screens are drawn straight from their surfaces, without a copy.
    std::unique_ptr<Image> oldScreen = Image::FromSurface(from);
    std::unique_ptr<Image> newScreen = Image::FromSurface(to);
    const Rect oldRect { r.left + m_oldX[e], r.top, r.right + m_oldX[e], r.bottom };
    const Rect newRect { r.left + m_newX[e], r.top, r.right + m_newX[e], r.bottom };
    // The new screen is drawn second and so covers the old one where they overlap.
    oldScreen->DrawPerspective(target, oldRect, r, m_oldDepth[e], 0);
    newScreen->DrawPerspective(target, newRect, r, m_newDepth[e], 2);
}

}
