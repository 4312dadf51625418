#pragma once

#include "platform/drawing/DrawTarget.h"
#include "platform/drawing/Surface.h"

#include <vector>

namespace nimbrel {

// The program's own raster routines over RGB565 surfaces. Every one draws only inside
// the target's clip (which never leaves the surface) and returns at once for empty or
// inverted rectangles. Rectangles are in the target's coordinates; clip narrows the
// target's own clip.

// Nearest-neighbour stretch of the source rectangle onto destination (14.18 fixed point,
// 64-bit). keepAspect fits the picture inside destination, centred, using the larger step
// both ways. alpha 255 copies, 1..254 blends with that weight, 0 draws nothing.
void RasterBlitScaled(DrawTarget& target, const Surface& source, const Rect& destination, const Rect& sourceRect,
                      const Rect& clip, bool keepAspect, int alpha);

// Per-pixel alpha at natural size: the source rectangle with its top-left corner at
// destination; t = alpha byte * globalAlpha / 255 per pixel.
void RasterBlendMask(DrawTarget& target, const Surface& source, Point destination, const Rect& sourceRect, int globalAlpha);

// Blends the colour over the rectangle with w = alpha (capped at 255).
void RasterFillAlpha(DrawTarget& target, const Rect& rect, ColorRef color, int alpha);

// Moves every pixel of the rectangle 127/256 of the way toward the colour. The corners
// may come in any order.
void DimSurfaceRect(DrawTarget& target, int x1, int y1, int x2, int y2, ColorRef color);

// Opaque fill of the rectangle.
void FillSolidRect(DrawTarget& target, const Rect& rect, ColorRef color);

// Parameters of the perspective blit, in the picture's and the target's surface terms.
struct PerspectiveBlit {
    int destinationX { 0 };      // target column of the strip's left edge before anchoring
    int destinationBottom { 0 }; // target row just below the strip's bottom row
    int sourceX { 0 };        // first source column
    int sourceBottom { 0 };   // source rows cut off at the bottom of the picture
    int visibleWidth { 0 };
    int visibleRows { 0 };
    int depth { 0 };          // 0 flat; larger |depth| farther; negative: the left edge is far
    int anchor { 0 };         // 0 left, 1 centre, 2 right
};

// The picture as a card turned about a vertical axis: projected width |500 - |depth|| / 500
// of the visible width (at least 5 columns), the far edge shortened by visibleRows * |depth| / 1800
// rows at top and bottom, the slanted edges antialiased.
void RasterBlitPerspective(DrawTarget& target, const Surface& source, const PerspectiveBlit& blit);

// The default easing curve: constant speed for two thirds, then slowing to the target.
extern const double DefaultEasingCurve[26];

// count samples (count 0 counts as 1) from `from` to `to` along the curve (linear
// interpolation between its points); the last sample is always `to`. Without a curve the
// default curve with 25 points is used.
std::vector<int> BuildEasingTable(int from, int to, int count, const double* curve = nullptr, int curveLength = 0);

}
