/*
 * Checks the drawing code pixel by pixel: a test draws onto a small canvas pre-filled with a
 * sentinel colour, then ExpectPixels asks a lambda what each pixel should be and confirms that the
 * row padding still holds the sentinel. The expectations are worked out separately in slow, plain
 * arithmetic such as ReferenceBlend, so the row kernels and the clipping are not checked against
 * themselves. Most tests walk a table of cases with a fresh canvas per case, which keeps one
 * case's pixels out of the next. Origin is set before the clip, because clip rectangles are read
 * relative to it.
 */
#include "platform/drawing/DrawTarget.h"
#include "platform/drawing/PixelRows.h"
#include "platform/drawing/PngWriter.h"
#include "platform/drawing/Region.h"
#include "support/PngReader.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <functional>

namespace nimbrel {
namespace {

// Differs from Red and White, so a pixel left alone cannot pass for one that was drawn in either.
constexpr Pixel565 Sentinel = 0x1234;
constexpr Pixel565 Red = Rgb565(255, 0, 0);
constexpr Pixel565 White = 0xFFFF;

// The channel rule written out the slow way, to check the fast kernels against.
Pixel565 ReferenceBlend(Pixel565 d, Pixel565 s, int w)
{
    // The right shift of a negative product rounds toward minus infinity, so darkening and
    // lightening are not mirror images. Weight 0 keeps d and weight 256 gives s exactly, but 255
    // falls short: from 0 toward 31 it gives 31 * 255 >> 8 = 30.
    auto channel = [w](int dv, int sv) { return dv + (((sv - dv) * w) >> 8); };
    // The 5, 6 and 5 bit channels are blended apart and joined afterwards. For weights 0 to 256
    // each result stays between its two inputs, so nothing carries into the neighbouring channel.
    return static_cast<Pixel565>((channel(d >> 11, s >> 11) << 11) | (channel((d >> 5) & 63, (s >> 5) & 63) << 5)
                                 | channel(d & 31, s & 31));
}

// An odd-width surface whose memory, padding included, starts as the sentinel.
Surface MakeCanvas(int width, int height, bool alpha = false)
{
    Surface surface(width, height, alpha);
    test::FillWithSentinel(surface, Sentinel);
    return surface;
}

// Checks every pixel against an expectation and the padding against the sentinel.
void ExpectPixels(const Surface& surface, const std::function<Pixel565(int, int)>& expected, const char* what)
{
    // A failed ASSERT_EQ leaves only this helper, not the test that called it, so one bad case
    // reports its first wrong pixel and the following cases still run.
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x)
            ASSERT_EQ(surface.PixelAt(x, y), expected(x, y)) << what << " at " << x << "," << y;
    }
    // Catches a row kernel that runs past the visible width while leaving the visible pixels
    // right. The surface must come from MakeCanvas, or its padding would not hold the sentinel to
    // begin with.
    EXPECT_TRUE(test::PaddingHolds(surface, Sentinel)) << what << ": padding written";
}

struct FillCase {
    const char* name;
    // Given in drawing coordinates: the origin is added before the rectangle meets the surface.
    Rect rect;
    Point origin;
    Rect clip; // in target coordinates; empty means the whole surface
    Rect expected; // surface pixels that change
};

TEST(DrawTarget, FillsOnlyTheRectangleInsideClipAndSurface)
{
    // Rectangles are half-open, so right and bottom are not drawn. In "clip with origin" the
    // origin 1,1 moves the fill to -8..10 and the clip to 1..3, which leaves 1..3 on both axes.
    // The cases with int limits need the move by the origin to be done without overflow.
    const FillCase cases[] = {
        { "inside", { 1, 1, 3, 2 }, {}, {}, { 1, 1, 3, 2 } },
        { "partly outside", { -2, -2, 2, 9 }, {}, {}, { 0, 0, 2, 4 } },
        { "whole and more", { INT_MIN, INT_MIN, INT_MAX, INT_MAX }, {}, {}, { 0, 0, 5, 4 } },
        { "inverted", { 3, 3, 1, 1 }, {}, {}, {} },
        { "empty", { 2, 2, 2, 3 }, {}, {}, {} },
        { "outside", { 5, 0, 9, 4 }, {}, {}, {} },
        { "origin moves it", { 0, 0, 2, 2 }, { 2, 1 }, {}, { 2, 1, 4, 3 } },
        { "origin pushes it off", { 0, 0, 2, 2 }, { 4, 3 }, {}, { 4, 3, 5, 4 } },
        { "clip cuts it", { 0, 0, 5, 4 }, {}, { 1, 1, 4, 3 }, { 1, 1, 4, 3 } },
        { "clip with origin", { -9, -9, 9, 9 }, { 1, 1 }, { 0, 0, 2, 2 }, { 1, 1, 3, 3 } },
        { "huge origin", { 0, 0, 2, 2 }, { INT_MAX / 2, INT_MIN / 2 }, {}, {} },
        { "extreme origin", { INT_MIN, INT_MIN, INT_MAX, INT_MAX }, { INT_MIN, INT_MAX }, {}, { 0, 0, 5, 4 } },
    };
    for (const FillCase& c : cases) {
        Surface surface = MakeCanvas(5, 4);
        DrawTarget target(surface);
        // Must come before IntersectClip, which reads its rectangle relative to the current
        // origin. The other way round, "clip with origin" would keep the clip at 0..2 on the
        // surface and its expectation would fail.
        target.SetOrigin(c.origin);
        // An empty clip in the table stands for no clip. Passing it on would leave nothing to draw
        // on.
        if (!c.clip.IsEmpty())
            target.IntersectClip(c.clip);
        target.FillRect(c.rect, Red);
        ExpectPixels(surface, [&](int x, int y) { return c.expected.Contains({ x, y }) ? Red : Sentinel; }, c.name);
    }
}

