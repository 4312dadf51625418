// Drawing operations with arbitrary rectangles, origins, clips, sizes and weights on small
// odd-width surfaces: nothing may write outside a surface (the sanitizer watches the memory).
#include "graphics/Image.h"
#include "graphics/MaskRegion.h"
#include "graphics/Raster.h"
#include "platform/drawing/DrawTarget.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Turns the fuzz bytes into drawing arguments, taken front to back through one shared offset. Past
// the end a byte reads as 0, so an operation the input breaks off in still gets all its arguments.
class Input {
public:
    Input(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool Empty() const { return m_offset >= m_size; }
    int Byte() { return m_offset < m_size ? m_data[m_offset++] : 0; }
    // Mostly small values around the surface, sometimes extreme ones.
    int Coordinate()
    {
        int kind = Byte();
        // Kinds below 200 give -12 to 27: 0 gives -12, 12 gives 0 and 199 gives 27. Kinds from 200
        // up take four more bytes, high byte first, so any 32-bit value can come out.
        if (kind < 200)
            return kind % 40 - 12;
        int32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = static_cast<int32_t>((static_cast<uint32_t>(value) << 8) | static_cast<uint32_t>(Byte()));
        return value;
    }
    // The edges are drawn independently, so a rectangle can be empty or have its right edge left
    // of its left one.
    nimbrel::Rect Rect() { return { Coordinate(), Coordinate(), Coordinate(), Coordinate() }; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset { 0 };
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nimbrel;
    Input in(data, size);
    Surface surface(1 + in.Byte() % 17, 1 + in.Byte() % 13);
    Surface picture(1 + in.Byte() % 9, 1 + in.Byte() % 7, in.Byte() & 1);
    // A middle alpha, neither clear nor opaque, makes the blending paths mix both colours. The
    // fill spans the stride, not just the width.
    if (picture.HasAlpha())
        std::memset(picture.Alpha(), 0x80, static_cast<size_t>(picture.StridePixels()) * picture.Height());
    Image image(picture.Width(), picture.Height());
    if (in.Byte() & 1)
        image.GetSurface().AddAlpha();
    DrawTarget target(surface);
    // One target serves all steps, so an origin or clip set by one step still holds for the
    // drawing that follows. The cap of 32 bounds the work of a long input.
    for (int step = 0; step < 32 && !in.Empty(); ++step) {
        // Values 0 to 16 pick a numbered case and 17 falls to the default, so a byte of 35 builds
        // a region.
        int op = in.Byte() % 18;
        switch (op) {
        case 0: target.SetOrigin({ in.Coordinate(), in.Coordinate() }); break;
        case 1: target.IntersectClip(in.Rect()); break;
        case 2: target.SetClip(in.Rect()); break;
        case 3: target.FillRect(in.Rect(), 0xF800); break;
        case 4: target.FillRectAlpha(in.Rect(), 0x07E0, in.Coordinate()); break;
        case 5: target.FillGradient(in.Rect(), 0x123456, 0xABCDEF, (in.Byte() & 1) ? GradientDirection::Vertical : GradientDirection::Horizontal, in.Coordinate()); break;
        case 6: target.FillPattern(in.Rect(), picture); break;
        case 7: target.Blit({ in.Coordinate(), in.Coordinate() }, picture, in.Rect(), in.Coordinate()); break;
        case 8: target.BlendAlpha({ in.Coordinate(), in.Coordinate() }, picture, in.Rect(), in.Coordinate()); break;
        case 9: target.StretchBlit(in.Rect(), picture, in.Rect(), in.Coordinate()); break;
        case 10: target.DrawLine({ in.Coordinate(), in.Coordinate() }, { in.Coordinate(), in.Coordinate() }, 0x001F, in.Byte() % 6); break;
        case 11: target.FrameRect(in.Rect(), 0x001F, in.Byte() % 6); break;
        case 12: RasterBlitScaled(target, picture, in.Rect(), in.Rect(), in.Rect(), in.Byte() & 1, in.Coordinate()); break;
        case 13: DimSurfaceRect(target, in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate(), 0); break;
        case 14: image.Draw(target, in.Rect(), in.Rect(), in.Byte() & 1, in.Byte() & 2, in.Coordinate()); break;
        // The remainder keeps its sign, so this argument runs from -2999 to 2999.
        case 15: image.DrawPerspective(target, in.Rect(), in.Rect(), in.Coordinate() % 3000, in.Byte() % 4); break;
        case 16: image.DrawFitted(target, in.Rect(), in.Rect()); break;
        default: {
            Region region;
            // The mask is the surface as the earlier steps left it, so the region's shape depends
            // on what they drew.
            CreateRegionFromMask(surface, region, in.Coordinate(), in.Coordinate());
            break;
        }
        }
    }
    return 0;
}
