#include "graphics/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace nimbrel {

const double DefaultEasingCurve[26] = { 0.0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6,
                                        0.65, 0.7, 0.75, 0.8, 0.83, 0.86, 0.895, 0.925, 0.955, 0.98, 0.99, 0.995, 1.0 };

namespace {

const double LinearCurve[2] = { 0.0, 1.0 };

int ClampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}

std::vector<int> BuildEasingTable(int from, int to, int count, const double* curve, int curveLength)
{
    if (count < 1)
        count = 1;
    if (!curve || curveLength < 2) {
        curve = DefaultEasingCurve;
        curveLength = 25;
    }
    std::vector<int> table(static_cast<size_t>(count));
    const float step = static_cast<float>(curveLength - 1) / static_cast<float>(count);
    const double span = static_cast<double>(to) - static_cast<double>(from);
    for (int j = 0; j + 1 < count; ++j) {
        float position = static_cast<float>(j) * step;
        int k = std::min(static_cast<int>(position), curveLength - 2);
        double sample = curve[k] + (static_cast<double>(position) - k) * (curve[k + 1] - curve[k]);
        table[j] = ClampToInt(static_cast<int64_t>(std::trunc(sample * span + from)));
    }
    table[count - 1] = to;
    return table;
}

void RasterBlitScaled(DrawTarget& target, const Surface& source, const Rect& destination, const Rect& sourceRect,
                      const Rect& clip, bool keepAspect, int alpha)
{
    if (alpha <= 0 || destination.IsEmpty() || !target.IsValid() || !source.IsValid())
        return;
    Rect from = sourceRect.Intersect(source.Bounds());
    if (from.IsEmpty())
        return;
    Rect to = destination;
    if (keepAspect) {
        int64_t width = int64_t(destination.right) - destination.left;
        int64_t height = int64_t(destination.bottom) - destination.top;
        int64_t stepX = (int64_t(from.Width()) << 18) / width;
        int64_t stepY = (int64_t(from.Height()) << 18) / height;
        int64_t step = std::max<int64_t>({ stepX, stepY, 1 });
        int64_t drawnWidth = std::min<int64_t>((int64_t(from.Width()) << 18) / step, width);
        int64_t drawnHeight = std::min<int64_t>((int64_t(from.Height()) << 18) / step, height);
        if (drawnWidth <= 0 || drawnHeight <= 0)
            return;
        to.left = ClampToInt(destination.left + (width - drawnWidth) / 2);
        to.top = ClampToInt(destination.top + std::max<int64_t>(0, (height - drawnHeight) / 2));
        to.right = ClampToInt(to.left + drawnWidth);
        to.bottom = ClampToInt(to.top + drawnHeight);
    }
    DrawTarget clipped = target;
    clipped.IntersectClip(clip);
    clipped.StretchBlit(to, source, from, std::min(alpha, 255));
}

void RasterBlendMask(DrawTarget& target, const Surface& source, Point destination, const Rect& sourceRect, int globalAlpha)
{
    target.BlendAlpha(destination, source, sourceRect, globalAlpha);
}

void RasterFillAlpha(DrawTarget& target, const Rect& rect, ColorRef color, int alpha)
{
    if (alpha <= 0)
        return;
    target.FillRectAlpha(rect, ToPixel565(color), std::min(alpha, 255));
}

void DimSurfaceRect(DrawTarget& target, int x1, int y1, int x2, int y2, ColorRef color)
{
    Rect rect { std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2) };
    target.FillRectAlpha(rect, ToPixel565(color), 127);
}

void FillSolidRect(DrawTarget& target, const Rect& rect, ColorRef color)
{
    target.FillRect(rect, ToPixel565(color));
}

