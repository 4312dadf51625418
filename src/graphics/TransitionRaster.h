#pragma once

#include "platform/drawing/Geometry.h"
#include "platform/drawing/Surface.h"

namespace nimbrel {

// The pixel work of the screen transitions, on surfaces of the back buffer's
// layout. Every routine cuts what it is given to each surface it reads or
// writes, so no caller's rectangle can reach outside a surface.

// Copies a rectangle of the source to the same place of `out`.
void CopySurfaceArea(Surface& out, const Surface& source, const Rect& area);

// Rows [outTop, outTop + rows) between columns left and right: the old
// screen's same rows cross-faded toward the new screen's rows from newTop on,
// each channel old + (new - old) * weight / 256 (weight 0..256; 256 is the
// new screen exactly).
void CrossFadeRows(Surface& out, const Surface& oldScreen, const Surface& newScreen, int left, int right, int outTop,
    int newTop, int rows, int weight);

// One column of the source squeezed into one column of `out`, both aligned at
// their bottom edges: counting rows up from sourceBottom - 1 and bottom - 1,
// source row r lands on row trunc(r * scale / 4096) (scale 0..4096, 12-bit
// fixed point); rows [sourceTop, sourceBottom) are read.
void SqueezeColumn(Surface& out, int column, int bottom, const Surface& source, int sourceColumn, int sourceTop,
    int sourceBottom, int scale);

// One row of the source shrunk into row y of `out`: source pixel i of
// [sourceLeft, sourceLeft + width) lands on column left + trunc(i * scale /
// 4096) (scale 0..4096), only within [clipLeft, clipRight).
void ShrinkRow(Surface& out, int y, int left, int clipLeft, int clipRight, const Surface& source, int sourceRow,
    int sourceLeft, int width, int scale);

}
