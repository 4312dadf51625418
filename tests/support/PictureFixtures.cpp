/*
 * Builds image files in memory, as byte strings, for tests that need pictures. Ordinary PNG, JPEG
 * and GIF pictures go through libpng, libjpeg and giflib, while BMP files, the flat progressive
 * JPEG and the inflating PNGs are put together field by field, with zlib for compressed data.
 * Colours travel as 32-bit values with alpha in the top byte, then red, green and blue, and are
 * split up as the format needs. Library output is appended to a std::string through a callback or
 * copied into one, so the result owns its bytes.
 */
#include "support/PictureFixtures.h"

#include <png.h>
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <zlib.h>

#include <jpeglib.h>

namespace nimbrel::test {

// Red rises from 0 to 255 across, green does so downwards, and blue mixes both and wraps at 256. A
// side of one pixel gets a fixed value, which avoids a division by zero. With width 5, x = 2 gives
// red 2 * 255 / 4 = 127. Alpha, when asked for, rises along the diagonal.
std::vector<uint32_t> GradientPixels(int width, int height, bool withAlpha)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t r = width > 1 ? x * 255 / (width - 1) : 128;
            uint32_t g = height > 1 ? y * 255 / (height - 1) : 64;
            uint32_t b = (x * 7 + y * 13) & 0xFF;
            uint32_t a = withAlpha ? (x + y) * 255 / std::max(1, width + height - 2) : 255;
            pixels[static_cast<size_t>(y) * width + x] = a << 24 | r << 16 | g << 8 | b;
        }
    return pixels;
}

namespace {

void AppendPng(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

}

std::string MakePng(int width, int height, const std::vector<uint32_t>& argb, bool withAlpha, bool interlaced)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("png write failed");
    png_set_write_fn(png, &out, &AppendPng, nullptr);
    png_set_IHDR(png, info, width, height, 8, withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
        interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    int channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * channels);
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.data() + static_cast<size_t>(y) * width * channels;
        rows[y] = row;
        for (int x = 0; x < width; ++x) {
            uint32_t p = argb[static_cast<size_t>(y) * width + x];
            row[x * channels] = (p >> 16) & 0xFF;
            row[x * channels + 1] = (p >> 8) & 0xFF;
            row[x * channels + 2] = p & 0xFF;
            if (withAlpha)
                row[x * channels + 3] = p >> 24;
        }
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

// Encodes rows that `row` hands over top first, each of width pixels of one
// (grey) or three (RGB) bytes, and valid until the next call.
std::string EncodeJpeg(int width, int height, int quality, bool grayscale, const std::function<const uint8_t*(int y)>& row)
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr errors {};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, jpeg_mem_dest allocates the output itself and enlarges it as needed.
    // Pointer and size are final only after jpeg_finish_compress, and freeing the buffer is left
    // to this function.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = grayscale ? 1 : 3;
    cinfo.in_color_space = grayscale ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that must be set first; the quality then
    // rescales the default tables.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW line = const_cast<JSAMPROW>(row(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

}

std::string MakeJpeg(int width, int height, const std::vector<uint32_t>& argb, int quality, bool grayscale)
{
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    return EncodeJpeg(width, height, quality, grayscale, [&](int y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = argb[static_cast<size_t>(y) * width + x];
            if (grayscale) {
                // Green alone serves as the grey level. At one byte a pixel, only the first third
                // of the buffer is used.
                row[x] = (p >> 8) & 0xFF;
            } else {
                row[x * 3] = (p >> 16) & 0xFF;
                row[x * 3 + 1] = (p >> 8) & 0xFF;
                row[x * 3 + 2] = p & 0xFF;
            }
        }
        return row.data();
    });
}

// Draws a smooth gradient with noise over it. The noise starts from a fixed seed and uses wrapping
// unsigned arithmetic, so the same size gives the same pixels each time. Its state carries on from
// row to row, so this also relies on EncodeJpeg asking for each row once, from the top.
std::string MakeGrainyPhotoJpeg(int width, int height)
{
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    uint32_t noise = 12345;
    return EncodeJpeg(width, height, 85, false, [&](int y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = static_cast<int>((noise >> 16) & 15) - 8;
            row[x * 3] = static_cast<uint8_t>(std::clamp(x * 200 / width + 30 + grain, 0, 255));
            row[x * 3 + 1] = static_cast<uint8_t>(std::clamp(y * 180 / height + 40 + grain, 0, 255));
            row[x * 3 + 2] = static_cast<uint8_t>(std::clamp((x + y) % 512 / 3 + 60 + grain, 0, 255));
        }
        return row.data();
    });
}