TEST(DrawTarget, ClipNeverLeavesTheSurface)
{
    Surface surface(6, 5);
    DrawTarget target(surface);
    // A clip larger than the surface is cut to it, so later drawing can rely on the clip alone to
    // stay in bounds.
    target.SetClip({ -10, -10, 100, 100 });
    EXPECT_EQ(target.ClipRect(), (Rect { 0, 0, 6, 5 }));
    target.IntersectClip({ 2, 1, 50, 3 });
    EXPECT_EQ(target.ClipRect(), (Rect { 2, 1, 6, 3 }));
    // Moving the origin leaves the clipped surface pixels where they are, but ClipRect reports
    // them in the moved coordinates: 2..6 by 1..3 reads as 1..5 by 0..2.
    target.OffsetOrigin(1, 1);
    EXPECT_EQ(target.ClipRect(), (Rect { 1, 0, 5, 2 }));
    // An inverted rectangle counts as empty, so the intersection is empty too instead of turning
    // inside out.
    target.IntersectClip({ 4, 4, 2, 2 });
    EXPECT_TRUE(target.IsClipEmpty());
    target.SetOrigin({ INT_MIN, INT_MAX });
    // Adding INT_MIN to an origin already at its lower limit must not wrap round. The origin is
    // held to plus or minus 2^29 on each axis, which leaves headroom for adding coordinates to it.
    target.OffsetOrigin(INT_MIN, INT_MAX);
    EXPECT_EQ(target.Origin(), (Point { -(1 << 29), 1 << 29 }));
    target.ResetClip();
    // SurfaceClip is in surface coordinates, so the extreme origin still in force does not show in
    // it.
    EXPECT_EQ(target.SurfaceClip(), surface.Bounds());

    // A target made without a surface accepts drawing calls and ignores them.
    DrawTarget nothing;
    nothing.FillRect({ 0, 0, 10, 10 }, Red);
    EXPECT_FALSE(nothing.IsValid());
}

struct BlendCase {
    Pixel565 destination;
    Pixel565 source;
    // On a scale of 0 to 256, where 256 is a full copy, and not 0 to 255 as for alpha bytes.
    int weight;
};

TEST(DrawTarget, BlendKernelsFollowTheChannelRuleRoundingDown)
{
    // Covers both ends of the weight scale, channels that rise and channels that fall, and pairs
    // such as 0xF81F and 0x07E0 where neighbouring channels move in opposite directions, so a
    // borrow between channels would show.
    const BlendCase cases[] = {
        { 0x0000, White, 128 }, { White, 0x0000, 128 }, { 0x0000, White, 255 }, { White, 0x0000, 1 },
        { Rgb565(200, 100, 40), Rgb565(10, 250, 90), 77 }, { 0x8410, 0x7BEF, 200 }, { 0x1234, 0xFEDC, 0 }, { 0xF81F, 0x07E0, 256 }, { 0x07E0, 0xF81F, 256 },
    };
    for (const BlendCase& c : cases) {
        // 27 pixels: a 16-pixel block, an 8-pixel block and a tail.
        std::vector<Pixel565> row(27, c.destination), source(27, c.source);
        // The two kernels get the same colours, one from a source row and one as a single value,
        // and must agree with the reference in the vector blocks and in the tail alike.
        BlendRowConstant(row.data(), source.data(), 27, c.weight);
        for (Pixel565 p : row)
            ASSERT_EQ(p, ReferenceBlend(c.destination, c.source, c.weight)) << c.weight;
        std::vector<Pixel565> filled(27, c.destination);
        BlendRowColor(filled.data(), c.source, 27, c.weight);
        for (Pixel565 p : filled)
            ASSERT_EQ(p, ReferenceBlend(c.destination, c.source, c.weight)) << c.weight;
    }
    // White toward black at 128: 31 + (-31 * 128 >> 8) = 31 - 16 = 15 (not 16: the shift rounds down).
    EXPECT_EQ(ReferenceBlend(White, 0, 128) >> 11, 15);
}

TEST(DrawTarget, PerPixelAlphaCopiesKeepsOrBlends)
{
    // alpha byte, global alpha -> weight t = alpha * global / 255
    const int alphas[] = { 0, 1, 64, 128, 200, 254, 255 };
    // Global 0 must leave the row untouched, and global 255 must leave the alpha bytes as they
    // are.
    const int globals[] = { 255, 128, 1, 0 };
    for (int global : globals) {
        std::vector<Pixel565> row, source;
        std::vector<uint8_t> alpha;
        for (int i = 0; i < 27; ++i) {
            // The destination and the alpha repeat every 7 pixels while the source changes with i.
            // As 7 shares no factor with 8 or 16, an alpha value turns up in different lanes of
            // the vector blocks.
            row.push_back(static_cast<Pixel565>(0x1111 * (i % 7)));
            source.push_back(static_cast<Pixel565>(0xF00F ^ (i * 0x0421)));
            alpha.push_back(static_cast<uint8_t>(alphas[i % 7]));
        }
        // The kernel writes in place, so the old destination has to be kept for the expectation.
        std::vector<Pixel565> before = row;
        BlendRowMask(row.data(), source.data(), alpha.data(), 27, global);
        for (int i = 0; i < 27; ++i) {
            // Integer division rounds down: 128 * 128 / 255 gives 64, and alpha 1 under global 128
            // gives 0, which keeps the destination.
            int t = alpha[i] * global / 255;
            // A weight of 255 has to copy, not blend, because blending at 255 of 256 would leave
            // an opaque pixel slightly short of its source. Only alpha 255 under global 255 gets
            // there; 254 * 255 / 255 is still 254.
            Pixel565 expected = t == 0 ? before[i] : t == 255 ? source[i] : ReferenceBlend(before[i], source[i], t);
            ASSERT_EQ(row[i], expected) << "alpha " << int(alpha[i]) << " global " << global;
        }
    }
}

