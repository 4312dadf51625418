/*
 * Draws each frame as an untouched upper part of the old screen and a cross-faded band below it,
 * with the band's height taken from a table and its weight from the time.
 */
#include "toolkit/animation/SlideFadeInOutAnimation.h"

#include "graphics/Raster.h"
#include "graphics/TransitionRaster.h"

#include <algorithm>

namespace nimbrel {

namespace {

constexpr int SlideFadeInOutAnimationSampleMilliseconds = 5;

}

SlideFadeInOutAnimation::SlideFadeInOutAnimation(int duration, int areaHeight)
    : ScreenAnimation(duration)
{
    // A duration of 200 gives 41 samples, so time 200 has its own index, 40.
    m_heights = BuildEasingTable(0, areaHeight, Duration() / SlideFadeInOutAnimationSampleMilliseconds + 1);
}

void SlideFadeInOutAnimation::RenderFrame(bool& done, int elapsed, Surface& from, Surface& to, Surface& out, const Rect& area)
{
    // Kept apart from the caller's flag because it also picks the weight: when it is set, the
    // division by the duration, which may be 0, is not reached.
    bool last = false;
    const int at = CapElapsed(last, elapsed);
    done = done || last;
    const int sample = std::min(at / SlideFadeInOutAnimationSampleMilliseconds, static_cast<int>(m_heights.size()) - 1);
    int band = m_heights[static_cast<size_t>(sample)];
    // The weight reaches 256 (the new screen exactly) only once the time is up.
    const int weight = last ? 256 : std::min(256, static_cast<int>(static_cast<int64_t>(at) * 256 / Duration()));

    const Rect r = FrameArea(area, from, to, out);
    if (r.IsEmpty())
        return;
    band = std::clamp(band, 0, r.Height());
    const int bandTop = r.bottom - band;
    CopySurfaceArea(out, from, { r.left, r.top, r.right, bandTop });
    CrossFadeRows(out, from, to, r.left, r.right, bandTop, r.top, band, weight);
}

FadeInOutAnimation::FadeInOutAnimation(int duration, int height)
    : SlideFadeInOutAnimation(duration, height)
{
    // Replaces the eased heights; a height above the area's is clamped when drawn.
    std::fill(MutableHeights().begin(), MutableHeights().end(), height);
}

}