void RasterBlitPerspective(DrawTarget& target, const Surface& source, const PerspectiveBlit& blit)
{
    const int e = blit.visibleWidth;
    const int f = blit.visibleRows;
    if (e <= 0 || f <= 0 || !target.IsValid() || !source.IsValid() || target.IsClipEmpty())
        return;
    Surface& surface = *target.GetSurface();
    const Point origin = target.Origin();
    // The viewer stands 500 units away: the projected width shrinks to nothing at |depth| 500.
    const int64_t depth = std::clamp(blit.depth, -1000000, 1000000);
    const int64_t projected = std::max<int64_t>(5, std::abs(500 - std::abs(depth)) * e / 500);
    if (projected > 1 << 24)
        return;
    const int i = static_cast<int>(projected);
    int64_t x = blit.destinationX;
    if (blit.anchor == 1)
        x += (int64_t(e) - i) / 2;
    else if (blit.anchor == 2)
        x += int64_t(e) - i;
    x += origin.x;
    const int64_t bottom = int64_t(blit.destinationBottom) + origin.y; // surface row below the strip

    // Only the strip's own rows, inside the clip, are ever written.
    Rect clip = target.SurfaceClip();
    int64_t rowTop = std::max<int64_t>(clip.top, bottom - f);
    int64_t rowBottom = std::min<int64_t>(clip.bottom, bottom);
    if (rowTop >= rowBottom || x >= clip.right || x + i <= clip.left)
        return;

    const std::vector<int> columns = BuildEasingTable(0, e, i + 1, LinearCurve, 2);
    // Only the projected columns that fall inside the clip are walked.
    const int kFirst = static_cast<int>(std::max<int64_t>(0, clip.left - x));
    const int kEnd = static_cast<int>(std::min<int64_t>(i, clip.right - x));
    const int s = static_cast<int>(int64_t(f) * depth / 1800);
    const std::vector<int> slant = BuildEasingTable(-s, s, f + 2, LinearCurve, 2);

    // Source columns per projected column (-1 outside the picture) and source rows from the bottom.
    std::vector<int> sourceColumns(static_cast<size_t>(i), -1);
    for (int k = kFirst; k < kEnd; ++k) {
        int64_t column = int64_t(blit.sourceX) + columns[k];
        if (column >= 0 && column < source.Width())
            sourceColumns[k] = static_cast<int>(column);
    }
    auto sourceRow = [&](int r) -> const Pixel565* {
        int64_t row = int64_t(source.Height()) - 1 - blit.sourceBottom - r;
        return row >= 0 && row < source.Height() ? source.Row(static_cast<int>(row)) : nullptr;
    };
    // Where projected column k of source row r lands: a linear vertical ramp in 17-bit fixed point.
    constexpr int64_t One = int64_t(1) << 17;
    struct Ramp {
        int64_t start;
        int64_t step;
    };
    auto ramp = [&](int r) {
        int64_t step = (-int64_t(slant[r]) * One) / i;
        return Ramp { depth < 0 ? int64_t(slant[r]) * One : int64_t(blit.sourceX) * step, step };
    };
    auto landing = [&](const Ramp& line, int r, int k, int& f8) -> Pixel565* {
        int64_t position = line.start + (int64_t(k) + 1) * line.step;
        f8 = static_cast<int>((std::abs(position) % One) * 255 >> 17);
        int64_t row = bottom - 1 - r - position / One;
        if (row < rowTop || row >= rowBottom)
            return nullptr;
        return surface.Row(static_cast<int>(row)) + (x + k);
    };

    // The bottom edge is blended over what lay beneath it, so keep that first.
    std::vector<Pixel565> saved(static_cast<size_t>(i));
    std::vector<uint8_t> hasSaved(static_cast<size_t>(i), 0);
    const Ramp bottomRamp = ramp(0);
    for (int k = kFirst; k < kEnd; ++k) {
        int f8;
        if (Pixel565* d = landing(bottomRamp, 0, k, f8)) {
            saved[k] = *d;
            hasSaved[k] = 1;
        }
    }
    for (int r = 1; r < f; ++r) {
        const Pixel565* row = sourceRow(r);
        if (!row)
            continue;
        const Pixel565* rowBelow = sourceRow(r - 1);
        const Ramp line = ramp(r);
        const bool flat = line.step == 0;
        const bool reverse = (slant[r] > 0 && depth < 0) || (slant[r] < 0 && depth > 0);
        for (int k = kFirst; k < kEnd; ++k) {
            const int column = sourceColumns[k];
            int f8;
            Pixel565* d = landing(line, r, k, f8);
            if (!d || column < 0)
                continue;
            const Pixel565 pixel = row[column];
            if (flat) {
                *d = pixel;
            } else if (r == f - 1) {
                *d = BlendPixel565(*d, pixel, 255 - f8);
            } else {
                const Pixel565 below = rowBelow ? rowBelow[column] : pixel;
                *d = BlendPixel565(below, pixel, reverse ? 255 - f8 : f8);
            }
        }
    }
    if (const Pixel565* row = sourceRow(0)) {
        for (int k = kFirst; k < kEnd; ++k) {
            int f8;
            Pixel565* d = landing(bottomRamp, 0, k, f8);
            if (d && hasSaved[k] && sourceColumns[k] >= 0)
                *d = BlendPixel565(saved[k], row[sourceColumns[k]], 255 - f8);
        }
    }
}

}
