#pragma once

#include "platform/drawing/Surface.h"

#include <cstdint>

namespace nimbrel {

// Row kernels behind the drawing target: n pixels from the given pointers, no clipping
// (the caller has clipped). Weights follow the system's channel rule
// d + ((s - d) * w >> 8); a weight of 256 means an exact copy.

// Sets n pixels to the colour.
void FillRow(Pixel565* destination, Pixel565 color, int n);
// Every pixel toward the colour with weight w (0..256).
void BlendRowColor(Pixel565* destination, Pixel565 color, int n, int w);
// Every pixel toward the source pixel with weight w (0..256).
void BlendRowConstant(Pixel565* destination, const Pixel565* source, int n, int w);
// Per-pixel weight t = alpha * globalAlpha / 255 (globalAlpha 0..255); t = 0 keeps the
// pixel, t = 255 copies the source, otherwise the channel blend with w = t.
void BlendRowMask(Pixel565* destination, const Pixel565* source, const uint8_t* alpha, int n, int globalAlpha);

}