TEST(DrawTarget, PerPixelWeightsBlendTowardOneColour)
{
    // Weights 0 (keep) to 256 (copy), on rows of every length around the vector widths.
    const Pixel565 colors[] = { 0x0000, White, Rgb565(200, 30, 90), 0x8410 };
    for (Pixel565 color : colors) {
        for (int n : { 0, 1, 7, 8, 9, 15, 16, 17, 33 }) {
            std::vector<Pixel565> row, before;
            std::vector<uint16_t> weights;
            // One entry more than the kernel is told about, as a guard behind the row. Length 0
            // still has this one pixel to check.
            for (int i = 0; i < n + 1; ++i) {
                row.push_back(static_cast<Pixel565>(0x9E37 * (i + 3)));
                // The remainder by 257 keeps the weights within 0 to 256. Steps of 37 give
                // neighbours unlike weights, so a weight applied to the wrong lane shows.
                weights.push_back(static_cast<uint16_t>((i * 37) % 257));
            }
            before = row;
            BlendRowColorWeights(row.data(), color, weights.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(row[i], ReferenceBlend(before[i], color, weights[i])) << n << " at " << i;
            EXPECT_EQ(row[n], before[n]) << "one past the row";
        }
    }
}

TEST(DrawTarget, MaskPiecesBlendOnceEachWhereverTheyLie)
{
    // A 40 by 12 canvas and masks of pieces at scattered rows and columns, an odd count
    // (the last piece given twice) among them.
    for (Pixel565 color : { Pixel565(0x0000), White, Rgb565(10, 250, 60) }) {
        // The canvas is then painted with a value that changes from pixel to pixel, so a piece
        // blended at the wrong place gives a wrong colour even where its weights are right.
        Surface surface = MakeCanvas(41, 12);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 41; ++x)
                surface.SetPixel(x, y, static_cast<Pixel565>(0x2F1D * (x + 7 * y)));
        }
        // Starts as a copy of the painted canvas. The reference blends go into it one pixel at a
        // time while the kernel works on the other surface.
        Surface expected = MakeCanvas(41, 12);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 41; ++x)
                expected.SetPixel(x, y, surface.PixelAt(x, y));
        }
        const std::vector<MaskPiece> first = { { 0, 0 }, { 0, 8 }, { 2, 3 }, { 5, 1 }, { 5, 9 } };
        const std::vector<MaskPiece> second = { { 1, 0 }, { 3, 6 }, { 4, 2 } };
        auto weightsFor = [](const std::vector<MaskPiece>& pieces, int seed) {
            std::vector<uint16_t> weights;
            // Runs to an even count: 5 pieces give 6 blocks of weights, and the min below makes
            // the sixth repeat the fifth piece's weights, in step with what padded does to the
            // piece list.
            for (size_t k = 0; k < pieces.size() + pieces.size() % 2; ++k) {
                size_t piece = std::min(k, pieces.size() - 1);
                for (int i = 0; i < MaskPieceWidth; ++i)
                    weights.push_back(static_cast<uint16_t>((piece * 53 + i * 29 + seed) % 257));
            }
            return weights;
        };
        auto padded = [](std::vector<MaskPiece> pieces) {
            if (pieces.size() % 2)
                pieces.push_back(pieces.back());
            return pieces;
        };
        std::vector<MaskPiece> firstPieces = padded(first), secondPieces = padded(second);
        std::vector<uint16_t> firstWeights = weightsFor(first, 5), secondWeights = weightsFor(second, 11);
        // Minus one stride per row, to match apply below, which counts a piece's row downward from
        // the mask's top row.
        const ptrdiff_t rowStep = -surface.StridePixels();
        // The entries only point into the vectors above, which must stay alive and unchanged until
        // the blend is done. The count is the real number of pieces, 5 and not 6, so the repeated
        // last piece must not be blended a second time.
        PlacedMask masks[] = {
            { surface.Row(2) + 3, firstPieces.data(), firstWeights.data(), static_cast<int>(first.size()) },
            { surface.Row(6) + 20, secondPieces.data(), secondWeights.data(), static_cast<int>(second.size()) },
            { surface.Row(2) + 4, firstPieces.data(), firstWeights.data(), static_cast<int>(first.size()) }, // over the first
        };
        // The first and third masks overlap by a shift of one column. A pixel under both is
        // blended twice, so the order of the masks affects the result.
        BlendMaskPieces(masks, 3, rowStep, color);

        // Reads the pixel back from expected each time, so overlapping masks build on one another.
        // It walks the unpadded list and thus blends the last piece once.
        auto apply = [&](int top, int left, const std::vector<MaskPiece>& pieces, const std::vector<uint16_t>& weights) {
            for (size_t k = 0; k < pieces.size(); ++k) {
                for (int i = 0; i < MaskPieceWidth; ++i) {
                    int x = left + pieces[k].column + i, y = top + pieces[k].row;
                    expected.SetPixel(x, y, ReferenceBlend(expected.PixelAt(x, y), color, weights[k * MaskPieceWidth + i]));
                }
            }
        };
        // Must follow the order of masks, since the third blend starts from what the first one
        // left.
        apply(2, 3, first, firstWeights);
        apply(6, 20, second, secondWeights);
        apply(2, 4, first, firstWeights);
        ExpectPixels(surface, [&](int x, int y) { return expected.PixelAt(x, y); }, "mask pieces");
    }
}

