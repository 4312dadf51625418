/*
 * Turns a PNG file into an RGB565 surface and compares surfaces, so that tests can hold painted
 * output against stored pictures. LoadPng owns the file handle, lets libpng normalise the pixels
 * to 8-bit RGBA in a plain buffer, and then packs them into a surface. The comparison widens
 * RGB565 back to 8 bits a channel, which makes tolerances count in 8-bit steps. The two sentinel
 * helpers belong together: one fills memory before drawing, the other looks at the padding
 * afterwards.
 */
#include "support/PngReader.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace nimbrel::test {

namespace {

bool ReadRgba(FILE* file, std::vector<png_byte>& pixels, int& width, int& height, bool& alpha)
{
    // The null error handlers leave libpng's default ones in place, which jump to png_jmpbuf on an
    // error.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Declared ahead of setjmp, so that an error jump does not skip its destructor.
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    int colorType = png_get_color_type(png, info);
    // Asked before the transforms below, because after them every picture reports an alpha
    // channel.
    alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // png_error jumps back to the setjmp above, which frees the structs. The limit keeps the
    // buffer below at 16384 * 16384 * 4 bytes, one gibibyte, at most.
    if (w == 0 || h == 0 || w > 16384 || h > 16384)
        png_error(png, "size");
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = pixels.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Repeats the high bits in the low ones, so that the full range is reached: 31 gives 248 | 7 =
// 255, and 16 gives 128 | 4 = 132.
void Expand(Pixel565 p, int out[3])
{
    int r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
    out[0] = (r << 3) | (r >> 2);
    out[1] = (g << 2) | (g >> 4);
    out[2] = (b << 3) | (b >> 2);
}

}

Surface LoadPng(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    std::vector<png_byte> pixels;
    int width = 0, height = 0;
    bool alpha = false;
    bool ok = ReadRgba(file, pixels, width, height, alpha);
    std::fclose(file);
    if (!ok)
        return {};
    Surface surface(width, height, alpha);
    for (int y = 0; y < height; ++y) {
        const png_byte* in = pixels.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, in += 4) {
            surface.Row(y)[x] = Rgb565(in[0], in[1], in[2]);
            if (alpha)
                surface.AlphaRow(y)[x] = in[3];
        }
    }
    return surface;
}

// Neighbouring RGB565 levels lie at least 4 apart once expanded (green 4 or 5, red and blue 8 or
// 9), so a tolerance under 4 acts as 0 for colours, though not for alpha.
int CountDifferentPixels(const Surface& a, const Surface& b, int tolerance)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return std::max(a.Width() * a.Height(), b.Width() * b.Height());
    int count = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            int ca[3], cb[3];
            Expand(a.PixelAt(x, y), ca);
            Expand(b.PixelAt(x, y), cb);
            bool differs = false;
            for (int i = 0; i < 3; ++i)
                differs = differs || std::abs(ca[i] - cb[i]) > tolerance;
            if (a.HasAlpha() && b.HasAlpha())
                differs = differs || std::abs(a.AlphaRow(y)[x] - b.AlphaRow(y)[x]) > tolerance;
            count += differs ? 1 : 0;
        }
    }
    return count;
}

void FillWithSentinel(Surface& surface, Pixel565 value)
{
    if (!surface.IsValid())
        return;
    std::fill_n(surface.Pixels(), static_cast<size_t>(surface.StridePixels()) * surface.Height(), value);
}

bool PaddingHolds(const Surface& surface, Pixel565 value)
{
    // Without padding, the column read below would lie past the row's end.
    if (surface.StridePixels() == surface.Width())
        return true;
    for (int y = 0; y < surface.Height(); ++y) {
        if (surface.Row(y)[surface.Width()] != value)
            return false;
    }
    return true;
}

}