namespace {

// giflib takes a write as failed unless the returned length equals the one it passed in.
int AppendGif(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

}

std::string MakeGif(int width, int height, const std::vector<uint8_t>& indices, const std::vector<uint32_t>& palette,
    int transparentIndex, bool interlaced)
{
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, &AppendGif, &error);
    // GIF colour tables hold a power of two entries, and GifMakeMapObject refuses other counts. A
    // palette of 5 colours therefore gets a table of 8, whose spare entries stay black.
    int count = 2;
    while (count < static_cast<int>(palette.size()))
        count *= 2;
    std::vector<GifColorType> colors(count);
    for (size_t i = 0; i < palette.size(); ++i)
        colors[i] = { static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8), static_cast<GifByteType>(palette[i]) };
    ColorMapObject* map = GifMakeMapObject(count, colors.data());
    // Transparency needs the 89a version of the format, and the version is written out with the
    // screen descriptor, so it is chosen first.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    // A negative index means no transparent colour. The control block applies to the image that
    // follows it, so it has to precede the image descriptor.
    if (transparentIndex >= 0) {
        GraphicsControlBlock control {};
        control.TransparentColor = transparentIndex;
        GifByteType extension[4];
        size_t length = EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    }
    EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
    std::vector<GifPixelType> line(width);
    // giflib marks the image as interlaced but takes lines in the order they are stored, so the
    // four passes are walked here. For height 10 the rows go out as 0, 8, then 4, then 2, 6, then
    // 1, 3, 5, 7, 9.
    if (interlaced) {
        static constexpr int Starts[] = { 0, 4, 2, 1 };
        static constexpr int Steps[] = { 8, 8, 4, 2 };
        for (int pass = 0; pass < 4; ++pass)
            for (int y = Starts[pass]; y < height; y += Steps[pass]) {
                std::memcpy(line.data(), indices.data() + static_cast<size_t>(y) * width, width);
                EGifPutLine(gif, line.data(), width);
            }
    } else {
        for (int y = 0; y < height; ++y) {
            std::memcpy(line.data(), indices.data() + static_cast<size_t>(y) * width, width);
            EGifPutLine(gif, line.data(), width);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

namespace {

void Put16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Writes the 14-byte file header and the first 40 bytes of the info header. `extra` counts the
// bytes between headers and pixels, such as a colour table. When headerSize exceeds 40 the caller
// must append the remainder, because the offsets already count it. For MakeBmp8 the pixels start
// at 14 + 40 + 1024 = 1078.
std::string BmpHeaders(int width, int height, int bitCount, uint32_t compression, size_t extra, size_t pixelBytes, size_t headerSize)
{
    std::string out = "BM";
    Put32(out, static_cast<uint32_t>(14 + headerSize + extra + pixelBytes));
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(14 + headerSize + extra));
    Put32(out, static_cast<uint32_t>(headerSize));
    Put32(out, static_cast<uint32_t>(width));
    // A positive height means the bottom row is stored first, a negative one the top row; the cast
    // keeps the two's-complement bits.
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, bitCount);
    Put32(out, compression);
    Put32(out, static_cast<uint32_t>(pixelBytes));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    return out;
}

}

std::string MakeBmp(int width, int height, const std::vector<uint32_t>& argb, bool withAlpha)
{
    int bitCount = withAlpha ? 32 : 24;
    // Rows are padded to a multiple of 4 bytes. Five pixels of 24 bits make 120 bits, (120 + 31) /
    // 32 = 4 words, so 16 bytes.
    size_t rowBytes = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
    size_t headerSize = withAlpha ? 108 : 40;
    std::string out = BmpHeaders(width, height, bitCount, withAlpha ? 3 : 0, 0, rowBytes * height, headerSize);
    // The longer header goes on with the red, green, blue and alpha masks that compression 3 calls
    // for. That makes 40 + 16 = 56 bytes, and zeros fill the rest.
    if (withAlpha) {
        Put32(out, 0x00FF0000);
        Put32(out, 0x0000FF00);
        Put32(out, 0x000000FF);
        Put32(out, 0xFF000000);
        out.append(headerSize - 56, '\0');
    }
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            uint32_t p = argb[static_cast<size_t>(y) * width + x];
            if (withAlpha) {
                Put32(row, p);
            } else {
                row.push_back(static_cast<char>(p & 0xFF));
                row.push_back(static_cast<char>((p >> 8) & 0xFF));
                row.push_back(static_cast<char>((p >> 16) & 0xFF));
            }
        }
        row.resize(rowBytes, '\0');
        out += row;
    }
    return out;
}