TEST(DrawTarget, TranslucentFillBlendsInsideTheClipOnly)
{
    Surface surface = MakeCanvas(7, 3);
    DrawTarget target(surface);
    target.IntersectClip({ 1, 0, 6, 2 });
    // Alpha 300 is held to 255. That is still a blend and not a copy: the sentinel's red of 2
    // becomes 2 + (29 * 255 >> 8) = 30, one short of white's 31.
    target.FillRectAlpha({ -5, -5, 50, 50 }, White, 300);
    ExpectPixels(surface, [](int x, int y) { return x >= 1 && x < 6 && y < 2 ? ReferenceBlend(Sentinel, White, 255) : Sentinel; }, "fill alpha");
}

struct GradientCase {
    GradientDirection direction;
    // The whole run of the gradient. It may reach past the surface, and the clip must not shorten
    // it.
    Rect rect;
    Rect clip;
};

TEST(DrawTarget, GradientsRunAcrossTheWholeRectangleWhateverTheClip)
{
    // The second and fourth cases start off the surface and are clipped as well, so a gradient
    // restarted at the first visible pixel would give wrong colours.
    const GradientCase cases[] = {
        { GradientDirection::Vertical, { 0, 0, 5, 4 }, {} },
        { GradientDirection::Vertical, { 0, -2, 5, 6 }, { 0, 1, 3, 3 } },
        { GradientDirection::Horizontal, { 0, 0, 5, 4 }, {} },
        { GradientDirection::Horizontal, { -3, 0, 9, 4 }, { 2, 0, 4, 4 } },
    };
    const ColorRef first = 0x000000, second = 0xFF8040; // blue 0xFF, green 0x80, red 0x40
    for (const GradientCase& c : cases) {
        Surface surface = MakeCanvas(5, 4);
        DrawTarget target(surface);
        if (!c.clip.IsEmpty())
            target.IntersectClip(c.clip);
        target.FillGradient(c.rect, first, second, c.direction);
        bool vertical = c.direction == GradientDirection::Vertical;
        // Colours follow the position in the full rectangle. With rows -2 to 6 and a clip from row
        // 1, row 1 is position 3 of 8, so its blue is 0xFF * 3 / 8 = 95 rather than 0.
        ExpectPixels(surface, [&](int x, int y) -> Pixel565 {
            Rect visible = c.clip.IsEmpty() ? c.rect : c.rect.Intersect(c.clip);
            if (!visible.Contains({ x, y }))
                return Sentinel;
            int position = vertical ? y - c.rect.top : x - c.rect.left;
            // The divisor is the full length, not the length less one, so the last row stops short
            // of the second colour: over 4 rows it holds three quarters of it.
            int span = vertical ? c.rect.Height() : c.rect.Width();
            return Rgb565(0x40 * position / span, 0x80 * position / span, 0xFF * position / span);
        }, vertical ? "vertical" : "horizontal");
    }
}

Surface MakeNumbered(int width, int height, bool alpha = false)
{
    Surface surface(width, height, alpha);
    for (int y = 0; y < height; ++y) {
        // Row and column can be read back from the value: pixel 2,1 holds 0x203. At the sizes used
        // here no value equals the sentinel.
        for (int x = 0; x < width; ++x)
            surface.SetPixel(x, y, static_cast<Pixel565>(0x100 * (y + 1) + x + 1));
    }
    return surface;
}

Pixel565 Numbered(int x, int y)
{
    // Repeats the formula of MakeNumbered instead of reading the source surface, so a blit that
    // damaged its source could not hide it.
    return static_cast<Pixel565>(0x100 * (y + 1) + x + 1);
}

struct BlitCase {
    const char* name;
    Point dest;
    Rect source;
    Point origin;
};

TEST(DrawTarget, BlitCopiesTheVisiblePartOfTheSource)
{
    // Cutting the source rectangle has to move the destination by the same amount. With
    // destination 1,0 and a source starting at -1,-1, source pixel 0,0 lands at 2,1 and not at
    // 1,0.
    const BlitCase cases[] = {
        { "inside", { 1, 1 }, { 0, 0, 3, 2 }, {} },
        { "sticks out left and top", { -1, -1 }, { 0, 0, 3, 2 }, {} },
        { "sticks out right and bottom", { 4, 3 }, { 0, 0, 3, 2 }, {} },
        { "source part", { 0, 0 }, { 1, 1, 3, 2 }, {} },
        { "source rectangle larger than the source", { 1, 0 }, { -1, -1, 9, 9 }, {} },
        { "with origin", { 0, 0 }, { 0, 0, 3, 2 }, { 2, 2 } },
        { "far away", { INT_MAX - 1, INT_MIN + 1 }, { 0, 0, 3, 2 }, {} },
    };
    Surface source = MakeNumbered(3, 2);
    for (const BlitCase& c : cases) {
        Surface surface = MakeCanvas(5, 4);
        DrawTarget target(surface);
        target.SetOrigin(c.origin);
        target.Blit(c.dest, source, c.source);
        Rect part = c.source.Intersect(source.Bounds());
        // Works backwards from the surface pixel to the source pixel, so one rule covers copied
        // pixels and those that must stay untouched.
        ExpectPixels(surface, [&](int x, int y) -> Pixel565 {
            // Which source pixel lands here?
            int64_t sx = int64_t(x) - c.origin.x - c.dest.x + c.source.left;
            // Done in 64 bits because of the "far away" case: for y = 1 the difference 1 -
            // (INT_MIN + 1) is one more than an int can hold.
            int64_t sy = int64_t(y) - c.origin.y - c.dest.y + c.source.top;
            if (sx < part.left || sx >= part.right || sy < part.top || sy >= part.bottom)
                return Sentinel;
            return Numbered(int(sx), int(sy));
        }, c.name);
    }
}

