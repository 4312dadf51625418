/*
 * Turns the text of a background setting into colours, picture holders, margins and borders once,
 * in the constructor, and then paints from those parsed fields as often as needed. A paint works
 * in layers: the gradient or main picture, the borders, the edge and corner pictures, the over
 * picture, and the fill last. Margins and paddings give two separate rectangles cut from the same
 * control rectangle, and each layer uses one of them. Layout is computed from the whole rectangle
 * and the clip only limits what is drawn. The pattern brush reuses the same painting on a surface
 * of its own, which is cached between calls.
 */
#include "theme/Background.h"

#include "core/TextRoutines.h"
#include "graphics/Image.h"
#include "graphics/Raster.h"
#include "theme/ValueGrammar.h"

#include <algorithm>
#include <optional>
#include <string>

namespace nimbrel {

namespace {

// Coordinates, margins and widths are kept within this, so that every sum of a
// few of them stays inside 32 bits; it is far beyond any surface.
constexpr int32_t CoordinateLimit = 1 << 26;

constexpr ColorRef MissingPictureColor = 0x0000FF; // red

// Takes 64 bits so that callers can add or subtract first and clamp the exact result, instead of
// clamping a value that has already wrapped.
int32_t Bound(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, -CoordinateLimit, CoordinateLimit));
}

Rect Bound(const Rect& r)
{
    return { Bound(r.left), Bound(r.top), Bound(r.right), Bound(r.bottom) };
}

// Does not check the result: insets larger than the rectangle give an inverted one, and negative
// insets make it grow. Callers rely on later intersections and empty tests to stop drawing.
Rect Shrink(const Rect& r, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return { r.left + left, r.top + top, r.right - right, r.bottom - bottom };
}

// An absent number differs from a zero one, so each caller can pick its own default: 127 for a
// translucent fill, 1 for a border width.
struct ColorArgument {
    ColorRef color { NoColor };
    std::optional<int32_t> number;
};

// "colour[,number]": a "#" colour takes the first piece and the number the
// second; a decimal colour takes three pieces and the number the fourth.
ColorArgument ParseColorArgument(const std::u16string& argument)
{
    ColorArgument result;
    std::vector<std::u16string> pieces;
    SplitString(argument, u",", pieces);
    if (!pieces.empty() && !pieces[0].empty() && pieces[0][0] == u'#') {
        result.color = ParseColor(pieces[0]);
        if (pieces.size() > 1)
            result.number = ReadLeadingInteger(pieces[1]);
    } else {
        // The whole argument is parsed here, not the first piece, because a decimal colour is
        // itself spread over commas. For "255,0,0,2" the colour is read from the full text and
        // pieces[3] gives the number 2.
        result.color = ParseColor(argument);
        if (pieces.size() > 3)
            result.number = ReadLeadingInteger(pieces[3]);
    }
    return result;
}

// Returns a holder even for an empty argument. A non-null holder therefore means that the keyword
// was given, not that its picture can be loaded.
std::unique_ptr<ImageHolder> FirstPiecePicture(const std::u16string& argument)
{
    std::vector<std::u16string> pieces;
    SplitString(argument, u",", pieces);
    return std::make_unique<ImageHolder>(pieces.empty() ? std::u16string() : pieces[0]);
}

// Null covers both cases, a keyword that was not given and a picture that did not load, so the
// edge code needs only one test.
Image* PictureOf(const std::unique_ptr<ImageHolder>& holder)
{
    return holder ? holder->GetImage() : nullptr;
}

// A missing corner counts as zero pixels, which lets the edge beside it run to the end of the
// side.
int WidthOf(const Image* image) { return image ? image->Width() : 0; }
int HeightOf(const Image* image) { return image ? image->Height() : 0; }

// A pen wider than this covers the whole rectangle anyway.
int PenWidth(int32_t width, const Rect& rect)
{
    // The absolute values matter because large margins can invert the rectangle. For a 100 by 20
    // rectangle the cap is 2 * 100 + 2 = 202, so a width of 5000 becomes 202.
    int64_t largest = std::max<int64_t>(std::abs(int64_t(rect.Width())), std::abs(int64_t(rect.Height())));
    return static_cast<int>(std::min<int64_t>(width, 2 * largest + 2));
}

// A width of zero or less switches a border off, as does a missing colour.
bool Drawn(const Background::Border& border) { return border.width > 0 && border.color != NoColor; }

