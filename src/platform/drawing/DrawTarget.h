#pragma once

#include "platform/drawing/Surface.h"

#include <cstdint>

namespace nimbrel {

// A 0x00BBGGRR colour, as themes and the phone's drawing calls give colours.
using ColorRef = uint32_t;

enum class GradientDirection {
    Horizontal, // the first colour at the left edge, the second at the right
    Vertical,   // the first colour at the top edge, the second at the bottom
};

// Where drawing goes: a surface, a clip rectangle and an origin. It takes the place
// of a device context for everything above the platform layer.
//
// Every rectangle and point handed to an operation is relative to the origin (the
// surface position of the target's point 0,0). The clip is always inside the surface,
// so no operation writes outside it whatever it is given; empty or inverted
// rectangles draw nothing. A DrawTarget is a small value: copy it to narrow the clip
// or move the origin for a part of the drawing without touching the caller's.
//
// Blends use the channel rule of the whole system: for a weight w (0..255) each
// RGB565 channel becomes d + ((s - d) * w >> 8), so w = 255 stops 1/256 short of s.
class DrawTarget {
public:
    // A target that draws nothing.
    DrawTarget() = default;
    // The whole surface, origin at its top-left corner. The surface must outlive the target.
    explicit DrawTarget(Surface& surface);

    bool IsValid() const { return m_surface && m_surface->IsValid(); }
    Surface* GetSurface() const { return m_surface; }
    int Width() const { return m_surface ? m_surface->Width() : 0; }
    int Height() const { return m_surface ? m_surface->Height() : 0; }

    // Origin: the surface position of the target's point (0, 0).
    Point Origin() const { return m_origin; }
    // Origins are kept within +-2^29, far beyond any surface, so no coordinate arithmetic overflows.
    void SetOrigin(Point origin);
    void OffsetOrigin(int dx, int dy);

    // The clip, relative to the origin. Setting it limits it to the surface.
    Rect ClipRect() const { return m_clip.Offset(-m_origin.x, -m_origin.y); }
    void SetClip(const Rect& clip);
    void IntersectClip(const Rect& clip);
    void ResetClip();
    bool IsClipEmpty() const { return m_clip.IsEmpty(); }
    // The clip in surface coordinates (for routines that walk the pixels themselves).
    Rect SurfaceClip() const { return m_clip; }
    // A rectangle of the target in surface coordinates, cut to the clip (empty when nothing is visible).
    Rect ToSurface(const Rect& rect) const;

    // Opaque fill.
    void FillRect(const Rect& rect, Pixel565 color);
    // Translucent fill: channel blend of the colour over the pixels with w = alpha (limited to 0..255).
    void FillRectAlpha(const Rect& rect, Pixel565 color, int alpha);
    // Two-colour gradient across the rectangle, interpolated per 8-bit channel; alpha below 255
    // blends it over the pixels.
    void FillGradient(const Rect& rect, ColorRef first, ColorRef second, GradientDirection direction, int alpha = 255);
    // Tiles the pattern over the rectangle; the pattern's pixel (0, 0) lies on the target's origin
    // and repeats from there, as a brush does. Only the pattern's colours are used.
    void FillPattern(const Rect& rect, const Surface& pattern);

    // Copies the source rectangle (cut to the source) with its top-left corner at dest; alpha below
    // 255 blends it over the pixels with that constant weight, 0 draws nothing.
    void Blit(Point dest, const Surface& source, const Rect& sourceRect, int alpha = 255);
    // Blends with the source's alpha layer: t = alpha byte * globalAlpha / 255; t = 0 keeps the pixel,
    // t = 255 copies, otherwise the channel blend with w = t. A source without alpha layer is blitted.
    void BlendAlpha(Point dest, const Surface& source, const Rect& sourceRect, int globalAlpha = 255);
    // Nearest-neighbour stretch of the source rectangle onto dest (14.18 fixed-point steps, 64-bit),
    // with a constant alpha as for Blit.
    void StretchBlit(const Rect& dest, const Surface& source, const Rect& sourceRect, int alpha = 255);

    // A solid pen line from one point up to, not including, the other; a pen wider than 1 is a
    // square centred on the path (from -width/2 to width - 1 - width/2 across it).
    void DrawLine(Point from, Point to, Pixel565 color, int width = 1);
    // The outline of a rectangle with a solid pen, as a hollow rectangle is drawn: the pen runs
    // along left, top, right - 1 and bottom - 1.
    void FrameRect(const Rect& rect, Pixel565 color, int width = 1);

private:
    Surface* m_surface { nullptr };
    Rect m_clip {};   // surface coordinates, always inside the surface
    Point m_origin {};
};

// The RGB565 value of a 0x00BBGGRR colour (red bits 7..3, green 7..2, blue 7..3).
constexpr Pixel565 ToPixel565(ColorRef color) { return ColorRefTo565(color); }

// One channel blend of an RGB565 source over an RGB565 destination with w = 0..255.
inline Pixel565 BlendPixel565(Pixel565 d, Pixel565 s, int w)
{
    int dr = d >> 11, dg = (d >> 5) & 0x3F, db = d & 0x1F;
    int sr = s >> 11, sg = (s >> 5) & 0x3F, sb = s & 0x1F;
    dr += ((sr - dr) * w) >> 8;
    dg += ((sg - dg) * w) >> 8;
    db += ((sb - db) * w) >> 8;
    return static_cast<Pixel565>((dr << 11) | (dg << 5) | db);
}

}
