/*
 * Writes a frame of 5-6-5 pixels as an 8-bit RGB PNG through libpng, row by row. Once the file is
 * open, a failure closes it, tries to remove it and returns false, so no half-written picture is
 * reported as a success.
 */
#include "platform/DisplayBackend.h"

#include <cstdio>
#include <png.h>
#include <vector>

namespace nimbrel::detail {

namespace {

// 5 or 6 bits widened to 8 by repeating the top bits, so white stays 255.
uint8_t Widen5(unsigned value) { return static_cast<uint8_t>((value << 3) | (value >> 2)); }
// For 32 this gives 128 | 2 = 130.
uint8_t Widen6(unsigned value) { return static_cast<uint8_t>((value << 2) | (value >> 4)); }

}

bool WriteScreenshotPng(const std::string& path, const Surface& frame)
{
    if (!frame.IsValid())
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        std::remove(path.c_str());
        return false;
    }
    // Made before setjmp, so that a jump back from libpng does not skip its destructor.
    std::vector<uint8_t> row(static_cast<size_t>(frame.Width()) * 3);
    // libpng reports an error in the calls below by jumping back here with a nonzero result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.Width()), static_cast<png_uint_32>(frame.Height()), 8,
        PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < frame.Height(); ++y) {
        const Pixel565* source = frame.Row(y);
        for (int x = 0; x < frame.Width(); ++x) {
            Pixel565 pixel = source[x];
            row[x * 3] = Widen5(pixel >> 11);
            row[x * 3 + 1] = Widen6((pixel >> 5) & 0x3F);
            row[x * 3 + 2] = Widen5(pixel & 0x1F);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing writes out what is still buffered, so a full disk may show only here.
    bool closed = std::fclose(file) == 0;
    if (!closed)
        std::remove(path.c_str());
    return closed;
}

}