// Copies of a picture in a row or column from `start`, `step` apart, while the
// position is at most `last`; only the copies that touch the clip are drawn.
void DrawTiles(DrawTarget& target, const Image& image, bool horizontal, int start, int last, int fixed, const Rect& clip, int alpha)
{
    int step = horizontal ? image.Width() : image.Height();
    // A zero step would divide by zero below and never advance the loop.
    if (step <= 0 || clip.IsEmpty())
        return;
    int low = horizontal ? clip.left : clip.top;
    int high = horizontal ? clip.right : clip.bottom;
    // Skips straight to the last copy that starts at or before the clip. With start 10, step 16
    // and a clip from 50, first is 40 / 16 = 2, so drawing begins at 42 and that copy covers 42 to
    // 58.
    int64_t first = low > start ? (int64_t(low) - start) / step : 0;
    // The position is 64 bits wide so that the final step cannot overflow. Inside the loop it is
    // below high, which is an int, so the casts lose nothing.
    for (int64_t position = start + first * step; position <= last && position < high; position += step) {
        int x = horizontal ? static_cast<int>(position) : fixed;
        int y = horizontal ? fixed : static_cast<int>(position);
        image.Draw(target, { x, y, x + image.Width(), y + image.Height() }, clip, false, false, alpha);
    }
}

}

