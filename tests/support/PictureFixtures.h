#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel::test {

// Pictures made in memory for tests. Pixels are 0xAARRGGBB, top row first.
std::vector<uint32_t> GradientPixels(int width, int height, bool withAlpha);

std::string MakePng(int width, int height, const std::vector<uint32_t>& argb, bool withAlpha, bool interlaced = false);
std::string MakeJpeg(int width, int height, const std::vector<uint32_t>& argb, int quality = 95, bool grayscale = false);
// A GIF of palette indices (one byte a pixel) and a palette of 0x00RRGGBB colours; transparentIndex -1 for none.
std::string MakeGif(int width, int height, const std::vector<uint8_t>& indices, const std::vector<uint32_t>& palette,
    int transparentIndex = -1, bool interlaced = false);
// A bottom-up BMP of 24 bits a pixel, or 32 bits with an alpha mask.
std::string MakeBmp(int width, int height, const std::vector<uint32_t>& argb, bool withAlpha);
// A top-down BMP of 8 bits a pixel with a palette.
std::string MakeBmp8(int width, int height, const std::vector<uint8_t>& indices, const std::vector<uint32_t>& palette);

// A camera-like photo: smooth gradients with fine grain, so that its
// coefficients cost what a real photo's do.
std::string MakeGrainyPhotoJpeg(int width, int height);

// A camera-sized photo made quickly: four flat quadrants of 0x00RRGGBB colours
// (top left, top right, bottom left, bottom right).
std::string MakeQuadrantJpeg(int width, int height, const std::array<uint32_t, 4>& colours);

// A progressive greyscale JPEG of one DC scan that makes every pixel 128 grey at
// a bit a block: a tiny file that makes a decoder keep every coefficient.
std::string MakeFlatProgressiveJpeg(int width, int height);

// A PNG header (signature and IHDR) that claims the given size, followed by nothing useful.
std::string MakeHugePngHeader(uint32_t width, uint32_t height);

// A PNG of GradientPixels(width, height, false) whose image stream goes on past
// its last row with extraBytes zeros (gigabytes cost about a kilobyte a
// mebibyte): what a picture that stalls whoever inflates it all looks like.
struct InflatingPngOptions {
    bool interlaced { false };
    // False: the stream never ends (no final block, no check sum), so only a
    // reader that stops at the last row can take the picture.
    bool streamEnds { true };
    // The last rows left out of the stream (not interlaced): it ends short of the picture.
    int rowsLeftOut { 0 };
};
std::string MakeInflatingPng(int width, int height, uint64_t extraBytes, const InflatingPngOptions& options = {});

// Whether two ARGB pixels differ by at most the tolerance in every channel.
bool PixelNear(uint32_t a, uint32_t b, int tolerance);

}
