/*
 * Reads the size and pixels of Windows bitmaps from bytes in memory. BmpLayout::Parse() checks the
 * headers, masks, palette and row data against the buffer and stores where everything lies;
 * ConvertRow() then relies on those checks and tests no bounds itself. DecodeBmp() announces the
 * size to the receiver and passes the rows from top to bottom as 32-bit pixels with alpha in the
 * highest byte.
 */
#include "platform/imaging/PictureDecoders.h"

#include <bit>
#include <vector>

namespace nimbrel::decoders {

namespace {

constexpr uint32_t CompressionRgb = 0;
constexpr uint32_t CompressionBitFields = 3;
constexpr uint32_t CompressionAlphaBitFields = 6;

// Both assemble little-endian values byte by byte, so the data needs no alignment and the host's
// byte order does not matter. The caller checks the bounds.
uint32_t Read16(const uint8_t* p) { return p[0] | uint32_t { p[1] } << 8; }
uint32_t Read32(const uint8_t* p) { return p[0] | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24; }

// One colour channel given by a bit mask, widened to 8 bits.
struct Channel {
    uint32_t mask { 0 };
    int shift { 0 };
    // The largest value the mask's bits can hold; Extract() divides by it, which is possible
    // because a mask that is not zero has at least one bit.
    uint64_t maximum { 0 };

    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (mask) {
            shift = std::countr_zero(mask);
            // The mask 0xF800 gives shift 11 and maximum 31. The 64-bit one keeps the shift
            // defined for a mask of all 32 bits.
            maximum = (uint64_t { 1 } << std::popcount(mask >> shift)) - 1;
        }
    }
    uint32_t Extract(uint32_t pixel, uint32_t absent) const
    {
        if (!mask)
            return absent;
        uint64_t value = (pixel & mask) >> shift;
        // Scales to the full range: with a maximum of 31, 31 becomes 255 and 16 becomes 131. A
        // mask with gaps can give a value above the maximum, hence the cap at 255.
        return static_cast<uint32_t>(std::min<uint64_t>(255, value * 255 / maximum));
    }
};

// Our own small reader of the Windows bitmap format: uncompressed rows of 1, 4,
// 8, 16, 24 or 32 bits a pixel, with a palette or colour masks, bottom-up or top-down.
struct BmpLayout {
    int width { 0 };
    int height { 0 };
    bool topDown { false };
    int bitCount { 0 };
    bool hasAlpha { false };
    Channel red, green, blue, alpha;
    std::vector<uint32_t> palette;
    size_t pixelOffset { 0 };
    size_t rowBytes { 0 };

    // Must succeed before ConvertRow() is used; after a false return the fields may be only partly
    // filled.
    bool Parse(const uint8_t* data, size_t size)
    {
        // The 26 bytes are the 14-byte file header plus the smallest information header of 12, so
        // the fixed reads that follow stay inside the buffer.
        if (size < 26 || data[0] != 'B' || data[1] != 'M')
            return false;
        pixelOffset = Read32(data + 10);
        uint32_t headerSize = Read32(data + 14);
        if (headerSize < 12 || headerSize > size - 14)
            return false;
        const uint8_t* header = data + 14;
        int64_t w = 0;
        int64_t h = 0;
        uint32_t compression = CompressionRgb;
        uint32_t colorsUsed = 0;
        size_t paletteEntryBytes = 4;
        size_t paletteStart = 14 + size_t { headerSize };
        // The old 12-byte header has 16-bit sizes, palette entries of three bytes and no
        // compression field.
        if (headerSize == 12) {
            w = Read16(header + 4);
            h = static_cast<int16_t>(Read16(header + 6));
            bitCount = static_cast<int>(Read16(header + 10));
            paletteEntryBytes = 3;
        } else {
            if (headerSize < 40)
                return false;
            w = static_cast<int32_t>(Read32(header + 4));
            h = static_cast<int32_t>(Read32(header + 8));
            bitCount = static_cast<int>(Read16(header + 14));
            compression = Read32(header + 16);
            colorsUsed = Read32(header + 32);
        }
        // A negative height means the first stored row is the top one. The 64-bit type makes the
        // negation work even for the lowest 32-bit value.
        topDown = h < 0;
        h = topDown ? -h : h;
        if (w <= 0 || h <= 0 || !IsSourceSizeAllowed(w, h))
            return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);

