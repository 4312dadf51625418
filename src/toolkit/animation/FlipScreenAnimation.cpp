/*
 * Draws each frame column by column from a single number, the folded width, which grows from 0 to
 * the full width over the duration. Below half the width the old screen is squeezed between two
 * closing edges, from there on the new screen between two opening ones. In both halves a line of
 * points gives each column its place and its loss of height, and a 16.16 fixed-point step picks
 * the source column.
 */
#include "toolkit/animation/FlipScreenAnimation.h"

#include "graphics/TransitionRaster.h"
#include "platform/drawing/DrawTarget.h"
#include "theme/Background.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace nimbrel {

namespace {

// How far the page's far edge tilts at its most, in pixels.
constexpr int Tilt = 60;

// The page edge's rows squeeze a column of H rows into H - y rows.
int SqueezeScale(int height, int y)
{
    // The scale is in 4096ths: with 320 rows, y = 0 gives 4096, the full height, and y = 60 gives
    // 3328, which is 260 rows. The height must not be 0.
    return static_cast<int>(std::trunc(static_cast<float>(height - y) / static_cast<float>(height) * 4096.0f));
}

}

std::vector<Point> BuildLinePoints(int x0, int y0, int x1, int y1)
{
    std::vector<Point> points;
    // Both ends count, so a line from x = 60 to x = 180 has 121 points.
    const int count = std::abs(x1 - x0) + 1;
    points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        points.push_back(LinePointAt(x0, y0, x1, y1, i));
    return points;
}

Point LinePointAt(int x0, int y0, int x1, int y1, int index)
{
    // A vertical line has no slope, and this return keeps the division below from a zero divisor.
    if (x0 == x1)
        return { x0, y0 };
    const int count = std::abs(x1 - x0) + 1;
    index = std::clamp(index, 0, count - 1);
    const float slope = static_cast<float>(y1 - y0) / static_cast<float>(x1 - x0);
    const float intercept = static_cast<float>(y0) - slope * static_cast<float>(x0);
    const int x = x1 > x0 ? x0 + index : x0 - index;
    return { x, static_cast<int>(std::trunc(static_cast<float>(x) * slope + intercept)) };
}

FlipScreenAnimation::FlipScreenAnimation(int duration, bool direction, Background* background)
    : ScreenAnimation(duration)
    , m_background(background)
    , m_direction(direction)
{
}

void FlipScreenAnimation::RenderFrame(bool& done, int elapsed, Surface& from, Surface& to, Surface& out, const Rect& area)
{
    // A flag of its own, because done may already be set by another animation of the same run, and
    // that must not make this frame the final one.
    bool finished = false;
    const int at = CapElapsed(finished, elapsed);
    done = done || finished;
    const Rect r = FrameArea(area, from, to, out);
    if (r.IsEmpty())
        return;
    const int width = r.Width();
    const int height = r.Height();
    const int half = width / 2;
    // A width of 240 at 250 of 1000 ms gives 60.
    const int folded = finished ? width
                            : static_cast<int>(std::trunc(static_cast<float>(width) * static_cast<float>(at) / static_cast<float>(Duration())));

    // Painted before the page, which covers only part of the area while it is folded.
    if (m_background) {
        DrawTarget target(out);
        target.SetClip(r);
        m_background->Paint(target, r, r);
    }

    // With width 240 and folded 60, the edge runs from (60, 30) to (180, 0) and the step is 2.0,
    // so point 60 reads source column 120. Since folded is below half, width - 2 * folded stays
    // above 0.
    if (folded < half) {
        // The old page folds toward the middle: its top edge runs from
        // (f, tilt) down to (W - f, 0).
        const Point start = LinePointAt(0, 0, half, Tilt, folded);
        const Point end = LinePointAt(width, 0, 0, 0, folded);
        const std::vector<Point> edge = BuildLinePoints(start.x, start.y, end.x, end.y);
        const int64_t step = static_cast<int64_t>(std::trunc(static_cast<float>(width) / static_cast<float>(width - 2 * folded) * 65536.0f));
        for (size_t i = 0; i < edge.size(); ++i) {
            const int column = edge[i].x;
            const int64_t source = (static_cast<int64_t>(i) * step) >> 16;
            // The line includes its end point, whose source is one past the page: in that example
            // point 120 would read column 240.
            if (column < 0 || column >= width || source < 0 || source >= width)
                continue;
            SqueezeColumn(out, r.left + column, r.bottom, from, r.left + static_cast<int>(source), r.top, r.bottom,
                SqueezeScale(height, edge[i].y));
        }
        return;
    }

    // The new page opens from the middle; at the edge-on moment it has no
    // width, and nothing of it is drawn.
    const int opened = folded - half;
    if (opened <= 0)
        return;
    // The left edge moves out along row 0 while the right one comes up from the tilt. With width
    // 240 and opened 60 they stand at (60, 0) and (180, 30).
    const Point start = LinePointAt(half, 0, 0, 0, opened);
    const Point end = LinePointAt(half, Tilt, width, 0, opened);
    const std::vector<Point> edge = BuildLinePoints(start.x, start.y, end.x, end.y);
    const int64_t step = static_cast<int64_t>(std::trunc(static_cast<float>(width) / static_cast<float>(2 * opened) * 65536.0f));
    const int64_t n = static_cast<int64_t>(edge.size());
    for (int64_t i = 0; i < n; ++i) {
        const int column = edge[static_cast<size_t>(i)].x + 1;
        // The source runs backwards, which mirrors the page. In the same example n is 121 and the
        // step 2.0: point 2 goes to column 63 and reads 238, point 120 goes to column 181 and
        // reads 2. Points 0 and 1 would read 242 and 240 and are skipped.
        const int64_t source = ((n - i) * step) >> 16;
        if (column < 0 || column >= width || source < 0 || source >= width)
            continue;
        SqueezeColumn(out, r.left + column, r.bottom, to, r.left + static_cast<int>(source), r.top, r.bottom,
            SqueezeScale(height, edge[static_cast<size_t>(i)].y));
    }
}

}
