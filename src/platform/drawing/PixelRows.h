#pragma once

#include "platform/drawing/Surface.h"

#include <cstddef>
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
// The same blend into a third row: out[i] = destination[i] toward source[i]
// (a cross-fade of two pictures in one pass).
void BlendRowsInto(Pixel565* out, const Pixel565* destination, const Pixel565* source, int n, int w);
// Per-pixel weight t = alpha * globalAlpha / 255 (globalAlpha 0..255); t = 0 keeps the
// pixel, t = 255 copies the source, otherwise the channel blend with w = t.
void BlendRowMask(Pixel565* destination, const Pixel565* source, const uint8_t* alpha, int n, int globalAlpha);

// Every pixel toward the colour with its own weight (0..256).
void BlendRowColorWeights(Pixel565* destination, Pixel565 color, const uint16_t* weights, int n);

// A weight mask cut into pieces of MaskPieceWidth pixels of one row each, for masks
// too ragged to blend row by row (glyphs): a piece's row and first column in the mask.
struct MaskPiece {
    int16_t row { 0 };
    int16_t column { 0 };
};
constexpr int MaskPieceWidth = 8;

// A mask placed on a surface: origin is the pixel under the mask's row 0, column 0;
// weights holds MaskPieceWidth weights (0..256) per piece. The arrays hold count rounded
// up to an even number of pieces: for an odd count the last piece is given twice, and it
// still blends once. (No member initialisers: callers batch these in arrays on the stack
// for every line drawn, where clearing them would cost more than the short lines they hold.)
struct PlacedMask {
    Pixel565* origin;
    const MaskPiece* pieces;
    const uint16_t* weights;
    int count;
};

// The masks, in order, toward one colour: each piece's pixels, from origin + row * rowStep
// + column onward, with the piece's weights. Every piece lies wholly in the caller's clip.
void BlendMaskPieces(const PlacedMask* masks, int n, ptrdiff_t rowStep, Pixel565 color);

}