TEST(DrawTarget, BlitWithConstantAlphaBlendsAndZeroDrawsNothing)
{
    Surface source(4, 1);
    DrawTarget(source).FillRect({ 0, 0, 4, 1 }, White);
    Surface surface = MakeCanvas(5, 1);
    DrawTarget target(surface);
    // Covers columns 0 to 3 with alpha 0, and the next blit covers 1 to 4. Column 0 therefore
    // shows that alpha 0 drew nothing, and the others that they were blended just once.
    target.Blit({ 0, 0 }, source, source.Bounds(), 0);
    target.Blit({ 1, 0 }, source, source.Bounds(), 100);
    ExpectPixels(surface, [](int x, int) { return x == 0 ? Sentinel : ReferenceBlend(Sentinel, White, 100); }, "alpha blit");
}

TEST(DrawTarget, BlendAlphaUsesTheSourceAlphaLayer)
{
    Surface source(3, 1, true);
    DrawTarget(source).FillRect({ 0, 0, 3, 1 }, White);
    // Set after the white fill, so these bytes stand whatever the fill does to the alpha layer.
    source.AlphaRow(0)[0] = 0;
    source.AlphaRow(0)[1] = 128;
    source.AlphaRow(0)[2] = 255;
    Surface surface = MakeCanvas(5, 2);
    DrawTarget target(surface);
    target.BlendAlpha({ 1, 0 }, source, source.Bounds(), 255);
    target.BlendAlpha({ 1, 1 }, source, source.Bounds(), 128);
    // The source lands on columns 1 to 3. Column 1 has alpha 0 and stays the sentinel in both
    // rows; alpha 255 copies only while the global alpha is 255 too.
    ExpectPixels(surface, [](int x, int y) -> Pixel565 {
        if (y == 0)
            return x == 2 ? ReferenceBlend(Sentinel, White, 128) : x == 3 ? White : Sentinel;
        // 128 * 128 / 255 = 64, 255 * 128 / 255 = 128
        return x == 2 ? ReferenceBlend(Sentinel, White, 64) : x == 3 ? ReferenceBlend(Sentinel, White, 128) : Sentinel;
    }, "per-pixel alpha");
}

struct StretchCase {
    const char* name;
    Rect dest;
    Rect source;
    Rect clip;
};

TEST(DrawTarget, StretchMapsEveryPixelToItsNearestSourcePixel)
{
    // "halve" takes three columns into two: the step is 1.5, so the destination columns show
    // source columns 0 and 1. In "clipped" twelve columns show three, and surface column 1, the
    // fifth of the twelve, shows source column 1.
    const StretchCase cases[] = {
        { "double", { 0, 0, 6, 4 }, { 0, 0, 3, 2 }, {} },
        { "halve", { 1, 1, 3, 2 }, { 0, 0, 3, 2 }, {} },
        { "same size", { 1, 1, 4, 3 }, { 0, 0, 3, 2 }, {} },
        { "one pixel to all", { 0, 0, 7, 5 }, { 2, 1, 3, 2 }, {} },
        { "clipped", { -3, -3, 9, 9 }, { 0, 0, 3, 2 }, { 1, 1, 4, 3 } },
        { "inverted destination", { 4, 4, 0, 0 }, { 0, 0, 3, 2 }, {} },
        { "empty source", { 0, 0, 4, 4 }, { 2, 2, 2, 2 }, {} },
        { "huge destination", { -(1 << 29), -(1 << 29), 1 << 29, 1 << 29 }, { 0, 0, 3, 2 }, {} },
    };
    Surface source = MakeNumbered(3, 2);
    for (const StretchCase& c : cases) {
        Surface surface = MakeCanvas(7, 5);
        DrawTarget target(surface);
        if (!c.clip.IsEmpty())
            target.IntersectClip(c.clip);
        target.StretchBlit(c.dest, source, c.source);
        Rect part = c.source.Intersect(source.Bounds());
        ExpectPixels(surface, [&](int x, int y) -> Pixel565 {
            Rect visible = c.clip.IsEmpty() ? c.dest : c.dest.Intersect(c.clip);
            // Also keeps the divisions below from meeting a width or height of zero.
            if (c.dest.IsEmpty() || part.IsEmpty() || !visible.Contains({ x, y }))
                return Sentinel;
            // Steps are fixed point with 18 fraction bits, rounded down. Over the "huge
            // destination", 2^30 wide, 3 << 18 divided by the width is 0, so the canvas shows
            // source pixel 0,0 throughout.
            int64_t stepX = (int64_t(part.Width()) << 18) / c.dest.Width();
            int64_t stepY = (int64_t(part.Height()) << 18) / c.dest.Height();
            return Numbered(part.left + int((stepX * (x - int64_t(c.dest.left))) >> 18),
                            part.top + int((stepY * (y - int64_t(c.dest.top))) >> 18));
        }, c.name);
    }
}

