/*
 * Copies, cross-fades and shrinks Pixel565 pixels for screen transitions, taking the nearest pixel
 * when shrinking. The routines keep no state between calls, so a frame is built up by calling them
 * area by area, row by row or column by column. Each one cuts its arguments to the surfaces first
 * and then works on raw row pointers, so the clipping has to stay ahead of the pointer arithmetic.
 */
#include "graphics/TransitionRaster.h"

#include "platform/drawing/PixelRows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace nimbrel {

namespace {

bool RowInside(const Surface& surface, int y)
{
    return y >= 0 && y < surface.Height();
}

}

void CopySurfaceArea(Surface& out, const Surface& source, const Rect& area)
{
    const Rect r = area.Intersect(out.Bounds()).Intersect(source.Bounds());
    if (r.IsEmpty() || !out.IsValid() || !source.IsValid())
        return;
    const size_t bytes = static_cast<size_t>(r.Width()) * sizeof(Pixel565);
    for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(out.Row(y) + r.left, source.Row(y) + r.left, bytes);
}

void CrossFadeRows(Surface& out, const Surface& oldScreen, const Surface& newScreen, int left, int right, int outTop,
    int newTop, int rows, int weight)
{
    if (!out.IsValid() || !oldScreen.IsValid() || !newScreen.IsValid() || rows <= 0)
        return;
    left = std::max(left, 0);
    // The same columns are used in all three surfaces, so the narrowest one sets the right edge.
    right = std::min({ right, out.Width(), oldScreen.Width(), newScreen.Width() });
    if (right <= left)
        return;
    weight = std::clamp(weight, 0, 256);
    const int n = right - left;
    const size_t bytes = static_cast<size_t>(n) * sizeof(Pixel565);
    for (int i = 0; i < rows; ++i) {
        const int y = outTop + i;
        const int from = newTop + i;
        // The old row is y but the new row is newTop + i, so the two can leave their surfaces at
        // different steps. Such a row is skipped and the later ones are still drawn.
        if (!RowInside(out, y) || !RowInside(oldScreen, y) || !RowInside(newScreen, from))
            continue;
        Pixel565* row = out.Row(y) + left;
        if (weight == 256) {
            std::memcpy(row, newScreen.Row(from) + left, bytes);
            continue;
        }
        if (weight == 0)
            std::memcpy(row, oldScreen.Row(y) + left, bytes);
        else
            BlendRowsInto(row, oldScreen.Row(y) + left, newScreen.Row(from) + left, n, weight);
    }
}

void SqueezeColumn(Surface& out, int column, int bottom, const Surface& source, int sourceColumn, int sourceTop,
    int sourceBottom, int scale)
{
    if (!out.IsValid() || !source.IsValid() || column < 0 || column >= out.Width() || sourceColumn < 0
        || sourceColumn >= source.Width())
        return;
    sourceTop = std::max(sourceTop, 0);
    sourceBottom = std::min(sourceBottom, source.Height());
    bottom = std::min(bottom, out.Height());
    scale = std::clamp(scale, 0, 4096);
    // Rows lie bottom-up in memory: one row up is one stride further.
    const ptrdiff_t outStride = out.StridePixels();
    const ptrdiff_t sourceStride = source.StridePixels();
    if (sourceBottom <= sourceTop || bottom <= 0)
        return;
    const Pixel565* from = source.Row(sourceBottom - 1) + sourceColumn;
    Pixel565* to = out.Row(bottom - 1) + column;
    const int rows = sourceBottom - sourceTop;
    for (int r = 0; r < rows; ++r) {
        // At scale 2048 source rows 0 and 1 both land on row 0, and rows 2 and 3 on row 1; the
        // higher source row overwrites the lower. The landing row never decreases as r grows, so
        // the first one above the surface can end the loop.
        const int landing = static_cast<int>((static_cast<int64_t>(r) * scale) >> 12);
        if (landing >= bottom)
            break;
        to[landing * outStride] = from[r * sourceStride];
    }
}

void ShrinkRow(Surface& out, int y, int left, int clipLeft, int clipRight, const Surface& source, int sourceRow,
    int sourceLeft, int width, int scale)
{
    if (!out.IsValid() || !source.IsValid() || !RowInside(out, y) || !RowInside(source, sourceRow) || width <= 0)
        return;
    clipLeft = std::max(clipLeft, 0);
    clipRight = std::min(clipRight, out.Width());
    const int first = std::max(sourceLeft, 0);
    const int last = std::min(sourceLeft + width, source.Width());
    scale = std::clamp(scale, 0, 4096);
    Pixel565* to = out.Row(y);
    const Pixel565* from = source.Row(sourceRow);
    for (int x = first; x < last; ++x) {
        // The offset counts from the uncut sourceLeft, so cutting the source does not shift the
        // picture: with sourceLeft -10, left 100 and scale 2048, the first pixel read is x = 0 and
        // lands on column 105.
        const int64_t column = left + ((static_cast<int64_t>(x - sourceLeft) * scale) >> 12);
        if (column >= clipRight)
            break;
        if (column >= clipLeft)
            to[column] = from[x];
    }
}

}