// Every keyword is looked up through one lambda that writes to one shared argument string. The
// argument must be used before the next lookup, and the order of the lookups here decides which of
// several competing keywords wins.
Background::Background(std::u16string_view text)
{
    // Only the exact text "none" counts. All other fields keep their defaults, and Paint returns
    // at once.
    if (text == u"none") {
        m_none = true;
        return;
    }
    std::u16string argument;
    auto has = [&](std::u16string_view keyword) { return ExtractKeywordArgument(text, keyword, argument); };

    bool hasFill = false;
    if (has(u"fill")) {
        m_fillColor = ParseColor(argument);
        hasFill = true;
    }
    // Consulted only without a plain fill, which keeps the default alpha of 255.
    if (!hasFill && has(u"fillalpha")) {
        ColorArgument fill = ParseColorArgument(argument);
        m_fillColor = fill.color;
        // Only the low eight bits are kept, so 300 becomes 44 and the alpha stays within 0 to 255.
        // Without a number the fill is about half transparent.
        m_fillAlpha = fill.number ? (*fill.number & 0xFF) : 127;
    }

    // Painting needs at least two colours and uses the first two. With fewer the main layer stays
    // empty, since the gradient keyword still rules out a main picture below.
    auto parseColors = [&](const std::u16string& list) {
        std::vector<std::u16string> pieces;
        SplitString(list, u",", pieces);
        m_gradientColors.clear();
        for (const auto& piece : pieces)
            m_gradientColors.push_back(ParseColor(piece));
    };
    if (has(u"vgradient")) {
        m_verticalGradient = true;
        parseColors(argument);
    } else if (has(u"hgradient")) {
        m_horizontalGradient = true;
        parseColors(argument);
    }

    // At most one main picture is kept: the first keyword found in this order. An alphaimage sets
    // no flag and so is painted just like a fillimage.
    if (!m_verticalGradient && !m_horizontalGradient) {
        if (has(u"fillimage")) {
            m_main = std::make_unique<ImageHolder>(argument);
        } else if (has(u"tileimage")) {
            m_main = std::make_unique<ImageHolder>(argument);
            m_tile = true;
        } else if (has(u"stretchimage")) {
            m_main = std::make_unique<ImageHolder>(argument);
            m_stretch = true;
        } else if (has(u"zoomimage")) {
            m_main = std::make_unique<ImageHolder>(argument);
            // Zoom needs the stretch flag as well, because PaintMainLayer tests for zoom only
            // inside its stretch branch.
            m_stretch = true;
            m_zoom = true;
        } else if (has(u"alphaimage")) {
            m_main = std::make_unique<ImageHolder>(argument);
        } else if (has(u"mapimage")) {
            m_main = std::make_unique<ImageHolder>(argument);
            m_map = true;
        }
    }
    if (has(u"overimage"))
        m_over = std::make_unique<ImageHolder>(argument);

    struct EdgeKeywords {
        Edge* edge;
        const char16_t* plain;
        const char16_t* stretch;
        const char16_t* tile;
    };
    const EdgeKeywords edges[] = {
        { &m_left, u"leftimage", u"leftstretchimage", u"lefttileimage" },
        { &m_right, u"rightimage", u"rightstretchimage", u"righttileimage" },
        { &m_top, u"topimage", u"topstretchimage", u"toptileimage" },
        { &m_bottom, u"bottomimage", u"bottomstretchimage", u"bottomtileimage" },
    };
    // The three tests are not exclusive. If a side has several keywords, the later test replaces
    // both picture and mode, so tile beats stretch and stretch beats plain.
    for (const auto& e : edges) {
        if (has(e.plain)) {
            e.edge->picture = FirstPiecePicture(argument);
            e.edge->mode = EdgeMode::Plain;
        }
        if (has(e.stretch)) {
            e.edge->picture = FirstPiecePicture(argument);
            e.edge->mode = EdgeMode::Stretch;
        }
        if (has(e.tile)) {
            e.edge->picture = FirstPiecePicture(argument);
            e.edge->mode = EdgeMode::Tile;
        }
    }
    if (has(u"lefttopimage"))
        m_leftTop = FirstPiecePicture(argument);
    if (has(u"righttopimage"))
        m_rightTop = FirstPiecePicture(argument);
    if (has(u"leftbottomimage"))
        m_leftBottom = FirstPiecePicture(argument);
    if (has(u"rightbottomimage"))
        m_rightBottom = FirstPiecePicture(argument);

    // Reads the shared argument, so it is valid only right after a successful lookup. Bounding the
    // value keeps the sums in Shrink within 32 bits.
    auto number = [&]() { return Bound(ReadLeadingInteger(argument)); };
    // The value for all sides is stored first so that a single side can replace it: margin(3) with
    // margintop(5) gives 5 at the top and 3 elsewhere. The paddings below follow the same order.
    if (has(u"margin"))
        m_marginTop = m_marginBottom = m_marginLeft = m_marginRight = number();
    if (has(u"margintop"))
        m_marginTop = number();
    if (has(u"marginbottom"))
        m_marginBottom = number();
    if (has(u"marginleft"))
        m_marginLeft = number();
    if (has(u"marginright"))
        m_marginRight = number();
    if (has(u"padding"))
        m_paddingTop = m_paddingBottom = m_paddingLeft = m_paddingRight = number();
    if (has(u"paddingtop"))
        m_paddingTop = number();
    if (has(u"paddingbottom"))
        m_paddingBottom = number();
    if (has(u"paddingleft"))
        m_paddingLeft = number();
    if (has(u"paddingright"))
        m_paddingRight = number();

    // A border given without a number is one pixel wide; an explicit 0 leaves it undrawn.
    auto border = [&](Border& target) {
        ColorArgument parsed = ParseColorArgument(argument);
        target.color = parsed.color;
        target.width = parsed.number ? Bound(*parsed.number) : 1;
    };
    if (has(u"solidborder"))
        border(m_solidBorder);
    if (has(u"outerborder"))
        border(m_outerBorder);
    if (has(u"topborder"))
        border(m_topBorder);
    if (has(u"bottomborder"))
        border(m_bottomBorder);

    // Applies to the pictures and the gradient. The fill has its own alpha, and the borders are
    // drawn without one.
    if (has(u"alpha"))
        m_alpha = ReadLeadingInteger(argument) & 0xFF;
}

Background::~Background() = default;

