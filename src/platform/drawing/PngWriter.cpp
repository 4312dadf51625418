/*
 * Encodes a surface with libpng into an AtomicFileWriter. WriteRows feeds libpng one converted row
 * at a time, and the compressed bytes come back through WriteToFile. SavePng commits only after
 * WriteRows has succeeded; otherwise the writer's destructor removes the temporary file and the
 * target keeps its content.
 */
#include "platform/drawing/PngWriter.h"

#include "platform/files/AtomicFileWriter.h"
#include "platform/files/FileSystem.h"

#include <png.h>

#include <vector>

namespace nimbrel {

namespace {

// png_error does not return: it jumps to the setjmp in WriteRows, which ends the encoding at the
// first failed write.
void WriteToFile(png_structp png, png_bytep data, size_t length)
{
    if (!static_cast<AtomicFileWriter*>(png_get_io_ptr(png))->Write(data, length))
        png_error(png, "write failed");
}

// Given in place of null, for which libpng would use its own flush and treat the io pointer as a
// FILE.
void FlushNothing(png_structp) { }

// libpng reports errors by longjmp; everything that needs freeing lives outside the
// function that calls setjmp.
bool WriteRows(AtomicFileWriter& file, const Surface& surface)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const bool alpha = surface.HasAlpha();
    const int channels = alpha ? 4 : 3;
    // Built before setjmp, so after an error jump the buffer is still whole and the return frees
    // it.
    std::vector<png_byte> row(static_cast<size_t>(surface.Width()) * channels);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, &WriteToFile, &FlushNothing);
    png_set_IHDR(png, info, surface.Width(), surface.Height(), 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < surface.Height(); ++y) {
        // PNG wants the top row first while memory starts with the bottom one; Row does the
        // turning.
        const Pixel565* pixels = surface.Row(y);
        const uint8_t* alphaRow = alpha ? surface.AlphaRow(y) : nullptr;
        png_byte* out = row.data();
        for (int x = 0; x < surface.Width(); ++x) {
            Pixel565 p = pixels[x];
            // Widen each channel by repeating its top bits, so white stays 255.
            int r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
            *out++ = static_cast<png_byte>((r << 3) | (r >> 2));
            *out++ = static_cast<png_byte>((g << 2) | (g >> 4));
            *out++ = static_cast<png_byte>((b << 3) | (b >> 2));
            if (alphaRow)
                *out++ = alphaRow[x];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}

bool SavePng(const Surface& surface, const std::string& path)
{
    if (!surface.IsValid() || path.empty())
        return false;
    // A shot is never seen half written, and a link planted beside it redirects nothing.
    AtomicFileWriter file(FromLinuxPath(path));
    return WriteRows(file, surface) && file.Commit();
}

}
