/*
 * Turns drawing calls in target coordinates into row operations on a surface. Most operations pass
 * their rectangle through ToSurface, which adds m_origin and cuts to m_clip. The result is either
 * empty, which ends the call, or lies inside the surface, so row pointers can be used without
 * further tests. StretchBlit does these steps itself because it also needs the uncut rectangle,
 * and DrawLine tests single pixels against the clip. Operations that read a pattern, a source or a
 * gradient work out their starting offset from the uncut position, so clipping hides pixels but
 * does not shift the picture.
 */
#include "platform/drawing/DrawTarget.h"

#include "platform/drawing/PixelRows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace nimbrel {

namespace {

// Positive remainder, for pattern phases left of or above the origin.
int Modulo(int64_t value, int divisor)
{
    // The % operator keeps the sign of the dividend: -3 % 8 is -3, which becomes 5, the place in
    // the previous tile.
    int64_t m = value % divisor;
    return static_cast<int>(m < 0 ? m + divisor : m);
}

int ClampAlpha(int alpha)
{
    return std::clamp(alpha, 0, 255);
}

// A rectangle moved by the origin without overflowing: coordinates far outside any surface
// are pinned, which keeps them outside after the move.
Rect Shift(const Rect& rect, Point origin)
{
    auto move = [](int64_t v, int d) {
        return static_cast<int>(std::clamp<int64_t>(v + d, -(int64_t(1) << 30), int64_t(1) << 30));
    };
    return { move(rect.left, origin.x), move(rect.top, origin.y), move(rect.right, origin.x), move(rect.bottom, origin.y) };
}

}

DrawTarget::DrawTarget(Surface& surface)
    : m_surface(&surface)
    , m_clip(surface.Bounds())
{
}

void DrawTarget::SetOrigin(Point origin)
{
    constexpr int Limit = 1 << 29;
    m_origin = { std::clamp(origin.x, -Limit, Limit), std::clamp(origin.y, -Limit, Limit) };
}

void DrawTarget::OffsetOrigin(int dx, int dy)
{
    // The sum is made in 64 bits and pinned to int before narrowing; SetOrigin then applies its
    // own tighter limit.
    SetOrigin({ static_cast<int>(std::clamp<int64_t>(int64_t(m_origin.x) + dx, INT32_MIN, INT32_MAX)),
                static_cast<int>(std::clamp<int64_t>(int64_t(m_origin.y) + dy, INT32_MIN, INT32_MAX)) });
}

void DrawTarget::SetClip(const Rect& clip)
{
    // The clip is stored in surface coordinates, so moving the origin later leaves it where it is
    // on the surface and only changes what ClipRect reports.
    m_clip = m_surface ? Shift(clip, m_origin).Intersect(m_surface->Bounds()) : Rect {};
}

void DrawTarget::IntersectClip(const Rect& clip)
{
    // No test against the surface is needed here: m_clip already lies inside it, and an
    // intersection can only shrink.
    m_clip = Shift(clip, m_origin).Intersect(m_clip);
}

void DrawTarget::ResetClip()
{
    m_clip = m_surface ? m_surface->Bounds() : Rect {};
}

Rect DrawTarget::ToSurface(const Rect& rect) const
{
    // Callers rely on this validity test. An empty result makes them return before they touch
    // m_surface, which may be null.
    if (!IsValid() || rect.IsEmpty())
        return {};
    return Shift(rect, m_origin).Intersect(m_clip);
}

