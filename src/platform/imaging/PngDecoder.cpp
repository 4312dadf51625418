#include "platform/imaging/PictureDecoders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace nimbrel::decoders {

namespace {

// Everything the decode keeps lives here, made before the error jump point, so
// a libpng error returns through longjmp without skipping any destructor.
struct PngReader {
    const uint8_t* data { nullptr };
    size_t size { 0 };
    size_t offset { 0 };
    png_structp png { nullptr };
    png_infop info { nullptr };
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> held;
    std::vector<int> heldRowOf;
    std::vector<int> columns;

    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }

    bool Create()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &OnError, &OnWarning);
        if (!png)
            return false;
        info = png_create_info_struct(png);
        if (!info)
            return false;
        png_set_read_fn(png, this, &OnRead);
        png_set_user_limits(png, MaxSourceSide, MaxSourceSide);
        // Compressed text and profile chunks are inflated by libpng: keep them small.
        png_set_chunk_malloc_max(png, 8u << 20);
        return true;
    }

    static void OnRead(png_structp png, png_bytep out, size_t length)
    {
        auto* self = static_cast<PngReader*>(png_get_io_ptr(png));
        if (length > self->size - self->offset)
            png_error(png, "truncated");
        std::memcpy(out, self->data + self->offset, length);
        self->offset += length;
    }
    static void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    static void OnWarning(png_structp, png_const_charp) { }
};

bool ReadHeader(PngReader& reader, PictureInfo& out)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_read_info(reader.png, reader.info);
    png_uint_32 width = png_get_image_width(reader.png, reader.info);
    png_uint_32 height = png_get_image_height(reader.png, reader.info);
    if (!IsSourceSizeAllowed(width, height))
        return false;
    int colorType = png_get_color_type(reader.png, reader.info);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(reader.png, reader.info, PNG_INFO_tRNS);
    out.format = PictureFormat::Png;
    return true;
}

bool ReadRows(PngReader& reader, const PictureInfo& info, Size wanted, const RowReceiver& receive)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_structp png = reader.png;
    // Every colour type becomes 8-bit B, G, R, A in memory: 0xAARRGGBB as a little-endian word.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, reader.info);
    size_t rowBytes = static_cast<size_t>(info.width) * 4;
    if (png_get_rowbytes(png, reader.info) != rowBytes)
        return false;
    reader.pixels.resize(rowBytes);
    const uint32_t* row = reinterpret_cast<const uint32_t*>(reader.pixels.data());
    if (passes > 1) {
        // Interlaced rows are complete only after the last pass, so the picture is held
        // whole, at the wanted size: each pass row leaves its own pixels in the scratch
        // row, and those that the held picture keeps are taken from it.
        const Size held = HeldSize(info.width, info.height, wanted);
        reader.columns = NearestSourcePositions(info.width, held.width);
        const std::vector<int>& columns = reader.columns;
        reader.heldRowOf.assign(static_cast<size_t>(info.height), -1);
        for (int i = held.height - 1; i >= 0; --i)
            reader.heldRowOf[static_cast<size_t>(int64_t { i } * info.height / held.height)] = i;
        reader.held.assign(static_cast<size_t>(held.width) * held.height, 0);
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < info.height; ++y) {
                png_read_row(png, reader.pixels.data(), nullptr);
                const int i = reader.heldRowOf[static_cast<size_t>(y)];
                if (i < 0 || !PNG_ROW_IN_INTERLACE_PASS(y, pass))
                    continue;
                uint32_t* out = reader.held.data() + static_cast<size_t>(i) * held.width;
                for (int j = 0; j < held.width; ++j)
                    if (PNG_COL_IN_INTERLACE_PASS(columns[j], pass))
                        out[j] = row[columns[j]];
            }
        }
        if (!receive.begin(held.width, held.height))
            return false;
        for (int i = 0; i < held.height; ++i)
            if (!receive.row(i, reader.held.data() + static_cast<size_t>(i) * held.width))
                return false;
    } else {
        if (!receive.begin(info.width, info.height))
            return false;
        for (int y = 0; y < info.height; ++y) {
            png_read_row(png, reader.pixels.data(), nullptr);
            if (!receive.row(y, row))
                return false;
        }
    }
    // A file cut short after its last row still counts as damaged.
    png_read_end(png, nullptr);
    return true;
}

}

bool ReadPngInfo(const uint8_t* data, size_t size, PictureInfo& info)
{
    PngReader reader;
    reader.data = data;
    reader.size = size;
    return reader.Create() && ReadHeader(reader, info);
}

bool DecodePng(const uint8_t* data, size_t size, Size wanted, const RowReceiver& receive)
{
    PngReader reader;
    reader.data = data;
    reader.size = size;
    PictureInfo info;
    return reader.Create() && ReadHeader(reader, info) && ReadRows(reader, info, wanted, receive);
}

}
