#include "platform/imaging/PictureDecoders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace nimbrel::decoders {

namespace {

// Everything the decode keeps lives here, made before the error jump point, so
// a libpng error returns through longjmp without skipping any destructor.
//
// The rows are decoded by libpng's progressive reader, which stops inflating
// as soon as the last row is complete: the sequential reader inflates whatever
// follows it to the end of the stream, and a few kilobytes of image data can
// inflate to gigabytes.
struct PngReader {
    const uint8_t* data { nullptr };
    size_t size { 0 };
    size_t offset { 0 };
    png_structp png { nullptr };
    png_infop info { nullptr };

    PictureInfo picture;
    Size wanted;
    const RowReceiver* receive { nullptr };
    int passes { 1 };
    int64_t rowsExpected { 0 };
    int64_t rowsRead { 0 };
    bool ended { false };
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> held;
    std::vector<int> heldRowOf;
    std::vector<int> columns;
    Size heldSize;

    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }

    bool Create(bool progressive)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &OnError, &OnWarning);
        if (!png)
            return false;
        info = png_create_info_struct(png);
        if (!info)
            return false;
        if (progressive)
            png_set_progressive_read_fn(png, this, &OnInfo, &OnRow, &OnEnd);
        else
            png_set_read_fn(png, this, &OnRead);
        png_set_user_limits(png, MaxSourceSide, MaxSourceSide);
        // Compressed text and profile chunks are inflated by libpng: keep them small.
        png_set_chunk_malloc_max(png, 8u << 20);
        return true;
    }

    bool TakeHeader()
    {
        png_uint_32 width = png_get_image_width(png, info);
        png_uint_32 height = png_get_image_height(png, info);
        if (!IsSourceSizeAllowed(width, height))
            return false;
        int colorType = png_get_color_type(png, info);
        picture.width = static_cast<int>(width);
        picture.height = static_cast<int>(height);
        picture.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
        picture.format = PictureFormat::Png;
        return true;
    }

    // Sets the transforms and where the rows go, once the header has been read.
    bool StartRows()
    {
        if (!TakeHeader())
            return false;
        // Every colour type becomes 8-bit B, G, R, A in memory: 0xAARRGGBB as a little-endian word.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        const size_t rowBytes = static_cast<size_t>(picture.width) * 4;
        if (png_get_rowbytes(png, info) != rowBytes)
            return false;
        pixels.resize(rowBytes);
        const png_uint_32 width = static_cast<png_uint_32>(picture.width);
        const png_uint_32 height = static_cast<png_uint_32>(picture.height);
        if (passes == 1) {
            rowsExpected = picture.height;
            return receive->begin(picture.width, picture.height);
        }
        for (int pass = 0; pass < 7; ++pass)
            if (PNG_PASS_COLS(width, pass) > 0)
                rowsExpected += PNG_PASS_ROWS(height, pass);
        // Interlaced rows are complete only after the last pass, so the picture is held
        // whole, at the wanted size: each pass row leaves its own pixels, and those that
        // the held picture keeps are taken from it.
        heldSize = HeldSize(picture.width, picture.height, wanted);
        columns = NearestSourcePositions(picture.width, heldSize.width);
        heldRowOf.assign(static_cast<size_t>(picture.height), -1);
        for (int i = heldSize.height - 1; i >= 0; --i)
            heldRowOf[static_cast<size_t>(int64_t { i } * picture.height / heldSize.height)] = i;
        held.assign(static_cast<size_t>(heldSize.width) * heldSize.height, 0);
        return true;
    }

    // Takes one row of a pass (or the only pass); the row libpng hands over is not
    // aligned for 32-bit pixels, so it is copied first.
    bool TakeRow(png_const_bytep newRow, int y, int pass)
    {
        if (passes > 1 && !PNG_ROW_IN_INTERLACE_PASS(y, pass))
            return true;
        ++rowsRead;
        std::memcpy(pixels.data(), newRow, pixels.size());
        const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels.data());
        if (passes == 1)
            return receive->row(y, row);
        const int i = heldRowOf[static_cast<size_t>(y)];
        if (i < 0)
            return true;
        uint32_t* out = held.data() + static_cast<size_t>(i) * heldSize.width;
        for (int j = 0; j < heldSize.width; ++j)
            if (PNG_COL_IN_INTERLACE_PASS(columns[j], pass))
                out[j] = row[columns[j]];
        return true;
    }

    bool DeliverHeld() const
    {
        if (!receive->begin(heldSize.width, heldSize.height))
            return false;
        for (int i = 0; i < heldSize.height; ++i)
            if (!receive->row(i, held.data() + static_cast<size_t>(i) * heldSize.width))
                return false;
        return true;
    }

    static PngReader& Of(png_structp png) { return *static_cast<PngReader*>(png_get_progressive_ptr(png)); }
    static void OnInfo(png_structp png, png_infop)
    {
        if (!Of(png).StartRows())
            png_error(png, "refused");
    }
    static void OnRow(png_structp png, png_bytep newRow, png_uint_32 y, int pass)
    {
        if (newRow && !Of(png).TakeRow(newRow, static_cast<int>(y), pass))
            png_error(png, "refused");
    }
    static void OnEnd(png_structp png, png_infop) { Of(png).ended = true; }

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

bool ReadHeader(PngReader& reader)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_read_info(reader.png, reader.info);
    return reader.TakeHeader();
}

bool ReadRows(PngReader& reader)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_process_data(reader.png, reader.info, const_cast<png_bytep>(reader.data), reader.size);
    // A file cut short, even after its last row, still counts as damaged; so does
    // an image stream that ends before its last row.
    if (!reader.ended || reader.rowsRead != reader.rowsExpected)
        return false;
    return reader.passes == 1 || reader.DeliverHeld();
}

}

bool ReadPngInfo(const uint8_t* data, size_t size, PictureInfo& info)
{
    PngReader reader;
    reader.data = data;
    reader.size = size;
    if (!reader.Create(false) || !ReadHeader(reader))
        return false;
    info = reader.picture;
    return true;
}

bool DecodePng(const uint8_t* data, size_t size, Size wanted, const RowReceiver& receive)
{
    PngReader reader;
    reader.data = data;
    reader.size = size;
    reader.wanted = wanted;
    reader.receive = &receive;
    return reader.Create(true) && ReadRows(reader);
}

}