void DrawTarget::FillRect(const Rect& rect, Pixel565 color)
{
    Rect r = ToSurface(rect);
    if (r.IsEmpty())
        return;
    int n = r.Width();
    // One row is filled, the others copied from it: the library copy moves memory faster
    // than any store loop of ours.
    const Pixel565* first = m_surface->Row(r.top) + r.left;
    FillRow(m_surface->Row(r.top) + r.left, color, n);
    // The times 2 is the size of a Pixel565 in bytes, since memcpy counts bytes and n counts
    // pixels.
    for (int y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(m_surface->Row(y) + r.left, first, static_cast<size_t>(n) * 2);
}

void DrawTarget::FillRectAlpha(const Rect& rect, Pixel565 color, int alpha)
{
    Rect r = ToSurface(rect);
    int w = ClampAlpha(alpha);
    if (r.IsEmpty() || w == 0)
        return;
    for (int y = r.top; y < r.bottom; ++y)
        BlendRowColor(m_surface->Row(y) + r.left, color, r.Width(), w);
}

void DrawTarget::FillGradient(const Rect& rect, ColorRef first, ColorRef second, GradientDirection direction, int alpha)
{
    Rect r = ToSurface(rect);
    int w = ClampAlpha(alpha);
    if (r.IsEmpty() || w == 0)
        return;
    // Colours are measured along the whole rectangle, not the visible part r. A clipped redraw
    // therefore gives each pixel the same colour as a full one. The span cannot be zero, because r
    // would then have been empty.
    Rect full = Shift(rect, m_origin);
    bool vertical = direction == GradientDirection::Vertical;
    int64_t span = vertical ? int64_t(full.bottom) - full.top : int64_t(full.right) - full.left;
    int c1[3] = { int(first & 0xFF), int((first >> 8) & 0xFF), int((first >> 16) & 0xFF) };
    int c2[3] = { int(second & 0xFF), int((second >> 8) & 0xFF), int((second >> 16) & 0xFF) };
    // With a span of 100 and a channel going from 0 to 200, position 50 gives 100 and the last
    // position, 99, gives 198. The second colour itself belongs to the position just past the
    // edge.
    auto colorAt = [&](int64_t position) {
        int c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = static_cast<int>(c1[i] + (c2[i] - c1[i]) * position / span);
        return Rgb565(c[0], c[1], c[2]);
    };
    auto putRow = [&](Pixel565* row, const Pixel565* colors) {
        if (w == 255)
            std::memcpy(row, colors, static_cast<size_t>(r.Width()) * 2);
        else
            BlendRowConstant(row, colors, r.Width(), w);
    };
    // Down a vertical gradient each row has a single colour, so no colour array is needed.
    if (vertical) {
        for (int y = r.top; y < r.bottom; ++y) {
            Pixel565 color = colorAt(int64_t(y) - full.top);
            if (w == 255)
                FillRow(m_surface->Row(y) + r.left, color, r.Width());
            else
                BlendRowColor(m_surface->Row(y) + r.left, color, r.Width(), w);
        }
        return;
    }
    // Across a horizontal gradient the colour depends on x alone, so one row is computed and
    // reused for every y.
    std::vector<Pixel565> colors(static_cast<size_t>(r.Width()));
    for (int x = r.left; x < r.right; ++x)
        colors[x - r.left] = colorAt(int64_t(x) - full.left);
    for (int y = r.top; y < r.bottom; ++y)
        putRow(m_surface->Row(y) + r.left, colors.data());
}

void DrawTarget::FillPattern(const Rect& rect, const Surface& pattern)
{
    Rect r = ToSurface(rect);
    if (r.IsEmpty() || !pattern.IsValid())
        return;
    int pw = pattern.Width(), ph = pattern.Height();
    for (int y = r.top; y < r.bottom; ++y) {
        // The phase is counted from the origin, not from the rectangle, so neighbouring rectangles
        // filled separately join without a seam. With a pattern height of 8 and an origin at 10,
        // surface row 7 takes pattern row 5.
        const Pixel565* source = pattern.Row(Modulo(int64_t(y) - m_origin.y, ph));
        Pixel565* row = m_surface->Row(y);
        int x = r.left;
        int phase = Modulo(int64_t(x) - m_origin.x, pw);
        while (x < r.right) {
            // A run ends at the pattern's right edge or the rectangle's, whichever comes first.
            // Only the first may start inside the pattern: with pw 8, phase 5 and 14 pixels to
            // fill, the runs are 3, 8 and 3.
            int run = std::min(pw - phase, r.right - x);
            std::memcpy(row + x, source + phase, static_cast<size_t>(run) * 2);
            x += run;
            phase = 0;
        }
    }
}

void DrawTarget::Blit(Point dest, const Surface& source, const Rect& sourceRect, int alpha)
{
    int w = ClampAlpha(alpha);
    if (w == 0 || !IsValid() || !source.IsValid())
        return;
    Rect s = sourceRect.Intersect(source.Bounds());
    if (s.IsEmpty())
        return;
    // Where the visible source lands, in target coordinates.
    int64_t dx = int64_t(dest.x) + (int64_t(s.left) - sourceRect.left);
    // Cutting the source moves its landing point by the same amount, so the remaining pixels stay
    // in place. A sourceRect.top of -4 with dest.y at 10 gives s.top 0 and dy 14.
    int64_t dy = int64_t(dest.y) + (int64_t(s.top) - sourceRect.top);
    auto pin = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30)); };
    Rect landing { pin(dx), pin(dy), pin(dx + s.Width()), pin(dy + s.Height()) };
    Rect r = ToSurface(landing);
    if (r.IsEmpty())
        return;
    // Surface position of the source's top-left visible pixel.
    int64_t originX = dx + m_origin.x, originY = dy + m_origin.y;
    // r.left - originX is the number of columns the clip removed on the left, and reading must
    // skip as many. If the source would land at surface column 15 and the clip starts at 20,
    // reading begins 5 pixels into s.
    int sx = s.left + static_cast<int>(r.left - originX);
    int sy = s.top + static_cast<int>(r.top - originY);
    int n = r.Width();
    for (int y = r.top; y < r.bottom; ++y) {
        const Pixel565* from = source.Row(sy + (y - r.top)) + sx;
        Pixel565* to = m_surface->Row(y) + r.left;
        if (w == 255)
            std::memmove(to, from, static_cast<size_t>(n) * 2);
        else
            BlendRowConstant(to, from, n, w);
    }
}