TEST(DrawTarget, PatternTilesFromTheTargetOrigin)
{
    Surface pattern = MakeNumbered(2, 3);
    for (Point origin : { Point { 0, 0 }, Point { 1, 2 }, Point { -3, 5 } }) {
        Surface surface = MakeCanvas(7, 5);
        DrawTarget target(surface);
        target.SetOrigin(origin);
        // Takes the origin back out, so the same surface area is filled whatever the origin and
        // only the phase of the tiles changes.
        Rect rect { -origin.x + 1, -origin.y, -origin.x + 6, -origin.y + 4 }; // surface 1..6 x 0..4
        target.FillPattern(rect, pattern);
        ExpectPixels(surface, [&](int x, int y) -> Pixel565 {
            if (x < 1 || x >= 6 || y >= 4)
                return Sentinel;
            // In C++ the remainder of a negative number is negative, hence the second step. With
            // origin row 2, surface row 0 gives -2 % 3 = -2, then (-2 + 3) % 3 = 1.
            int px = ((x - origin.x) % 2 + 2) % 2, py = ((y - origin.y) % 3 + 3) % 3;
            return Numbered(px, py);
        }, "pattern");
    }
    Surface surface = MakeCanvas(3, 3);
    // A pattern without pixels has no size to tile by, so the fill must do nothing.
    DrawTarget(surface).FillPattern({ 0, 0, 3, 3 }, Surface());
    ExpectPixels(surface, [](int, int) { return Sentinel; }, "no pattern");
}

struct LineCase {
    const char* name;
    Point from;
    Point to;
    int width;
    // The complete list: a pixel missing from it must keep the sentinel. The order does not
    // matter.
    std::vector<Point> pixels;
};

TEST(DrawTarget, PenLinesLeaveOutTheEndPoint)
{
    // The start is drawn and the end is not, so "horizontal backwards" holds column 4 but not
    // column 1. "shallow" passes rows 0, 0.5, 1 and 1.5 and draws 0, 1, 1 and 2, halves going up.
    // The 3-pixel pen widens columns 1 and 2 by one on either side, giving 0 to 3.
    const LineCase cases[] = {
        { "horizontal", { 1, 1 }, { 4, 1 }, 1, { { 1, 1 }, { 2, 1 }, { 3, 1 } } },
        { "horizontal backwards", { 4, 1 }, { 1, 1 }, 1, { { 2, 1 }, { 3, 1 }, { 4, 1 } } },
        { "vertical", { 0, 0 }, { 0, 3 }, 1, { { 0, 0 }, { 0, 1 }, { 0, 2 } } },
        { "diagonal", { 0, 0 }, { 3, 3 }, 1, { { 0, 0 }, { 1, 1 }, { 2, 2 } } },
        { "shallow", { 0, 0 }, { 4, 2 }, 1, { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 2 } } },
        { "wide horizontal", { 1, 2 }, { 3, 2 }, 3, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 2 }, { 0, 3 }, { 1, 3 }, { 2, 3 }, { 3, 3 } } },
        { "point", { 2, 2 }, { 2, 2 }, 1, {} },
        { "far outside", { -1000000000, 4 }, { 1000000000, 4 }, 1, { { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 }, { 4, 4 } } },
        { "steep through", { 2, -1000000000 }, { 4, 1000000000 }, 1, { { 3, 0 }, { 3, 1 }, { 3, 2 }, { 3, 3 }, { 3, 4 } } },
    };
    for (const LineCase& c : cases) {
        Surface surface = MakeCanvas(5, 5);
        DrawTarget target(surface);
        target.DrawLine(c.from, c.to, Red, c.width);
        ExpectPixels(surface, [&](int x, int y) {
            for (Point p : c.pixels) {
                if (p.x == x && p.y == y)
                    return Red;
            }
            return Sentinel;
        }, c.name);
    }
}

TEST(DrawTarget, FramesRunAlongTheInsideEdgesForAOnePixelPen)
{
    Surface surface = MakeCanvas(7, 6);
    DrawTarget target(surface);
    // The rectangle's right and bottom are exclusive, so the far edges lie on column 5 and row 4.
    target.FrameRect({ 1, 1, 6, 5 }, Red, 1);
    ExpectPixels(surface, [](int x, int y) {
        bool inside = x >= 1 && x <= 5 && y >= 1 && y <= 4;
        bool edge = x == 1 || x == 5 || y == 1 || y == 4;
        return inside && edge ? Red : Sentinel;
    }, "frame");

    Surface wide = MakeCanvas(9, 9);
    DrawTarget(wide).FrameRect({ 2, 2, 7, 7 }, Red, 2);
    // A 2-pixel pen covers 1..2 and 5..6 around the path 2..6.
    ExpectPixels(wide, [](int x, int y) {
        bool outer = x >= 1 && x <= 6 && y >= 1 && y <= 6;
        bool hole = x >= 3 && x <= 4 && y >= 3 && y <= 4;
        return outer && !hole ? Red : Sentinel;
    }, "wide frame");

    Surface none = MakeCanvas(5, 5);
    // An inverted rectangle has no edges to follow, so it must not be turned round and framed.
    DrawTarget(none).FrameRect({ 3, 3, 1, 1 }, Red, 1);
    ExpectPixels(none, [](int, int) { return Sentinel; }, "inverted frame");
}