std::string MakeBmp8(int width, int height, const std::vector<uint8_t>& indices, const std::vector<uint32_t>& palette)
{
    size_t rowBytes = (static_cast<size_t>(width) + 3) / 4 * 4;
    std::string out = BmpHeaders(width, -height, 8, 0, 256 * 4, rowBytes * height, 40);
    // The headers announced 256 entries of 4 bytes, so the table is filled up with black for a
    // shorter palette, and entries past 256 are ignored.
    for (int i = 0; i < 256; ++i)
        Put32(out, i < static_cast<int>(palette.size()) ? palette[i] & 0xFFFFFF : 0);
    for (int y = 0; y < height; ++y) {
        std::string row(reinterpret_cast<const char*>(indices.data()) + static_cast<size_t>(y) * width, width);
        row.resize(rowBytes, '\0');
        out += row;
    }
    return out;
}

std::string MakeQuadrantJpeg(int width, int height, const std::array<uint32_t, 4>& colours)
{
    // Only two different rows exist: made once, handed over for every line.
    std::vector<uint8_t> rows[2];
    for (int half = 0; half < 2; ++half) {
        rows[half].resize(static_cast<size_t>(width) * 3);
        for (int x = 0; x < width; ++x) {
            // Colours are ordered top left, top right, bottom left, bottom right. With an odd
            // width the middle column belongs to the right: width 5 puts columns 0 and 1 on the
            // left.
            uint32_t p = colours[half * 2 + (x < width / 2 ? 0 : 1)];
            rows[half][x * 3] = (p >> 16) & 0xFF;
            rows[half][x * 3 + 1] = (p >> 8) & 0xFF;
            rows[half][x * 3 + 2] = p & 0xFF;
        }
    }
    return EncodeJpeg(width, height, 75, false, [&](int y) { return rows[y < height / 2 ? 0 : 1].data(); });
}

// Gives a very small file for a large picture: a single zero bit per 8 by 8 block says that its
// brightness equals the previous block's, and no scan adds detail. Height and width go into 16-bit
// fields, so neither may exceed 65535.
std::string MakeFlatProgressiveJpeg(int width, int height)
{
    auto marker = [](std::string& out, uint8_t code, const std::string& body) {
        out += '\xFF';
        out += static_cast<char>(code);
        size_t length = body.size() + 2;
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(length & 0xFF);
        out += body;
    };
    std::string out("\xFF\xD8", 2);
    marker(out, 0xDB, std::string(1, '\0') + std::string(64, '\1')); // every quantiser 1
    std::string frame { 8, static_cast<char>(height >> 8), static_cast<char>(height & 0xFF), static_cast<char>(width >> 8),
        static_cast<char>(width & 0xFF), 1, 1, 0x11, 0 };
    marker(out, 0xC2, frame); // progressive, one component
    std::string table(1, '\0');
    table += '\1';
    table += std::string(15, '\0');
    table += '\0'; // one code, "0", for a DC difference of nothing
    marker(out, 0xC4, table);
    marker(out, 0xDA, std::string { 1, 1, 0, 0, 0, 0 }); // the DC scan, first pass
    // Blocks are rounded up at the edges, then packed eight to a byte. A picture of 20 by 10 has 3
    // * 2 = 6 blocks, which need one byte.
    const size_t blocks = static_cast<size_t>((width + 7) / 8) * static_cast<size_t>((height + 7) / 8);
    out += std::string((blocks + 7) / 8, '\0');
    out += std::string("\xFF\xD9", 2);
    return out;
}

namespace {

void PutBigEndian32(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Appends a PNG chunk: its length, type, data and check sum.
void AppendPngChunk(std::string& out, const char* type, std::string_view data)
{
    // The check sum covers the type and the data but not the length, so those two are joined
    // first.
    std::string chunk = type;
    chunk += data;
    PutBigEndian32(out, static_cast<uint32_t>(data.size()));
    out += chunk;
    PutBigEndian32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()))));
}

std::string PngSignatureAndHeader(uint32_t width, uint32_t height, bool interlaced)
{
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBigEndian32(header, width);
    PutBigEndian32(header, height);
    // 8 bits a channel, RGBA, deflate, adaptive filters.
    header += std::string("\x08\x06\x00\x00", 4);
    header.push_back(interlaced ? 1 : 0);
    AppendPngChunk(out, "IHDR", header);
    return out;
}

// Deflates everything given (raw, no zlib header) up to a flush of the given kind.
std::string DeflateSome(z_stream& stream, std::string_view bytes, int flush)
{
    std::string out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    char buffer[65536];
    // A full output buffer may mean that more is waiting, so deflate is called again until it
    // leaves room.
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        deflate(&stream, flush);
        out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
    return out;
}

}