void DrawTarget::BlendAlpha(Point dest, const Surface& source, const Rect& sourceRect, int globalAlpha)
{
    if (!source.HasAlpha()) {
        Blit(dest, source, sourceRect, globalAlpha);
        return;
    }
    int global = ClampAlpha(globalAlpha);
    if (global == 0 || !IsValid() || !source.IsValid())
        return;
    Rect s = sourceRect.Intersect(source.Bounds());
    if (s.IsEmpty())
        return;
    auto pin = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30)); };
    int64_t dx = int64_t(dest.x) + (int64_t(s.left) - sourceRect.left);
    int64_t dy = int64_t(dest.y) + (int64_t(s.top) - sourceRect.top);
    // Landing and clipping follow the same steps as in Blit. ToSurface adds the origin, so dx and
    // dy are passed without it and it is added by hand when sx and sy are derived.
    Rect r = ToSurface({ pin(dx), pin(dy), pin(dx + s.Width()), pin(dy + s.Height()) });
    if (r.IsEmpty())
        return;
    int sx = s.left + static_cast<int>(r.left - (dx + m_origin.x));
    int sy = s.top + static_cast<int>(r.top - (dy + m_origin.y));
    for (int y = r.top; y < r.bottom; ++y) {
        // The colour and alpha layers are read at the same row and the same sx, which keeps each
        // colour with its own alpha byte.
        int row = sy + (y - r.top);
        BlendRowMask(m_surface->Row(y) + r.left, source.Row(row) + sx, source.AlphaRow(row) + sx, r.Width(), global);
    }
}

