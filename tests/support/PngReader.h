#pragma once

#include "platform/drawing/Surface.h"

#include <string>

namespace nimbrel::test {

// Reads a PNG file into an RGB565 surface (with an alpha layer when the file has
// transparency); an empty surface when the file cannot be read.
Surface LoadPng(const std::string& path);

// Pixels (and alpha bytes, where both have them) that differ by more than tolerance in
// any 8-bit channel; a size mismatch counts every pixel of the larger surface.
int CountDifferentPixels(const Surface& a, const Surface& b, int tolerance = 0);

// Fills every byte of the surface's memory, padding included, with a pattern, so that a test
// can check afterwards that nothing wrote to the padding.
void FillWithSentinel(Surface& surface, Pixel565 value);
// True when the padding pixel of every row (odd widths only) still holds the value.
bool PaddingHolds(const Surface& surface, Pixel565 value);

}
