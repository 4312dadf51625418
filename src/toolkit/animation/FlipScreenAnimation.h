#pragma once

#include "platform/drawing/Geometry.h"
#include "toolkit/animation/ScreenAnimation.h"

#include <vector>

namespace nimbrel {

class Background;

// The old screen folds toward the middle like a page turned on a vertical
// axis, its top edge tilting down, then the new screen opens from the middle
// (drawn mirrored until the final repaint shows it the right way round).
class FlipScreenAnimation : public ScreenAnimation {
public:
    // The background is the store's (not owned); null paints none. The
    // direction is kept for the callers; the frames do not depend on it.
    FlipScreenAnimation(int duration, bool direction, Background* background);

    void RenderFrame(bool& done, int elapsed, Surface& from, Surface& to, Surface& out, const Rect& area) override;

    bool Direction() const { return m_direction; }

private:
    Background* m_background { nullptr };
    bool m_direction { false };
};

// The points of a line, one per column from (x0, y0) to (x1, y1) inclusive,
// x stepping by 1 toward x1 and y = trunc(x * slope + intercept) in single
// precision; a single point when x0 = x1.
std::vector<Point> BuildLinePoints(int x0, int y0, int x1, int y1);
// The point of that line at an index (clamped to the line).
Point LinePointAt(int x0, int y0, int x1, int y1, int index);

}