void Background::Paint(DrawTarget& target, const Rect& rect, const Rect& clipRect)
{
    if (m_none || !target.IsValid())
        return;
    const Rect r = Bound(rect);
    // Nothing shows outside the target, so tiles and edges are only walked inside it.
    const Rect clip = Bound(clipRect).Intersect(target.ClipRect());
    // Both areas are measured from r, not one inside the other. For a rectangle from 0 to 100,
    // margin 3 and padding 5 give 3 to 97 and 5 to 95.
    const Rect marginArea = Shrink(r, m_marginLeft, m_marginTop, m_marginRight, m_marginBottom);
    const Rect paddingArea = Shrink(r, m_paddingLeft, m_paddingTop, m_paddingRight, m_paddingBottom);
    if (paddingArea.Intersect(clip).IsEmpty())
        return;

    // The full margin area is passed beside the clipped one, so that a partial repaint places the
    // picture or gradient exactly where a full paint would.
    PaintMainLayer(target, marginArea, marginArea.Intersect(clip));
    PaintBorders(target, marginArea, paddingArea);
    PaintEdges(target, paddingArea, clip);

    if (m_over) {
        Image* over = m_over->GetImage();
        // A missing over picture ends the painting: the fill is not drawn either.
        if (!over)
            return;
        // Centred in the padding area. A picture wider than the area overhangs evenly: 60 pixels
        // over 40 start 10 pixels to the left of it, and only the clip cuts them.
        int x = paddingArea.left + (paddingArea.Width() - over->Width()) / 2;
        int y = paddingArea.top + (paddingArea.Height() - over->Height()) / 2;
        over->Draw(target, { x, y, x + over->Width(), y + over->Height() }, clip, false, false, m_alpha);
    }

    // The fill comes last, over the pictures, and leaves the borders around it visible.
    if (m_fillColor != NoColor) {
        // The zero keeps a negative width from growing the fill. With a solid border of 1 and a
        // top border of 4, the fill is inset by 4 at the top and by 1 on the other sides.
        int32_t sides = std::max({ m_solidBorder.width, m_outerBorder.width, 0 });
        Rect area = Shrink(marginArea, sides, std::max(sides, m_topBorder.width), sides, std::max(sides, m_bottomBorder.width));
        area = area.Intersect(clip);
        if (area.IsEmpty())
            return;
        if (m_fillAlpha >= 255)
            FillSolidRect(target, area, m_fillColor);
        else
            RasterFillAlpha(target, area, m_fillColor, m_fillAlpha);
    }
}

// A gradient takes precedence over a picture. The clip passed in already lies inside the area,
// which the tile arithmetic below depends on.
void Background::PaintMainLayer(DrawTarget& target, const Rect& area, const Rect& clip)
{
    if (m_gradientColors.size() >= 2) {
        if (clip.IsEmpty())
            return;
        // The clip is narrowed on a copy, so the caller's target keeps its own clip for the layers
        // that follow.
        DrawTarget clipped = target;
        clipped.IntersectClip(clip);
        // The gradient spans the whole area rather than the clip, so its colours do not shift when
        // only a part is repainted.
        clipped.FillGradient(area, m_gradientColors[0], m_gradientColors[1],
            m_verticalGradient ? GradientDirection::Vertical : GradientDirection::Horizontal, m_alpha);
        return;
    }
    if (!m_main)
        return;
    Image* image = m_main->GetImage();
    if (!image) {
        // A missing picture shows as a red rectangle, so that a theme's author sees it.
        FillSolidRect(target, area, MissingPictureColor);
        return;
    }
    if (clip.IsEmpty())
        return;
    const int w = image->Width(), h = image->Height();
    const Rect natural { area.left, area.top, area.left + w, area.top + h };
    if (m_stretch) {
        // Zoom crops a picture that covers the area in both directions and stretches any other.
        // For an area of 100 by 50, a picture of 120 by 60 is drawn at its own size from the top
        // left, while one of 120 by 40 is stretched to fit.
        if (m_zoom && w >= area.Width() && h >= area.Height())
            image->Draw(target, natural, clip, false, false, m_alpha);
        else
            image->Draw(target, area, clip, true, false, m_alpha);
    } else if (m_map) {
        // Anchored at the target's origin, so that controls sharing one mapped picture show it as one.
        image->Draw(target, { 0, 0, w, h }, clip, false, false, m_alpha);
    } else if (m_tile) {
        if (w <= 0 || h <= 0)
            return;
        // The extra column covers the remainder: 100 pixels with a 30 pixel tile give 3 + 1 = 4
        // columns, 120 pixels wide, and the clip cuts the surplus.
        int64_t columns = area.Width() / w + 1;
        int64_t rows = area.Height() / h + 1;
        Rect tiles { area.left, area.top, static_cast<int>(std::min<int64_t>(area.left + columns * w, CoordinateLimit * 4ll)),
                     static_cast<int>(std::min<int64_t>(area.top + rows * h, CoordinateLimit * 4ll)) };
        Rect visible = tiles.Intersect(clip);
        if (visible.IsEmpty())
            return;
        // Only tiles that touch the visible part are drawn. The right edge is exclusive, hence the
        // - 1: with the area at 0, 30 pixel tiles and 35 to 70 visible, the columns are 35 / 30 =
        // 1 to 69 / 30 = 2.
        int firstColumn = (visible.left - area.left) / w, lastColumn = (visible.right - 1 - area.left) / w;
        int firstRow = (visible.top - area.top) / h, lastRow = (visible.bottom - 1 - area.top) / h;
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                int x = area.left + column * w, y = area.top + row * h;
                image->Draw(target, { x, y, x + w, y + h }, clip, false, false, m_alpha);
            }
        }
    } else {
        image->Draw(target, natural, clip, false, false, m_alpha);
    }
}

