/*
 * Decodes a JPEG held in memory through libjpeg, turning each scanline into opaque ARGB. Start
 * checks the header and, for a decode, picks colour space and scale and sizes the buffers;
 * ReadRows then delivers the rows. Both work on one JpegReader owned by the calling function,
 * whose destructor frees libjpeg's state however they end.
 */
#include "platform/imaging/PictureDecoders.h"

#include "platform/imaging/JpegErrorTrap.h"
#include "platform/imaging/JpegSettings.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace nimbrel::decoders {

namespace {

// libjpeg's state with an error trap that jumps back to the decoder
// instead of ending the process. Made before the jump point, so nothing with a
// destructor is skipped when libjpeg gives up.
struct JpegReader {
    jpeg_decompress_struct cinfo {};
    JpegErrorTrap trap;
    bool created { false };
    std::vector<uint8_t> scanline;
    std::vector<uint32_t> row;

    ~JpegReader()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

bool Start(JpegReader& reader, const uint8_t* data, size_t size, PictureInfo& info, bool decode, Size wanted)
{
    // The upper bound keeps the cast to unsigned long exact where that type has 32 bits.
    if (size == 0 || size > 0xFFFFFFFFu)
        return false;
    jpeg_decompress_struct& cinfo = reader.cinfo;
    reader.trap.Attach(cinfo);
    // libjpeg errors from here on come back as a nonzero setjmp. It must follow Attach and precede
    // the first call that can fail.
    if (setjmp(reader.trap.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    reader.created = true;
    LimitJpegMemory(cinfo);
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    if (!IsSourceSizeAllowed(cinfo.image_width, cinfo.image_height))
        return false;
    info.width = static_cast<int>(cinfo.image_width);
    info.height = static_cast<int>(cinfo.image_height);
    info.hasAlpha = false;
    info.format = PictureFormat::Jpeg;
    if (!decode)
        return true;
    // libjpeg turns YCCK into CMYK but not CMYK into RGB, so both are taken as CMYK and converted
    // in ReadRows.
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    ChooseJpegScale(cinfo, wanted.width, wanted.height);
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width == 0 || cinfo.output_height == 0 || cinfo.output_width > cinfo.image_width
        || cinfo.output_height > cinfo.image_height || cinfo.output_components != (cmyk ? 4 : 3))
        return false;
    reader.scanline.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
    reader.row.resize(cinfo.output_width);
    return true;
}

bool ReadRows(JpegReader& reader, const RowReceiver& receive)
{
    // Start's jump point died when Start returned, so this frame needs its own before it calls
    // libjpeg again.
    if (setjmp(reader.trap.jump))
        return false;
    jpeg_decompress_struct& cinfo = reader.cinfo;
    if (!receive.begin(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height)))
        return false;
    bool cmyk = cinfo.out_color_space == JCS_CMYK;
    // Adobe's writers store CMYK inverted.
    bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        // Read before jpeg_read_scanlines, which advances output_scanline.
        int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW line = reader.scanline.data();
        if (jpeg_read_scanlines(&cinfo, &line, 1) != 1)
            return false;
        const uint8_t* s = reader.scanline.data();
        uint32_t* out = reader.row.data();
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
            if (cmyk) {
                uint32_t c = s[0], m = s[1], ye = s[2], k = s[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    ye = 255 - ye;
                    k = 255 - k;
                }
                // By now 255 means no ink, so colour and black multiply as light. Pure cyan ink,
                // stored uninverted as 255, 0, 0, 0, becomes 0, 255, 255, 255 and gives
                // 0xFF00FFFF.
                out[x] = 0xFF000000u | (c * k / 255) << 16 | (m * k / 255) << 8 | (ye * k / 255);
                s += 4;
            } else {
                out[x] = 0xFF000000u | uint32_t { s[0] } << 16 | uint32_t { s[1] } << 8 | s[2];
                s += 3;
            }
        }
        if (!receive.row(y, reader.row.data()))
            return false;
    }
    // This reads on to the end marker and may still jump, so the result can be false after the
    // last row was delivered.
    jpeg_finish_decompress(&cinfo);
    return true;
}

}

bool ReadJpegInfo(const uint8_t* data, size_t size, PictureInfo& info)
{
    JpegReader reader;
    return Start(reader, data, size, info, false, {});
}

bool DecodeJpeg(const uint8_t* data, size_t size, Size wanted, const RowReceiver& receive)
{
    JpegReader reader;
    PictureInfo info;
    return Start(reader, data, size, info, true, wanted) && ReadRows(reader, receive);
}

}
