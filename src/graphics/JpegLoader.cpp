#include "graphics/Image.h"

#include "core/TextRoutines.h"
#include "graphics/MyImageSink.h"
#include "platform/files/FileSystem.h"
#include "platform/imaging/Imaging.h"
#include "platform/imaging/JpegErrorTrap.h"
#include "platform/imaging/JpegSettings.h"

#include <csetjmp>
#include <optional>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace nimbrel {

namespace {

// libjpeg's state for one load, with an error manager that returns control to
// the loader: a damaged file fails the load and never ends the process.
// Everything lives here, made before the jump point, so a jump skips no destructor.
struct JpegFileLoad {
    jpeg_decompress_struct cinfo {};
    JpegErrorTrap trap;
    std::FILE* file { nullptr };
    bool created { false };
    std::vector<uint8_t> scanline;
    std::vector<uint32_t> argb;
    std::optional<MyImageSink> sink;

    ~JpegFileLoad()
    {
        sink.reset();
        if (created)
            jpeg_destroy_decompress(&cinfo);
        if (file)
            std::fclose(file);
    }
};

inline Pixel565 RgbTo565(const uint8_t* rgb)
{
    return static_cast<Pixel565>((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3);
}

bool DecodeInto(JpegFileLoad& load, Image& image)
{
    jpeg_decompress_struct& cinfo = load.cinfo;
    load.trap.Attach(cinfo);
    if (setjmp(load.trap.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    load.created = true;
    LimitJpegMemory(cinfo);
    jpeg_stdio_src(&cinfo, load.file);
    jpeg_read_header(&cinfo, TRUE);
    // Only rows pass through memory: a photo of any allowed size decodes, scaled down to the picture caps.
    if (!IsSourceSizeAllowed(cinfo.image_width, cinfo.image_height))
        return false;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.do_block_smoothing = FALSE;
    cinfo.out_color_space = JCS_RGB;
    image.SetPictureSize(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
    // The bitmap, possibly at half size; without one the load fails.
    if (!image.Render())
        return false;
    Surface& surface = image.GetSurface();
    // libjpeg itself reduces toward the bitmap's size; the sink does the rest.
    ChooseJpegScale(cinfo, surface.Width(), surface.Height());
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    if (cinfo.output_components != 3 || width <= 0 || height <= 0 || cinfo.output_width > cinfo.image_width
        || cinfo.output_height > cinfo.image_height)
        return false;
    load.scanline.resize(static_cast<size_t>(width) * 3);
    if (surface.Width() == width && surface.Height() == height) {
        while (cinfo.output_scanline < cinfo.output_height) {
            const int y = static_cast<int>(cinfo.output_scanline);
            JSAMPROW line = load.scanline.data();
            if (jpeg_read_scanlines(&cinfo, &line, 1) != 1)
                return false;
            Pixel565* out = surface.Row(y);
            const uint8_t* rgb = load.scanline.data();
            for (int x = 0; x < width; ++x, rgb += 3)
                out[x] = RgbTo565(rgb);
        }
    } else {
        // The bitmap is smaller than the rows (a picture beyond the caps, or halved): the
        // sink scales the rows while they arrive.
        MyImageSink& sink = load.sink.emplace(image);
        if (!sink.BeginSink({ width, height, false }))
            return false;
        load.argb.resize(static_cast<size_t>(width));
        while (cinfo.output_scanline < cinfo.output_height) {
            const int y = static_cast<int>(cinfo.output_scanline);
            JSAMPROW line = load.scanline.data();
            if (jpeg_read_scanlines(&cinfo, &line, 1) != 1) {
                sink.EndSink(false);
                return false;
            }
            const uint8_t* rgb = load.scanline.data();
            for (int x = 0; x < width; ++x, rgb += 3)
                load.argb[x] = uint32_t { rgb[0] } << 16 | uint32_t { rgb[1] } << 8 | rgb[2];
            sink.PushRows({ 0, y, width, y + 1 }, load.argb.data(), width);
        }
        sink.EndSink(true);
        if (!sink.Succeeded())
            return false;
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}

bool Image::LoadJpeg(std::u16string_view path)
{
    JpegFileLoad load;
    // Relative names start from the program folder, as for every other picture.
    load.file = OpenFile(MakeAbsolutePath(path), "rb");
    if (!load.file)
        return false;
    if (DecodeInto(load, *this))
        return true;
    // Nothing half-decoded stays behind.
    AdoptSurface(Surface());
    SetSize(0, 0);
    return false;
}

}