void DrawTarget::StretchBlit(const Rect& dest, const Surface& source, const Rect& sourceRect, int alpha)
{
    int w = ClampAlpha(alpha);
    if (w == 0 || dest.IsEmpty() || !IsValid() || !source.IsValid())
        return;
    Rect s = sourceRect.Intersect(source.Bounds());
    if (s.IsEmpty())
        return;
    // With equal sizes there is nothing to scale, so Blit can move whole rows instead of picking
    // single pixels.
    if (s.Width() == dest.Width() && s.Height() == dest.Height()) {
        Blit({ dest.left, dest.top }, source, s, w);
        return;
    }
    // The uncut destination is kept beside r: steps and source positions are measured from full,
    // while only r is walked.
    Rect full = Shift(dest, m_origin);
    Rect r = full.Intersect(m_clip);
    if (r.IsEmpty())
        return;
    // 14.18 fixed-point steps in 64 bits: no overflow for any size a surface can have.
    int64_t stepX = (int64_t(s.Width()) << 18) / (int64_t(full.right) - full.left);
    // The division rounds down, which keeps the last position inside the source. For 10 source
    // rows on 25 target rows the step is 104857, and row 24 gives 24 * 104857 >> 18 = 9, the last
    // source row. Divisors are positive because r is not empty.
    int64_t stepY = (int64_t(s.Height()) << 18) / (int64_t(full.bottom) - full.top);
    std::vector<int> columns(static_cast<size_t>(r.Width()));
    // The column mapping is the same for every row, so it is worked out once.
    for (int x = r.left; x < r.right; ++x)
        columns[x - r.left] = s.left + static_cast<int>((stepX * (int64_t(x) - full.left)) >> 18);
    // Blending needs the stretched row before it meets the target, hence the scratch row. An
    // opaque stretch writes straight to the target and leaves it empty.
    std::vector<Pixel565> scratch(w == 255 ? 0 : static_cast<size_t>(r.Width()));
    const int n = r.Width();
    const int* column = columns.data();
    int previousRow = -1;
    Pixel565* previousOutput = nullptr;
    for (int y = r.top; y < r.bottom; ++y) {
        int sourceRow = s.top + static_cast<int>((stepY * (int64_t(y) - full.top)) >> 18);
        Pixel565* to = m_surface->Row(y) + r.left;
        // Only opaque rows may be repeated this way. A blended row also depends on the pixels that
        // lay under it, so copying it would carry one row's background to the next.
        if (w == 255 && sourceRow == previousRow) {
            // Enlarging repeats rows: copy the row already made.
            std::memcpy(to, previousOutput, static_cast<size_t>(n) * 2);
            continue;
        }
        const Pixel565* from = source.Row(sourceRow);
        Pixel565* out = w == 255 ? to : scratch.data();
        for (int i = 0; i < n; ++i)
            out[i] = from[column[i]];
        if (w != 255)
            BlendRowConstant(to, scratch.data(), n, w);
        previousRow = sourceRow;
        previousOutput = to;
    }
}

