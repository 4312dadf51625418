/*
 * Builds each frame from a copy of the old screen with rows of the new one squeezed over it. The
 * elapsed time first becomes a funnel, that is a start row and the left and right edges at that
 * row and at the target's top. One loop then walks the rows between the two, moving both edges in
 * a straight line with a slight curve inward. The two phases differ only in how they fill the
 * funnel.
 */
#include "toolkit/animation/GenieAnimation.h"

#include "graphics/TransitionRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nimbrel {

namespace {

// Far beyond any screen, so the edge arithmetic never overflows.
constexpr int CoordinateLimit = 1 << 20;

int Pin(int value)
{
    return std::clamp(value, -CoordinateLimit, CoordinateLimit);
}

// Where the funnel starts (row y0) and where it meets the target's top (row tt).
struct Funnel {
    int y0 { 0 };
    double leftAtTop { 0 };
    double rightAtTop { 0 };
    double leftAtTarget { 0 };
    double rightAtTarget { 0 };
    int bulgeLimit { 0 };
};

}

GenieAnimation::GenieAnimation(int duration, const Rect& target)
    : ScreenAnimation(duration)
    , m_target { Pin(target.left), Pin(target.top), Pin(target.right), Pin(target.bottom) }
{
}

void GenieAnimation::RenderFrame(bool& done, int elapsed, Surface& from, Surface& to, Surface& out, const Rect& area)
{
    const int t = CapElapsed(done, elapsed);
    const Rect r = FrameArea(area, from, to, out);
    // An area without width or height has no row to show.
    if (r.IsEmpty())
        return;
    CopySurfaceArea(out, from, r);

    const int width = r.Width();
    const int height = r.Height();
    const int duration = Duration();
    const int tl = m_target.left, tt = m_target.top, tr = m_target.right;
    // A duration of 1000 ms gives 600 for the rise and 400 for the spout. A duration of 1 gives 0,
    // and the test below then goes straight to the second phase.
    const int rising = static_cast<int>(std::trunc(duration * 0.6));

    Funnel funnel;
    if (rising > 0 && t <= rising) {
        const float rate = 1.0f / static_cast<float>(rising);
        const int u = static_cast<int>(std::trunc(static_cast<float>(r.right - tr) * rate * static_cast<float>(t)));
        const int v = static_cast<int>(std::trunc(static_cast<float>(tl - r.left) * rate * static_cast<float>(t)));
        const int o = static_cast<int>(std::trunc(static_cast<float>(height) * rate * static_cast<float>(t)));
        // The start row climbs from the bottom of the area to its top. Meanwhile the upper edges
        // move out from the target's sides to the area's sides, which is where the second phase
        // takes over.
        funnel.y0 = r.bottom - o;
        funnel.leftAtTop = tl - v;
        funnel.rightAtTop = static_cast<double>(tr) + std::min(u, width);
        funnel.leftAtTarget = tl;
        funnel.rightAtTarget = tr;
        funnel.bulgeLimit = 10;
    } else {
        // The spout widens; with no time left for it, it is fully open.
        const int spread = width - (tr - tl);
        const int o = duration - rising > 0
            ? static_cast<int>(std::trunc(static_cast<float>(spread) / static_cast<float>(duration - rising) * static_cast<float>(t - rising)))
            : spread;
        funnel.y0 = r.top;
        funnel.leftAtTop = r.left;
        funnel.rightAtTop = r.left + width;
        // Each side moves by the whole spread, not half of it, so a target at the left or right
        // border also opens fully. For a target from 100 to 140 in a width of 240 the spread is
        // 200 and the edges end at -100 and 340, which the loop clips.
        funnel.leftAtTarget = static_cast<double>(tl) - o;
        funnel.rightAtTarget = static_cast<double>(tr) + o;
        funnel.bulgeLimit = std::min(6, width - o);
    }

    const int y0 = funnel.y0;
    // The funnel has not climbed to the target yet, so the old screen stands alone. With 320 rows
    // and a target top at 300, this holds for the first sixteenth of the rise.
    if (tt < y0)
        return;
    const int span = tt - y0;
    // With a span of 0 only one row is drawn, and no step is needed.
    const float rightStep = span > 0 ? static_cast<float>(funnel.rightAtTarget - funnel.rightAtTop) / static_cast<float>(span) : 0.0f;
    const double leftStep = span > 0 ? (funnel.leftAtTarget - funnel.leftAtTop) / span : 0.0;
    const int middle = span / 2;
    // A tenth of half the span, cut to whole pixels: a span of 100 gives 5, a span under 20 gives
    // no curve.
    const float bulge = static_cast<float>(std::trunc(std::min<double>(funnel.bulgeLimit, middle * 0.1)));
    const float middleSquared = static_cast<float>(middle) * static_cast<float>(middle);
    float rightEdge = static_cast<float>(funnel.rightAtTop);
    double leftEdge = funnel.leftAtTop;
    for (int y = y0, j = 0; y <= tt && y < r.bottom; ++y, ++j, rightEdge += rightStep, leftEdge += leftStep) {
        float swell = 0.0f;
        if (middle > 0) {
            const float off = static_cast<float>(j - middle);
            // A parabola that is 0 at the start row and full at the middle. With bulge 5 and
            // middle 50, row 25 gets 3.75 pixels on each side.
            swell = bulge * (middleSquared - off * off) / middleSquared;
        }
        int left = static_cast<int>(std::trunc(leftEdge + swell));
        int right = static_cast<int>(std::trunc(rightEdge - swell));
        left = std::max(left, r.left);
        right = std::min(right, r.right);
        if (right <= left)
            continue;
        // The new screen's top row is always at the funnel's start row, so the picture rises with
        // it.
        const int sourceRow = r.top + (y - y0);
        // Taken after clipping, so the whole source row is squeezed into the part that shows: 120
        // of 240 pixels give 2048.
        const int scale = static_cast<int>(std::trunc(static_cast<float>(right - left) / static_cast<float>(width) * 4096.0f));
        ShrinkRow(out, y, left, r.left, r.right, to, sourceRow, r.left, width, scale);
    }
}

}