// Takes no clip, so a partial repaint draws the frames and lines in full. The solid, top and
// bottom borders follow the margin area; the outer border follows the padding area.
void Background::PaintBorders(DrawTarget& target, const Rect& marginArea, const Rect& paddingArea)
{
    if (Drawn(m_solidBorder))
        target.FrameRect(marginArea, ToPixel565(m_solidBorder.color), PenWidth(m_solidBorder.width, marginArea));
    if (Drawn(m_outerBorder))
        target.FrameRect(paddingArea, ToPixel565(m_outerBorder.color), PenWidth(m_outerBorder.width, paddingArea));
    if (Drawn(m_topBorder)) {
        target.DrawLine({ marginArea.left, marginArea.top }, { marginArea.right, marginArea.top }, ToPixel565(m_topBorder.color),
            PenWidth(m_topBorder.width, marginArea));
    }
    if (Drawn(m_bottomBorder)) {
        // The bottom coordinate is exclusive, so the last row inside the area is one above it.
        target.DrawLine({ marginArea.left, marginArea.bottom - 1 }, { marginArea.right, marginArea.bottom - 1 },
            ToPixel565(m_bottomBorder.color), PenWidth(m_bottomBorder.width, marginArea));
    }
}

void Background::PaintEdges(DrawTarget& target, const Rect& u, const Rect& clip)
{
    // The upper clip E and the lower clip F: the bottom picture and its corners
    // draw in F, the top ones in E; without a bottom picture F is empty.
    Rect upper = u;
    Rect lower {};
    // Tests the holder, not the loaded image, so a bottom picture that fails to load still splits
    // the area. A height of 101 gives an upper half of 50 rows and a lower one of 51.
    if (m_bottom.picture) {
        upper.bottom = u.top + u.Height() / 2;
        lower = { u.left, upper.bottom, u.right, u.bottom };
    }
    upper = upper.Intersect(clip);
    lower = lower.Intersect(clip);

    Image* leftTop = PictureOf(m_leftTop);
    Image* rightTop = PictureOf(m_rightTop);
    Image* leftBottom = PictureOf(m_leftBottom);
    Image* rightBottom = PictureOf(m_rightBottom);

    // Tiled and stretched pictures fill only the span between the two corners. A plain picture
    // ignores the corners and is centred on the full width.
    auto horizontalEdge = [&](const Edge& edge, int y, const Image* leftCorner, const Image* rightCorner, const Rect& edgeClip) {
        Image* image = PictureOf(edge.picture);
        if (!image)
            return;
        const int w = image->Width(), h = image->Height();
        const int from = u.left + WidthOf(leftCorner);
        const int to = u.right - WidthOf(rightCorner);
        switch (edge.mode) {
        case EdgeMode::Tile: {
            Rect span = Rect { from, edgeClip.top, to, edgeClip.bottom }.Intersect(edgeClip);
            DrawTiles(target, *image, true, from, to, y, span, m_alpha);
            break;
        }
        case EdgeMode::Stretch:
            image->Draw(target, { from, y, to, y + h }, edgeClip, true, false, m_alpha);
            break;
        case EdgeMode::Plain:
            image->Draw(target, { u.left + (u.Width() - w) / 2, y, u.left + (u.Width() - w) / 2 + w, y + h }, edgeClip, false, false, m_alpha);
            break;
        }
    };
    if (m_top.picture)
        horizontalEdge(m_top, u.top, leftTop, rightTop, upper);
    if (m_bottom.picture) {
        // The height is needed to place the picture against the bottom side. If it did not load,
        // the height is 0 and the lambda returns without drawing.
        Image* bottom = PictureOf(m_bottom.picture);
        horizontalEdge(m_bottom, u.bottom - HeightOf(bottom), leftBottom, rightBottom, lower);
    }

    // Side pictures are drawn with the whole clip, not with one of the halves, because they run
    // past the middle.
    auto verticalEdge = [&](const Edge& edge, bool leftSide, const Image* topCorner, const Image* bottomCorner) {
        Image* image = PictureOf(edge.picture);
        if (!image)
            return;
        const int w = image->Width(), h = image->Height();
        const int x = leftSide ? u.left : u.right - w;
        const int top = topCorner ? std::min(topCorner->Height(), upper.Height()) : 0;
        const int bottom = bottomCorner ? std::min(bottomCorner->Height(), lower.Height()) : 0;
        const int from = u.top + top;
        const int to = u.bottom - bottom;
        switch (edge.mode) {
        case EdgeMode::Tile: {
            Rect span = Rect { clip.left, from, clip.right, to }.Intersect(clip);
            DrawTiles(target, *image, false, from, to, x, span, m_alpha);
            break;
        }
        case EdgeMode::Stretch:
            image->Draw(target, { x, from, x + w, to }, clip, true, false, m_alpha);
            break;
        case EdgeMode::Plain: {
            int y = u.top + (u.Height() - h) / 2;
            image->Draw(target, { x, y, x + w, y + h }, clip, false, false, m_alpha);
            break;
        }
        }
    };
    verticalEdge(m_left, true, leftTop, leftBottom);
    verticalEdge(m_right, false, rightTop, rightBottom);

    // Each corner picture keeps its own size and sits against the outer corner of the area. The
    // empty test skips the bottom corners when there is no bottom picture.
    auto corner = [&](const Image* image, bool leftSide, bool topSide, const Rect& cornerClip) {
        if (!image || cornerClip.IsEmpty())
            return;
        int x = leftSide ? u.left : u.right - image->Width();
        int y = topSide ? u.top : u.bottom - image->Height();
        image->Draw(target, { x, y, x + image->Width(), y + image->Height() }, cornerClip, false, false, m_alpha);
    };
    // Corners are drawn after all four edges, so they cover an edge picture that reaches under
    // them.
    corner(leftBottom, true, false, lower);
    corner(rightBottom, false, false, lower);
    corner(leftTop, true, true, upper);
    corner(rightTop, false, true, upper);
}