// The header carries the given size, while the image data is one mebibyte of zeros whatever that
// size is.
std::string MakeHugePngHeader(uint32_t width, uint32_t height)
{
    std::string out = PngSignatureAndHeader(width, height, false);
    // An IDAT that inflates to many zero bytes: what a decompression bomb looks like.
    std::string zeros(1 << 20, '\0');
    uLongf packedSize = compressBound(static_cast<uLong>(zeros.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uLong>(zeros.size()));
    packed.resize(packedSize);
    AppendPngChunk(out, "IDAT", packed);
    AppendPngChunk(out, "IEND", {});
    return out;
}

// Puts the gradient's rows and then extraBytes zero bytes into one compressed stream, so inflating
// it can yield far more than the header's size calls for. The options can instead cut it short, by
// leaving out rows when not interlaced or by omitting the stream's end.
std::string MakeInflatingPng(int width, int height, uint64_t extraBytes, const InflatingPngOptions& options)
{
    // The filtered rows (filter "none"), pass by pass when interlaced.
    const std::vector<uint32_t> pixels = GradientPixels(width, height, false);
    std::string rows;
    auto appendRow = [&](int y, int firstColumn, int columnStep) {
        // An interlace pass with no column inside the picture contributes nothing, not even a
        // filter byte. At width 4 the second pass, which starts at column 4, is skipped this way.
        if (firstColumn >= width)
            return;
        rows.push_back('\0');
        for (int x = firstColumn; x < width; x += columnStep) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            rows += { static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p), static_cast<char>(p >> 24) };
        }
    };
    if (options.interlaced) {
        // Each pass gives its first column, column step, first row and row step.
        static constexpr int Passes[7][4] = { { 0, 8, 0, 8 }, { 4, 8, 0, 8 }, { 0, 4, 4, 8 }, { 2, 4, 0, 4 }, { 0, 2, 2, 4 }, { 1, 2, 0, 2 }, { 0, 1, 1, 2 } };
        for (const auto& pass : Passes)
            for (int y = pass[2]; y < height; y += pass[3])
                appendRow(y, pass[0], pass[1]);
    } else {
        for (int y = 0; y < height - options.rowsLeftOut; ++y)
            appendRow(y, 0, 1);
    }

    z_stream deflater {};
    // Negative window bits select raw deflate, so the two zlib header bytes are added by hand
    // below and the check sum at the end.
    deflateInit2(&deflater, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string stream = "\x78\xDA";
    // Each full flush leaves the next piece independent of what came before, so
    // one deflated mebibyte of zeros can be repeated as often as asked.
    stream += DeflateSome(deflater, rows, Z_FULL_FLUSH);
    uLong adler = adler32(1, reinterpret_cast<const Bytef*>(rows.data()), static_cast<uInt>(rows.size()));
    const std::string zeros(size_t { 1 } << 20, '\0');
    const std::string packedZeros = DeflateSome(deflater, zeros, Z_FULL_FLUSH);
    const uLong zerosAdler = adler32(1, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
    for (uint64_t i = 0; i < extraBytes / zeros.size(); ++i) {
        stream += packedZeros;
        // The sum of joined data follows from both sums and the second length, so the repeated
        // zeros need not be read again.
        adler = adler32_combine(adler, zerosAdler, static_cast<z_off_t>(zeros.size()));
    }
    const std::string_view rest(zeros.data(), extraBytes % zeros.size());
    if (!rest.empty()) {
        stream += DeflateSome(deflater, rest, Z_FULL_FLUSH);
        adler = adler32_combine(adler, adler32(1, reinterpret_cast<const Bytef*>(rest.data()), static_cast<uInt>(rest.size())), static_cast<z_off_t>(rest.size()));
    }
    // Without this step the stream has neither a final block nor a check sum, so a decoder finds
    // it unfinished.
    if (options.streamEnds) {
        stream += DeflateSome(deflater, {}, Z_FINISH);
        PutBigEndian32(stream, static_cast<uint32_t>(adler));
    }
    deflateEnd(&deflater);

    std::string out = PngSignatureAndHeader(static_cast<uint32_t>(width), static_cast<uint32_t>(height), options.interlaced);
    constexpr size_t ChunkBytes = size_t { 1 } << 20;
    for (size_t at = 0; at < stream.size(); at += ChunkBytes)
        AppendPngChunk(out, "IDAT", std::string_view(stream).substr(at, ChunkBytes));
    AppendPngChunk(out, "IEND", {});
    return out;
}

// Compares the four bytes separately, alpha included, so a difference in one channel cannot carry
// into another. A difference equal to the tolerance still passes: 100 and 103 are near at
// tolerance 3.
bool PixelNear(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = (a >> shift) & 0xFF;
        int cb = (b >> shift) & 0xFF;
        if (std::abs(ca - cb) > tolerance)
            return false;
    }
    return true;
}

}