// Rectangles at and beyond the int limits, with the same rectangle pulled in to
// +-1000: on a 5x4 surface both must draw exactly the same (the part on the surface,
// or nothing), and nothing outside it.
struct ExtremeRectCase {
    const char* name;
    Rect rect;
};

// The pull to 1000 keeps what each rectangle covers on the 5x4 surface. The two corner cases
// shrink to empty rectangles, which draw nothing there, just as the originals lie wholly outside.
const ExtremeRectCase ExtremeRects[] = {
    { "everything", { INT_MIN, INT_MIN, INT_MAX, INT_MAX } },
    { "from the lowest corner onto the surface", { INT_MIN, INT_MIN, 3, 2 } },
    { "from the surface to the highest corner", { 2, 1, INT_MAX, INT_MAX } },
    { "lowest corner only", { INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 1 } },
    { "highest corner only", { INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX } },
    { "wide and one row", { INT_MIN, 1, INT_MAX, 2 } },
    { "tall and one column", { 3, INT_MIN, 4, INT_MAX } },
    { "inverted across everything", { INT_MAX, INT_MAX, INT_MIN, INT_MIN } },
    { "inverted in one axis", { INT_MIN, INT_MAX, INT_MAX, INT_MIN } },
    { "empty at the limit", { INT_MAX, 0, INT_MAX, 4 } },
    { "empty on the surface", { 2, 2, 2, 3 } },
};

Rect PulledIn(const Rect& rect)
{
    // Clamping never swaps two values, so an inverted rectangle stays inverted or becomes empty
    // but does not turn into a valid one.
    auto pull = [](int v) { return std::clamp(v, -1000, 1000); };
    return { pull(rect.left), pull(rect.top), pull(rect.right), pull(rect.bottom) };
}

struct ExtremeOperation {
    const char* name;
    // Called twice per case, once on each canvas, so it must not keep anything from one call to
    // the next.
    std::function<void(DrawTarget&, const Rect&)> draw;
};

TEST(DrawTarget, RectanglesAtTheIntLimitsDrawTheirVisiblePartOnly)
{
    Surface white(3, 2);
    // Fills the memory in one run, padding included. A single colour is needed because a
    // destination pulled in to 1000 has another stretch step and would pick other source pixels.
    FillRow(white.Pixels(), White, white.StridePixels() * white.Height());
    Surface translucent = MakeNumbered(3, 2, true);
    std::memset(translucent.Alpha(), 0x80, static_cast<size_t>(translucent.StridePixels()) * translucent.Height());
    // May hold varied colours: blits do not scale, tiles start at the target's origin and not at
    // the rectangle, and "stretch from" has a fixed destination with a source that is cut to the
    // surface first.
    const Surface numbered = MakeNumbered(4, 3);
    // Gradients run from one colour to the same one, so that their span does not matter.
    const ExtremeOperation operations[] = {
        { "fill", [](DrawTarget& t, const Rect& r) { t.FillRect(r, Red); } },
        { "translucent fill", [](DrawTarget& t, const Rect& r) { t.FillRectAlpha(r, Red, 100); } },
        { "gradient", [](DrawTarget& t, const Rect& r) { t.FillGradient(r, 0x0000FF, 0x0000FF, GradientDirection::Horizontal); } },
        { "vertical gradient", [](DrawTarget& t, const Rect& r) { t.FillGradient(r, 0xFF00, 0xFF00, GradientDirection::Vertical, 90); } },
        { "pattern", [&](DrawTarget& t, const Rect& r) { t.FillPattern(r, numbered); } },
        { "stretch onto", [&](DrawTarget& t, const Rect& r) { t.StretchBlit(r, white, white.Bounds()); } },
        { "stretch from", [&](DrawTarget& t, const Rect& r) { t.StretchBlit({ 0, 0, 5, 4 }, numbered, r, 200); } },
        { "blit from", [&](DrawTarget& t, const Rect& r) { t.Blit({ 1, 1 }, numbered, r); } },
        { "blit at corners", [&](DrawTarget& t, const Rect& r) {
             // The corners serve as destinations, so adding the source size to INT_MAX must not
             // wrap round onto the surface.
             t.Blit({ r.left, r.top }, numbered, numbered.Bounds());
             t.Blit({ r.right, r.bottom }, numbered, numbered.Bounds(), 128);
         } },
        { "blend at corners", [&](DrawTarget& t, const Rect& r) {
             t.BlendAlpha({ r.left, r.top }, translucent, translucent.Bounds());
             t.BlendAlpha({ r.right, r.bottom }, translucent, r);
         } },
        { "frame", [](DrawTarget& t, const Rect& r) { t.FrameRect(r, Red, 1); } },
        { "wide frame", [](DrawTarget& t, const Rect& r) { t.FrameRect(r, Red, 3); } },
        { "straight lines", [](DrawTarget& t, const Rect& r) {
             // Only one coordinate of each line is extreme. Inverted rectangles make the lines run
             // backwards across the whole int range.
             t.DrawLine({ r.left, 1 }, { r.right, 1 }, Red, 1);
             t.DrawLine({ 2, r.top }, { 2, r.bottom }, White, 2);
         } },
    };
    for (const ExtremeOperation& operation : operations) {
        for (const ExtremeRectCase& c : ExtremeRects) {
            Surface drawn = MakeCanvas(5, 4);
            Surface expected = MakeCanvas(5, 4);
            DrawTarget target(drawn), reference(expected);
            operation.draw(target, c.rect);
            // The reference goes through the same drawing code but with small numbers, so a
            // difference can only come from how the large ones are handled.
            operation.draw(reference, PulledIn(c.rect));
            std::string what = std::string(operation.name) + ", " + c.name;
            ExpectPixels(drawn, [&](int x, int y) { return expected.PixelAt(x, y); }, what.c_str());
        }
    }
}

