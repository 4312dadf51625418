/*
 * Holds the pixels of one picture and puts them on screen. A size, and optionally a decoded
 * picture, is set first. Render then allocates the surface and has the picture pushed through a
 * sink into it, after which the width and height describe that surface. The plain drawing methods
 * only work out a rectangle and pass it to Draw, which picks the raster routine by whether there
 * is an alpha layer; DrawPerspective calls its own routine. Without a valid surface none of them
 * draws.
 */
#include "graphics/Image.h"

#include "core/DiagnosticLog.h"
#include "graphics/MyImageSink.h"
#include "graphics/Raster.h"
#include "platform/imaging/Imaging.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace nimbrel {

namespace {

// Shared by all images and atomic, so one thread may replace the handler while another reads it.
std::atomic<Image::ProgressHandler> g_progressHandler { nullptr };

}

Surface CreateDib16(int width, int height)
{
    return Surface(width, height);
}

Image::Image(int width, int height)
{
    SetSize(width, height);
    SetSourceSize(width, height);
    Render();
}

Image::Image(std::unique_ptr<DecodedPicture> picture)
{
    // A null picture leaves the image in its default state, with zero sizes and no pixels.
    if (!picture)
        return;
    ImageInfo info = picture->Info();
    SetPictureSize(info.width, info.height);
    m_decoded = std::move(picture);
    Render();
}

Image::~Image() = default;

std::unique_ptr<Image> Image::FromSurface(Surface& surface)
{
    auto image = std::make_unique<Image>();
    // The surface is valid from here on, so a later Render returns true at once and allocates
    // nothing.
    image->m_surface = Surface::Borrow(surface.Pixels(), surface.Alpha(), surface.Width(), surface.Height());
    image->m_width = image->m_sourceWidth = image->m_surface.Width();
    image->m_height = image->m_sourceHeight = image->m_surface.Height();
    return image;
}

void Image::SetSize(int width, int height)
{
    // Negative sizes become 0, which Render refuses.
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
}

void Image::SetSourceSize(int width, int height)
{
    m_sourceWidth = std::max(width, 0);
    m_sourceHeight = std::max(height, 0);
}

void Image::SetPictureSize(int width, int height)
{
    SetSourceSize(width, height);
    Size fitted = FitPictureSize(width, height);
    SetSize(fitted.width, fitted.height);
}

void Image::AdoptSurface(Surface&& surface)
{
    m_surface = std::move(surface);
    m_width = m_surface.Width();
    m_height = m_surface.Height();
}

void Image::SetDecodedPicture(std::unique_ptr<DecodedPicture> picture)
{
    m_decoded = std::move(picture);
}

bool Image::Render()
{
    // Existing pixels are kept; a picture held at this moment stays held and is not decoded.
    if (m_surface.IsValid())
        return true;
    // Taken out of the member first, so every return below frees it. A failed Render cannot be
    // repeated with the same picture.
    std::unique_ptr<DecodedPicture> picture = std::move(m_decoded);
    if (m_width <= 0 || m_height <= 0)
        return false;
    Surface pixels = CreateDib16(m_width, m_height);
    // Halves round down: 801 by 601 becomes 400 by 300. A side of 1 has no half, so such a picture
    // gets no second try.
    if (!pixels.IsValid() && m_width / 2 > 0 && m_height / 2 > 0)
        pixels = CreateDib16(m_width / 2, m_height / 2);
    if (!pixels.IsValid())
        return false;
    // Size and surface must be in place before the sink is built on this image, and the decoder is
    // told the size actually allocated, perhaps the halved one.
    m_width = pixels.Width();
    m_height = pixels.Height();
    m_surface = std::move(pixels);
    if (picture) {
        // A decode that fails leaves no image: a blank picture must never pass for the real one.
        MyImageSink sink(*this);
        bool decoded = picture->PushIntoSink(sink, { m_width, m_height }) && sink.Succeeded();
        if (!decoded) {
            // Width and height keep their values here, so HasPixels tells of the failure and Width
            // does not.
            m_surface = Surface();
            return false;
        }
    }
    return true;
}

void Image::Draw(DrawTarget& target, const Rect& dest, const Rect& clip, bool stretch, bool keepAspect, int alpha) const
{
    if (alpha <= 0 || !m_surface.IsValid() || !target.IsValid())
        return;
    alpha = std::min(alpha, 255);
    const Rect natural = Rect::FromCorner(dest.left, dest.top, m_width, m_height);
    if (!m_surface.HasAlpha()) {
        RasterBlitScaled(target, m_surface, stretch ? dest : natural, m_surface.Bounds(), clip, keepAspect, alpha);
        return;
    }
    // Pictures with transparency are drawn at their natural size, cut to dest.
    DrawTarget clipped = target;
    // Narrowing the copy leaves the caller's own clip as it was.
    clipped.IntersectClip(clip);
    clipped.IntersectClip(dest);
    RasterBlendMask(clipped, m_surface, { dest.left, dest.top }, m_surface.Bounds(), alpha);
}