void DrawTarget::DrawLine(Point from, Point to, Pixel565 color, int width)
{
    // A line whose ends are equal draws nothing, because the end point is excluded.
    if (!IsValid() || m_clip.IsEmpty() || from == to)
        return;
    width = std::clamp(width, 1, 1 << 16);
    const int64_t before = width / 2;
    const int64_t x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
    auto pin = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30)); };
    // Takes columns a..b and rows c..d, both inclusive, and widens them by the pen. With width 3,
    // column 5 becomes left 4 and right 7, which is pixels 4, 5 and 6.
    auto stamp = [&](int64_t a, int64_t b, int64_t c, int64_t d) {
        FillRect({ pin(a - before), pin(c - before), pin(b - before + width), pin(d - before + width) }, color);
    };
    // Straight lines are one rectangle (pixels a..b inclusive along the line).
    if (y0 == y1) {
        // The start pixel is drawn and the end pixel is not, whichever way the line runs: from x
        // 10 to x 4 it covers 5..10.
        stamp(x1 > x0 ? x0 : x1 + 1, x1 > x0 ? x1 - 1 : x0, y0, y0);
        return;
    }
    if (x0 == x1) {
        stamp(x0, x0, y1 > y0 ? y0 : y1 + 1, y1 > y0 ? y1 - 1 : y0);
        return;
    }
    // Walk the major axis only across the clip (widened by the pen), so a line of any
    // length costs no more than the clip is long; the end point is excluded.
    Rect clip = ClipRect();
    // From here a is the coordinate on the longer axis and b the one on the shorter. Stepping
    // along the longer axis leaves no gaps; on a tie x is taken.
    bool xMajor = std::abs(x1 - x0) >= std::abs(y1 - y0);
    int64_t a0 = xMajor ? x0 : y0, a1 = xMajor ? x1 : y1;
    int64_t b0 = xMajor ? y0 : x0, b1 = xMajor ? y1 : x1;
    int64_t lo = (xMajor ? clip.left : clip.top) - int64_t(width);
    int64_t hi = (xMajor ? clip.right : clip.bottom) + int64_t(width);
    int64_t direction = a1 > a0 ? 1 : -1;
    int64_t length = (a1 - a0) * direction;
    // i counts steps from the start point, so the steps before the clip are skipped at once. For a
    // line from x 0 to 1000 with width 1 and a clip of 100..200, lo is 99 and hi is 201, and i
    // runs from 99 to 200. When the line lies wholly to one side on this axis, last is not above
    // first and the loop does not run.
    int64_t first = direction > 0 ? std::max<int64_t>(0, lo - a0) : std::max<int64_t>(0, a0 - hi);
    int64_t last = std::min<int64_t>(length, direction > 0 ? hi - a0 : a0 - lo); // exclusive
    int64_t delta = b1 - b0;
    for (int64_t i = first; i < last; ++i) {
        int64_t a = a0 + i * direction;
        // Nearest pixel on the minor axis: floor((2 * i * delta + length) / (2 * length)), in
        // 128 bits: between far points, step and slope each come near 2^33.
        const __int128 numerator = __int128(2) * i * delta + length;
        const __int128 denominator = __int128(2) * length;
        // Division truncates toward zero, so a negative remainder needs one step down to give the
        // floor. With delta -3, length 4 and i 1, the numerator is -2 and the denominator 8: q is
        // 0, then -1, the nearest pixel to -0.75.
        __int128 q = numerator / denominator;
        if (numerator % denominator < 0)
            --q;
        int64_t b = b0 + static_cast<int64_t>(q);
        int64_t x = xMajor ? a : b, y = xMajor ? b : a;
        if (width == 1) {
            // The walk is limited only on the longer axis, and to a slightly widened range, so
            // each pixel is tested on both axes before the direct write. The clip here is relative
            // to the origin, which is added back only for the surface access. Wider pens get their
            // clipping from FillRect.
            if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
                m_surface->Row(static_cast<int>(y + m_origin.y))[x + m_origin.x] = color;
        } else {
            stamp(x, x, y, y);
        }
    }
}

void DrawTarget::FrameRect(const Rect& rect, Pixel565 color, int width)
{
    if (rect.IsEmpty())
        return;
    width = std::clamp(width, 1, 1 << 16);
    int before = width / 2;
    // These are the outer edges of the pen. A rectangle from 0 to 10 with width 3 gives l = -1 and
    // r = 11, so the right bar covers 8..10, centred on 9, the last column inside.
    int64_t l = int64_t(rect.left) - before, t = int64_t(rect.top) - before;
    int64_t r = int64_t(rect.right) - 1 - before + width, b = int64_t(rect.bottom) - 1 - before + width;
    auto pin = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30)); };
    int L = pin(l), T = pin(t), R = pin(r), B = pin(b);
    // When opposite bars touch or overlap there is no hole left, and one fill does it. This also
    // keeps the side bars below from becoming inverted. A rectangle from 0 to 4 with width 3 spans
    // -1 to 5, and 6 <= 6 fills it.
    if (int64_t(R) - L <= 2 * width || int64_t(B) - T <= 2 * width) {
        FillRect({ L, T, R, B }, color);
        return;
    }
    // The top and bottom bars take the corners and the side bars fit between them, so no pixel is
    // filled twice.
    FillRect({ L, T, R, T + width }, color);
    FillRect({ L, B - width, R, B }, color);
    FillRect({ L, T + width, L + width, B - width }, color);
    FillRect({ R - width, T + width, R, B - width }, color);
}

}