TEST(DrawTarget, RectanglesAtTheIntLimitsCoverTheSurfaceWhereTheyHoldIt)
{
    // The pulled-in comparison alone would pass if both drew nothing.
    Surface drawn = MakeCanvas(5, 4);
    DrawTarget target(drawn);
    target.FillRect({ INT_MIN, INT_MIN, INT_MAX, INT_MAX }, Red);
    ExpectPixels(drawn, [](int, int) { return Red; }, "fill everything");
    Surface white(2, 2);
    FillRow(white.Pixels(), White, white.StridePixels() * white.Height());
    target.StretchBlit({ INT_MIN, INT_MIN, INT_MAX, INT_MAX }, white, white.Bounds());
    ExpectPixels(drawn, [](int, int) { return White; }, "stretch over everything");
    // The strip is two rows high, so its top and bottom edges touch and leave no gap. Its left
    // edge and right edge lie far outside the surface.
    target.FrameRect({ INT_MIN, 1, INT_MAX, 3 }, Red, 1);
    ExpectPixels(drawn, [](int, int y) { return y == 1 || y == 2 ? Red : White; }, "frame of a wide strip");
    // The same at the origin's limit, where a moved rectangle would pass the int range.
    target.SetOrigin({ INT_MIN, INT_MAX });
    // Filling with the sentinel over red and white shows that each pixel was really written.
    target.FillRect({ INT_MIN, INT_MIN, INT_MAX, INT_MAX }, Sentinel);
    ExpectPixels(drawn, [](int, int) { return Sentinel; }, "fill everything from an extreme origin");
}

TEST(DrawTarget, LinesBetweenPointsAtTheIntLimitsKeepTheirCourse)
{
    // The diagonal through the whole int plane crosses the surface on x == y.
    Surface diagonal = MakeCanvas(5, 4);
    // The line spans 2^32 - 1 columns, more than an int holds, and still has to meet the surface
    // without drifting by a pixel.
    DrawTarget(diagonal).DrawLine({ INT_MIN, INT_MIN }, { INT_MAX, INT_MAX }, Red, 1);
    ExpectPixels(diagonal, [](int x, int y) { return x == y ? Red : Sentinel; }, "diagonal");
    // The other diagonal runs on y == -1 - x; an origin three rows down brings it onto the surface.
    Surface other = MakeCanvas(5, 4);
    DrawTarget target(other);
    target.SetOrigin({ 0, 3 });
    // With the origin added, the start's row is INT_MAX + 3, beyond the int range, so the course
    // has to be worked out in wider numbers.
    target.DrawLine({ INT_MIN, INT_MAX }, { INT_MAX, INT_MIN }, Red, 1);
    ExpectPixels(other, [](int x, int y) { return y == 2 - x ? Red : Sentinel; }, "other diagonal");
}

TEST(Region, HitTestsItsRectangles)
{
    Region region({ { 0, 0, 2, 1 }, { 3, 0, 4, 1 }, { 5, 5, 5, 9 } });
    EXPECT_EQ(region.Rects().size(), 2u); // the empty one is dropped
    // Had the empty rectangle been kept, the bounds would stretch to 5,9.
    EXPECT_EQ(region.Bounds(), (Rect { 0, 0, 4, 1 }));
    EXPECT_TRUE(region.Contains({ 1, 0 }));
    // Column 2 is the gap between the two rectangles: inside the bounds but not in the region, so
    // testing the bounds alone is not enough.
    EXPECT_FALSE(region.Contains({ 2, 0 }));
    EXPECT_TRUE(region.Contains({ 3, 0 }));
    EXPECT_FALSE(region.Contains({ 3, 1 }));
    EXPECT_TRUE(region.Intersects({ 1, 0, 3, 5 }));
    // Covers only the gap column. Its right edge at 3 is exclusive and does not touch the second
    // rectangle.
    EXPECT_FALSE(region.Intersects({ 2, 0, 3, 5 }));
    EXPECT_TRUE(Region().IsEmpty());
}

TEST(PngWriter, WritesPixelsAndAlphaThatReadBackUnchanged)
{
    test::TempFolder folder;
    Surface surface = MakeNumbered(5, 3, true);
    // The numbered values stay below 0x800 and so have no red at all. White puts the three
    // channels at their maximum through the trip to the file and back.
    surface.SetPixel(0, 0, White);
    // Gives the 15 pixels different alpha values, the largest being 4 * 60 + 2 = 242, which still
    // fits a byte.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            surface.AlphaRow(y)[x] = static_cast<uint8_t>(x * 60 + y);
    }
    std::string path = folder.Path() + "/out.png";
    // Asserted, because the checks that follow read this file.
    ASSERT_TRUE(SavePng(surface, path));
    Surface back = test::LoadPng(path);
    ASSERT_TRUE(back.IsValid());
    EXPECT_TRUE(back.HasAlpha());
    EXPECT_EQ(test::CountDifferentPixels(surface, back), 0);

    // A surface without pixels is refused before a file is left behind.
    EXPECT_FALSE(SavePng(Surface(), folder.Path() + "/empty.png"));
    EXPECT_FALSE(folder.Exists("empty.png"));
    // Missing folders are not created; the save just reports failure.
    EXPECT_FALSE(SavePng(surface, folder.Path() + "/missing/folder/out.png"));
}

}
}