void Image::DrawAt(DrawTarget& target, int x, int y, const Rect& clip) const
{
    Draw(target, Rect::FromCorner(x, y, m_width, m_height), clip, false, false, 255);
}

void Image::DrawAtAlpha(DrawTarget& target, int x, int y, const Rect& clip, int alpha) const
{
    Draw(target, Rect::FromCorner(x, y, m_width, m_height), clip, false, false, alpha);
}

// A rectangle from 100 to 300 and a width of 50 give x = 100 + (200 - 50) / 2 = 175. A picture
// wider than the rectangle sticks out on both sides.
void Image::DrawCentered(DrawTarget& target, const Rect& rect, const Rect& clip) const
{
    // In 64 bits: a rectangle far from the surface must not wrap round onto it.
    int x = SaturateToInt(rect.left + (int64_t(rect.right) - rect.left - m_width) / 2);
    int y = SaturateToInt(rect.top + (int64_t(rect.bottom) - rect.top - m_height) / 2);
    Draw(target, Rect::FromCorner(x, y, m_width, m_height), clip, false, false, 255);
}

void Image::DrawFitted(DrawTarget& target, const Rect& rect, const Rect& clip) const
{
    // Nothing fits into an empty or inverted rectangle.
    if (rect.IsEmpty())
        return;
    int width = m_width, height = m_height;
    // FitSize would also enlarge, so it is called only when a side is too long. A 200 by 100
    // picture in 100 by 80 becomes 100 by 50, placed 15 rows down.
    if (rect.Width() < m_width || rect.Height() < m_height)
        FitSize(rect.Width(), rect.Height(), width, height);
    // The fitted size lies within rect, so the centred corner does too; the half is taken in
    // 64 bits so that a rectangle wider than an int counts still centres on its middle.
    int x = SaturateToInt(rect.left + (int64_t(rect.right) - rect.left - width) / 2);
    int y = SaturateToInt(rect.top + (int64_t(rect.bottom) - rect.top - height) / 2);
    // Stretching is on because the size may be reduced; the aspect is already settled, so it need
    // not be kept again.
    Draw(target, { x, y, x + width, y + height }, clip, true, false, 255);
}

void Image::DrawPerspective(DrawTarget& target, const Rect& dest, const Rect& clip, int depth, int anchor) const
{
    if (!m_surface.IsValid() || dest.IsEmpty())
        return;
    Rect visible = clip.Intersect(dest);
    if (visible.IsEmpty() || visible.Width() < 5)
        return;
    PerspectiveBlit blit;
    // Columns the clip hides on the left are skipped in the source too: clip.left 30 and dest.left
    // 10 start at column 20.
    blit.sourceX = SaturateToInt(std::max<int64_t>(0, int64_t(clip.left) - dest.left));
    // A picture taller than dest loses its bottom part.
    blit.sourceBottom = std::max(0, m_height - dest.Height());
    blit.visibleWidth = std::min(dest.Width(), m_width - blit.sourceX);
    // With 100 rows in dest, a picture of 120 rows gives sourceBottom 20 and 100 rows; one of 60
    // gives 0 and 60.
    blit.visibleRows = std::min(dest.Height(), m_height - blit.sourceBottom);
    blit.destinationX = visible.left;
    blit.destinationBottom = visible.bottom;
    blit.depth = depth;
    blit.anchor = anchor;
    DrawTarget clipped = target;
    clipped.IntersectClip(clip);
    RasterBlitPerspective(clipped, m_surface, blit);
}

int Image::LogSize() const
{
    int size = m_width * m_height * (m_surface.HasAlpha() ? 3 : 2);
    LogMessage(u"%s - w: %i h: %i - size: %io bytes\n", m_cacheKey, m_width, m_height, size);
    return size;
}

void Image::SetDecodeProgressHandler(ProgressHandler handler)
{
    g_progressHandler.store(handler);
}

Image::ProgressHandler Image::DecodeProgressHandler()
{
    return g_progressHandler.load();
}

void FitSize(int maximumWidth, int maximumHeight, int& width, int& height)
{
    if (width <= 0 || height <= 0)
        return;
    // The full height is tried first, multiplied in 64 bits to avoid overflow. For 400 by 300 into
    // 200 by 200 the width would be 266, too wide, so the other branch gives 200 by 150.
    int64_t fittedWidth = int64_t(maximumHeight) * width / height;
    if (fittedWidth >= 0 && fittedWidth <= maximumWidth) {
        width = static_cast<int>(fittedWidth);
        height = maximumHeight;
    } else {
        // Height is computed before width is overwritten, as it needs the old width. Division
        // rounds down, so a very flat picture can reach height 0.
        height = static_cast<int>(int64_t(maximumWidth) * height / width);
        width = maximumWidth;
    }
}

}