        if (compression == CompressionBitFields || compression == CompressionAlphaBitFields) {
            if (bitCount != 16 && bitCount != 32)
                return false;
            size_t maskCount = compression == CompressionAlphaBitFields ? 4 : 3;
            // Longer headers hold the masks inside themselves, from byte 40 on.
            const uint8_t* masks = header + 40;
            if (headerSize == 40) {
                // The masks follow a plain information header.
                if (paletteStart + maskCount * 4 > size)
                    return false;
                masks = data + paletteStart;
                paletteStart += maskCount * 4;
            } else if (headerSize < 40 + maskCount * 4) {
                // Takes as many masks as the header has room for: 52 bytes with four wanted gives
                // (52 - 40) / 4 = 3, so no alpha, and 44 bytes gives 1, which is refused below.
                maskCount = (headerSize - 40) / 4;
            } else if (headerSize >= 56) {
                // A header this long has an alpha mask field even when the compression asks for
                // three masks; a zero mask there means no alpha.
                maskCount = 4;
            }
            if (maskCount < 3)
                return false;
            red = Channel(Read32(masks));
            green = Channel(Read32(masks + 4));
            blue = Channel(Read32(masks + 8));
            if (maskCount > 3)
                alpha = Channel(Read32(masks + 12));
            hasAlpha = alpha.mask != 0;
        } else if (compression == CompressionRgb) {
            if (bitCount == 16) {
                // Without masks, 16-bit pixels have five bits for each colour and the top bit is
                // ignored.
                red = Channel(0x7C00);
                green = Channel(0x03E0);
                blue = Channel(0x001F);
            } else if (bitCount == 32) {
                // The fourth byte is not taken as alpha, so these pictures come out opaque.
                red = Channel(0xFF0000);
                green = Channel(0xFF00);
                blue = Channel(0xFF);
            } else if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) {
                return false;
            }
        } else {
            // Run-length and embedded JPEG or PNG bitmaps are not read.
            return false;
        }

        if (bitCount <= 8) {
            // Zero means a full palette, and a count too large for the depth is cut down: 300
            // colours at 4 bits becomes 16.
            size_t count = colorsUsed == 0 || colorsUsed > (1u << bitCount) ? (size_t { 1 } << bitCount) : colorsUsed;
            // The first test keeps the subtraction from wrapping, and dividing the space left
            // avoids a product that could overflow.
            if (paletteStart > size || (size - paletteStart) / paletteEntryBytes < count)
                return false;
            // All 256 entries exist, so a pixel whose index lies beyond the stored colours gives
            // opaque black instead of a read outside the palette.
            palette.assign(256, 0xFF000000u);
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* entry = data + paletteStart + i * paletteEntryBytes;
                palette[i] = 0xFF000000u | uint32_t { entry[2] } << 16 | uint32_t { entry[1] } << 8 | entry[0];
            }
        }

        // Rows are padded to a multiple of four bytes: three pixels of 24 bits need 9 bytes and
        // take 12. The result is at least 4, so the division below is never by zero.
        rowBytes = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
        // A truncated file gives no picture rather than rows of whatever follows.
        if (pixelOffset > size || (size - pixelOffset) / rowBytes < static_cast<size_t>(height))
            return false;
        return true;
    }

    void ConvertRow(const uint8_t* source, uint32_t* out) const
    {
        switch (bitCount) {
        // The leftmost pixel is in the highest bit: pixel 10 is in byte 1, shifted down by 5.
        case 1:
            for (int x = 0; x < width; ++x)
                out[x] = palette[(source[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        // The even pixel is in the high half of the byte, the odd one in the low half.
        case 4:
            for (int x = 0; x < width; ++x)
                out[x] = palette[(source[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
            break;
        case 8:
            for (int x = 0; x < width; ++x)
                out[x] = palette[source[x]];
            break;
        case 24:
            for (int x = 0; x < width; ++x, source += 3)
                out[x] = 0xFF000000u | uint32_t { source[2] } << 16 | uint32_t { source[1] } << 8 | source[0];
            break;
        case 16:
        case 32:
            for (int x = 0; x < width; ++x) {
                uint32_t pixel = bitCount == 16 ? Read16(source + x * 2) : Read32(source + x * 4);
                // A missing alpha mask gives 255, opaque, and a missing colour mask gives 0.
                out[x] = alpha.Extract(pixel, 255) << 24 | red.Extract(pixel, 0) << 16 | green.Extract(pixel, 0) << 8 | blue.Extract(pixel, 0);
            }
            break;
        }
    }
};

}

// Runs the same full check as decoding, so a truncated bitmap is refused here as well.
bool ReadBmpInfo(const uint8_t* data, size_t size, PictureInfo& info)
{
    BmpLayout layout;
    if (!layout.Parse(data, size))
        return false;
    info.width = layout.width;
    info.height = layout.height;
    info.hasAlpha = layout.hasAlpha;
    info.format = PictureFormat::Bmp;
    return true;
}

bool DecodeBmp(const uint8_t* data, size_t size, Size, const RowReceiver& receive)
{
    // Rows are read straight from the bytes, one at a time: the sink scales them.
    BmpLayout layout;
    if (!layout.Parse(data, size) || !receive.begin(layout.width, layout.height))
        return false;
    std::vector<uint32_t> row(static_cast<size_t>(layout.width));
    for (int y = 0; y < layout.height; ++y) {
        // In a bottom-up file of three rows, output row 0 is stored row 2.
        int stored = layout.topDown ? y : layout.height - 1 - y;
        layout.ConvertRow(data + layout.pixelOffset + static_cast<size_t>(stored) * layout.rowBytes, row.data());
        if (!receive.row(y, row.data()))
            return false;
    }
    return true;
}

}