void Background::Preload()
{
    // Lists the addresses of the holders because a unique_ptr cannot be copied. A picture field
    // added to the class must be added here too, or its first paint will have to load it.
    for (const auto* holder : { &m_main, &m_over, &m_left.picture, &m_right.picture, &m_top.picture, &m_bottom.picture,
                                &m_leftTop, &m_rightTop, &m_leftBottom, &m_rightBottom }) {
        if (*holder)
            (*holder)->GetImage();
    }
}

// The returned surface stays owned by this object. The pointer is good until a call with a
// different area or until the background is destroyed.
const Surface* Background::GetPatternBrush(const Rect& area, const Rect& bounds)
{
    // The old pattern is dropped before the checks below, so a call that fails returns null rather
    // than pixels made for another area.
    if (area != m_brushArea)
        m_brush.reset();
    if (!m_brush) {
        if (area.IsEmpty())
            return nullptr;
        // Subtracted in 64 bits, because the difference of two extreme coordinates does not fit in
        // 32.
        int64_t width = int64_t(area.right) - area.left;
        int64_t height = int64_t(area.bottom) - area.top;
        if (width > CoordinateLimit || height > CoordinateLimit)
            return nullptr;
        auto pattern = std::make_unique<Surface>(static_cast<int>(width), static_cast<int>(height));
        if (!pattern->IsValid())
            return nullptr;
        // Recorded only once the surface is valid. After a failure m_brush is still null, so the
        // next call tries again.
        m_brushArea = area;
        DrawTarget target(*pattern);
        // Moves the origin to the area's top-left corner. With the area at (20, 10) and bounds of
        // 0, 0, 200, 100, the background is painted at -20, -10, 180, 90, and the surface keeps
        // only the part under the area.
        Rect shifted = Bound(Rect { Bound(int64_t(bounds.left) - area.left), Bound(int64_t(bounds.top) - area.top),
                                    Bound(int64_t(bounds.right) - area.left), Bound(int64_t(bounds.bottom) - area.top) });
        Paint(target, shifted, shifted);
        m_brush = std::move(pattern);
    }
    return m_brush.get();
}

std::unique_ptr<SettingValue> MakePreloadedBackground(const std::u16string& text)
{
    auto background = std::make_unique<Background>(text);
    // A picture that cannot be loaded is not reported here: Preload ignores the result, and
    // painting deals with the null image.
    background->Preload();
    return background;
}

}
