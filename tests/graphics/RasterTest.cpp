/*
 * Draws small numbered or plain pictures through the raster routines and checks single pixels of
 * the result. Most surfaces start filled with a sentinel colour, so a pixel that still has it was
 * not touched; that is how clipping, placement and the projected shape in perspective are
 * measured. Blended colours are compared with a separate reference blend. The expected numbers fix
 * the rounding and the step rules, so a change to a routine's arithmetic shows up here even when
 * the picture looks the same.
 */
#include "CanvasTestSupport.h"
#include "graphics/Raster.h"
#include "support/PngReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>

namespace nimbrel {
namespace {

using test::MakeCanvas;
using test::ReferenceBlend;
using test::Sentinel;
using test::White;

constexpr Pixel565 Black = 0x0000;

// A picture whose every pixel tells where it came from.
Surface MakeNumbered(int width, int height)
{
    // The column takes the low six bits and the row the six above, so pixel (1, 1) is 0x0041 and
    // no value exceeds 0x0FFF. Numbers repeat every 64 pixels: columns 35 and 99 look alike.
    Surface surface(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            surface.SetPixel(x, y, static_cast<Pixel565>(((y & 0x3F) << 6) | (x & 0x3F)));
    }
    return surface;
}

TEST(BuildEasingTable, SamplesTheDefaultCurveAndEndsOnTheTarget)
{
    EXPECT_EQ(BuildEasingTable(0, 100, 5), (std::vector<int> { 0, 24, 48, 72, 100 }));
    EXPECT_EQ(BuildEasingTable(0, 100, 25), (std::vector<int> { 0, 4, 9, 14, 19, 23, 28, 33, 38, 43, 47, 52, 57, 62, 67, 71, 76, 80, 83, 86, 90, 92, 95, 98, 100 }));
    // With a step count of zero or less the table is not empty but holds the target alone, so a
    // caller can read its last entry in every case.
    EXPECT_EQ(BuildEasingTable(300, 0, 0), (std::vector<int> { 0 }));
    EXPECT_EQ(BuildEasingTable(300, 7, -4), (std::vector<int> { 7 }));
    const double linear[2] = { 0.0, 1.0 };
    // Sample i lies at i / count of the way and is cut to an integer: 10 * 2 / 6 gives 3 and 10 *
    // 4 / 6 gives 6. The last sample would be 8, but is set to the target, so the movement ends
    // exactly there.
    EXPECT_EQ(BuildEasingTable(0, 10, 6, linear, 2), (std::vector<int> { 0, 1, 3, 5, 6, 10 }));
    EXPECT_EQ(BuildEasingTable(10, 0, 3, linear, 2), (std::vector<int> { 10, 6, 0 }));
}

TEST(RasterBlitScaled, KeepAspectFitsAndCentresThePicture)
{
    // 100 by 50 into 200 by 200: both steps are the horizontal one, 200 by 100 drawn, 50 rows above and below.
    Surface picture = MakeNumbered(100, 50);
    Surface surface = MakeCanvas(200, 200);
    DrawTarget target(surface);
    RasterBlitScaled(target, picture, { 0, 0, 200, 200 }, picture.Bounds(), { 0, 0, 200, 200 }, true, 255);
    EXPECT_EQ(surface.PixelAt(0, 49), Sentinel);
    EXPECT_EQ(surface.PixelAt(0, 50), picture.PixelAt(0, 0));
    // Each source pixel covers two by two drawn ones. Row 149 is the last drawn row, 99 below the
    // start at 50, and 99 / 2 gives source row 49.
    EXPECT_EQ(surface.PixelAt(199, 149), picture.PixelAt(99, 49));
    EXPECT_EQ(surface.PixelAt(3, 52), picture.PixelAt(1, 1));
    EXPECT_EQ(surface.PixelAt(0, 150), Sentinel);

    // With the clip covering the top half, only rows inside it are drawn.
    Surface half = MakeCanvas(200, 200);
    DrawTarget halfTarget(half);
    RasterBlitScaled(halfTarget, picture, { 0, 0, 200, 200 }, picture.Bounds(), { 0, 0, 200, 100 }, true, 255);
    // The clip must cut the picture, not shrink or centre it anew: row 99 is still 49 below the
    // start and shows source row 24, as it would without the clip.
    EXPECT_EQ(half.PixelAt(10, 99), picture.PixelAt(5, 24));
    EXPECT_EQ(half.PixelAt(10, 100), Sentinel);
    EXPECT_EQ(half.PixelAt(10, 49), Sentinel);
}

struct BadRectangleCase {
    const char* name;
    Rect destination;
    Rect source;
    Rect clip;
};

TEST(RasterRoutines, BadRectanglesNeverWriteOutsideTheClipOrSurface)
{
    // The clip from INT_MIN to INT_MAX has a width that no int can hold, and the huge destination
    // is exactly INT_MAX wide, so one more pixel or a multiplication in int would overflow.
    const BadRectangleCase cases[] = {
        { "inverted destination", { 5, 5, 1, 1 }, { 0, 0, 4, 3 }, { 0, 0, 7, 5 } },
        { "zero-wide destination", { 2, 0, 2, 5 }, { 0, 0, 4, 3 }, { 0, 0, 7, 5 } },
        { "negative source", { 0, 0, 7, 5 }, { -9, -9, -1, -1 }, { 0, 0, 7, 5 } },
        { "source larger than the picture", { 0, 0, 7, 5 }, { -100, -100, 100, 100 }, { 0, 0, 7, 5 } },
        { "clip beyond every edge", { -50, -50, 50, 50 }, { 0, 0, 4, 3 }, { INT_MIN, INT_MIN, INT_MAX, INT_MAX } },
        { "huge destination", { INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2 }, { 0, 0, 4, 3 }, { 0, 0, 7, 5 } },
        { "one pixel source, huge destination", { 0, 0, INT_MAX, INT_MAX }, { 1, 1, 2, 2 }, { 0, 0, 7, 5 } },
        { "inverted clip", { 0, 0, 7, 5 }, { 0, 0, 4, 3 }, { 6, 4, 1, 1 } },
    };
    Surface picture = MakeNumbered(4, 3);
    Surface masked(4, 3, true);
    // The fill runs over the full stride of the three rows, padding included. 200 is neither clear
    // nor opaque, so the mask is blended even at a global alpha of 255.
    std::fill_n(masked.Alpha(), masked.StridePixels() * 3, 200);
    for (const BadRectangleCase& c : cases) {
        for (bool keepAspect : { false, true }) {
            for (int alpha : { 255, 100 }) {
                Surface surface = MakeCanvas(7, 5);
                DrawTarget target(surface);
                // The target allows columns 1 to 5 and rows 1 to 3, which leaves a frame one pixel
                // wide that no routine may touch, whatever the case's own clip says.
                target.IntersectClip({ 1, 1, 6, 4 });
                RasterBlitScaled(target, picture, c.destination, c.source, c.clip, keepAspect, alpha);
                // The scaled blit takes the clip as an argument; the other routines know only the
                // clip of their target. The case's clip is therefore worked into a copy.
                DrawTarget clipped = target;
                clipped.IntersectClip(c.clip);
                RasterBlendMask(clipped, masked, { c.destination.left, c.destination.top }, c.source, alpha);
                RasterFillAlpha(clipped, c.destination, 0xFFFFFF, alpha);
                DimSurfaceRect(clipped, c.destination.left, c.destination.top, c.destination.right, c.destination.bottom, 0);
                for (int y = 0; y < 5; ++y) {
                    for (int x = 0; x < 7; ++x) {
                        // Only the frame is checked. What the routines draw inside it for such
                        // rectangles is left open.
                        if (x < 1 || x >= 6 || y < 1 || y >= 4) {
                            ASSERT_EQ(surface.PixelAt(x, y), Sentinel) << c.name << " wrote " << x << "," << y;
                        }
                    }
                }
                EXPECT_TRUE(test::PaddingHolds(surface, Sentinel)) << c.name;
            }
        }
    }
}

TEST(RasterBlendMask, WeighsTheAlphaByteByTheGlobalAlpha)
{
    Surface picture(2, 1, true);
    picture.SetPixel(0, 0, White);
    picture.SetPixel(1, 0, White);
    picture.AlphaRow(0)[0] = 255;
    picture.AlphaRow(0)[1] = 128;
    // This surface is not filled with the sentinel, and the blends below are expected over black.
    Surface surface(2, 2);
    DrawTarget target(surface);
    RasterBlendMask(target, picture, { 0, 0 }, picture.Bounds(), 255);
    // The two alphas are multiplied and divided by 255: 128 * 128 / 255 gives 64, and 255 * 128 /
    // 255 gives 128.
    RasterBlendMask(target, picture, { 0, 1 }, picture.Bounds(), 128);
    EXPECT_EQ(surface.PixelAt(0, 0), White);                           // 255 and 255 copy
    EXPECT_EQ(surface.PixelAt(1, 1), ReferenceBlend(Black, White, 64)); // 128 and 128 give 64
    EXPECT_EQ(surface.PixelAt(0, 1), ReferenceBlend(Black, White, 128));
}

TEST(RasterFillAlpha, AnAlphaAbove255IsNearlyOpaque)
{
    Surface surface(3, 1);
    DrawTarget target(surface);
    // The value 300 is treated as 255 but still goes through the blend, whose full weight is 256.
    // White over black therefore ends just short of white, unlike a plain copy.
    RasterFillAlpha(target, { 0, 0, 3, 1 }, 0xFFFFFF, 300);
    EXPECT_EQ(surface.PixelAt(1, 0), ReferenceBlend(Black, White, 255));
    EXPECT_NE(surface.PixelAt(1, 0), White);
}

TEST(DimSurfaceRect, MovesEveryPixelHalfWayWithOddWidthsAndCornersInAnyOrder)
{
    // Odd surface width, odd x: every pixel of the rectangle and none other.
    for (Rect corners : { Rect { 1, 1, 6, 4 }, Rect { 6, 4, 1, 1 }, Rect { 6, 1, 1, 4 } }) {
        Surface surface = MakeCanvas(7, 5);
        DrawTarget target(surface);
        DimSurfaceRect(target, corners.left, corners.top, corners.right, corners.bottom, 0xFFFFFF);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                bool inside = x >= 1 && x < 6 && y >= 1 && y < 4;
                // Half way is a weight of 127 here, not 128, and the right and bottom edges do not
                // belong to the rectangle.
                ASSERT_EQ(surface.PixelAt(x, y), inside ? ReferenceBlend(Sentinel, White, 127) : Sentinel) << x << "," << y;
            }
        }
        EXPECT_TRUE(test::PaddingHolds(surface, Sentinel));
    }
}

TEST(FillSolidRect, FillsWithTheColourReference)
{
    Surface surface = MakeCanvas(3, 2);
    DrawTarget target(surface);
    // The colour reference keeps red in its low byte, so 0x0000FF is red, not blue. The rectangle
    // reaches past the surface and is cut at its edges.
    FillSolidRect(target, { 0, 1, 9, 9 }, 0x0000FF);
    EXPECT_EQ(surface.PixelAt(2, 1), Rgb565(255, 0, 0));
    EXPECT_EQ(surface.PixelAt(2, 0), Sentinel);
}

// Perspective: a picture with a distinct colour per row, drawn over a sentinel background.
struct PerspectiveResult {
    // The row fields start at opposite extremes, so the first changed row sets both top and
    // bottom. They keep these values when nothing was drawn.
    std::set<int> columns;   // columns that changed
    int leftTop { INT_MAX }; // topmost and bottommost changed rows at the strip's left and right edges
    int leftBottom { -1 };
    int rightTop { INT_MAX };
    int rightBottom { -1 };
};

// A pixel counts as changed when it differs from the sentinel, so the picture drawn must not
// contain that colour.
PerspectiveResult Measure(const Surface& surface)
{
    PerspectiveResult result;
    for (int x = 0; x < surface.Width(); ++x) {
        for (int y = 0; y < surface.Height(); ++y) {
            if (surface.PixelAt(x, y) != Sentinel)
                result.columns.insert(x);
        }
    }
    // An empty set has no first or last column to look at, so the edges can be measured only after
    // this check.
    if (result.columns.empty())
        return result;
    auto extent = [&](int x, int& top, int& bottom) {
        for (int y = 0; y < surface.Height(); ++y) {
            if (surface.PixelAt(x, y) != Sentinel) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    };
    extent(*result.columns.begin(), result.leftTop, result.leftBottom);
    extent(*result.columns.rbegin(), result.rightTop, result.rightBottom);
    return result;
}

PerspectiveBlit Flat(int width, int rows, int depth, int anchor = 0)
{
    // Places the whole picture with its bottom edge at the given row count. Fields not set here
    // keep the defaults of PerspectiveBlit.
    PerspectiveBlit blit;
    blit.destinationBottom = rows;
    blit.visibleWidth = width;
    blit.visibleRows = rows;
    blit.depth = depth;
    blit.anchor = anchor;
    return blit;
}

TEST(RasterBlitPerspective, DepthZeroCopiesAllRowsButTheBottomOne)
{
    Surface picture(40, 30);
    // Every row is white, so the only difference that can show in the bottom row is the weight of
    // its blend.
    DrawTarget(picture).FillRect({ 0, 0, 40, 30 }, White);
    Surface surface(40, 30);
    DrawTarget target(surface);
    RasterBlitPerspective(target, picture, Flat(40, 30, 0));
    EXPECT_EQ(surface.PixelAt(0, 0), White);
    EXPECT_EQ(surface.PixelAt(39, 28), White);
    // The bottom edge is blended at 255/256 over the background.
    EXPECT_EQ(surface.PixelAt(20, 29), ReferenceBlend(Black, White, 255));
}

struct WidthCase {
    int depth;
    int expectedWidth;
};

TEST(RasterBlitPerspective, ProjectedWidthFollowsTheDepth)
{
    // The widths follow 100 * |500 - |depth|| / 500, but do not drop below 5 here: 250 gives 50,
    // 499 would give 0 and is drawn 5 wide, and beyond 500 the strip widens again, so 750 gives
    // 50.
    const WidthCase cases[] = { { 0, 100 }, { -250, 50 }, { 250, 50 }, { 500, 5 }, { -500, 5 }, { 750, 50 }, { 499, 5 } };
    Surface picture = MakeNumbered(100, 40);
    for (const WidthCase& c : cases) {
        Surface surface = MakeCanvas(100, 40);
        DrawTarget target(surface);
        RasterBlitPerspective(target, picture, Flat(100, 40, c.depth));
        PerspectiveResult result = Measure(surface);
        ASSERT_FALSE(result.columns.empty()) << c.depth;
        EXPECT_EQ(static_cast<int>(result.columns.size()), c.expectedWidth) << c.depth;
        EXPECT_EQ(*result.columns.begin(), 0) << c.depth;
    }
    // Anchors: centre and right.
    for (int anchor : { 1, 2 }) {
        Surface surface = MakeCanvas(100, 40);
        DrawTarget target(surface);
        RasterBlitPerspective(target, picture, Flat(100, 40, -250, anchor));
        // The strip is 50 of the 100 columns wide. Centring leaves 25 free on the left, and
        // aligning to the right leaves all 50 there.
        EXPECT_EQ(*Measure(surface).columns.begin(), anchor == 1 ? 25 : 50);
    }
}

TEST(RasterBlitPerspective, TheFarEdgeIsShortenedAtTopAndBottom)
{
    // depth -250 over 300 rows: the left edge's corners are pulled 41 rows toward the middle, the right edge keeps its height.
    Surface picture = MakeNumbered(60, 300);
    Surface surface = MakeCanvas(60, 300);
    DrawTarget target(surface);
    RasterBlitPerspective(target, picture, Flat(60, 300, -250));
    PerspectiveResult left = Measure(surface);
    // The tolerance of 3 rows allows for rounding along the slanted edge; what matters is that top
    // and bottom move in by the same amount.
    EXPECT_NEAR(left.leftTop, 41, 3);
    EXPECT_NEAR(299 - left.leftBottom, 41, 3);
    EXPECT_LE(left.rightTop, 1);
    EXPECT_GE(left.rightBottom, 298);

    // Positive depth mirrors it: the right edge is far, and the bottom row stays attached to the picture.
    Surface mirrored = MakeCanvas(60, 300);
    DrawTarget mirroredTarget(mirrored);
    RasterBlitPerspective(mirroredTarget, picture, Flat(60, 300, 250));
    PerspectiveResult right = Measure(mirrored);
    EXPECT_NEAR(right.rightTop, 41, 3);
    EXPECT_NEAR(299 - right.rightBottom, 41, 3);
    EXPECT_LE(right.leftTop, 1);
    EXPECT_GE(right.leftBottom, 298);
    for (int x : right.columns) {
        // Every column is one unbroken run: no row detached from the rest.
        int first = -1, last = -1, count = 0;
        for (int y = 0; y < 300; ++y) {
            if (mirrored.PixelAt(x, y) != Sentinel) {
                first = first < 0 ? y : first;
                last = y;
                ++count;
            }
        }
        // With no gaps, the number of changed rows equals the span from first to last. A bottom
        // row drawn apart from a shortened column would make the span larger than the count.
        ASSERT_EQ(count, last - first + 1) << "column " << x;
    }
}

TEST(RasterBlitPerspective, StaysInsideTheClipAndTheSurface)
{
    Surface picture = MakeNumbered(50, 50);
    // INT_MIN has no positive counterpart in an int, so the depth cannot simply be negated. Anchor
    // 7 is none of the three used above and must still stay within bounds.
    for (int depth : { -1000000, -300, 0, 300, 2000, INT_MAX, INT_MIN }) {
        for (int anchor : { 0, 1, 2, 7 }) {
            Surface surface = MakeCanvas(31, 21);
            DrawTarget target(surface);
            target.IntersectClip({ 2, 3, 29, 19 });
            PerspectiveBlit blit = Flat(50, 50, depth, anchor);
            // At depth 0 the 50 by 50 picture then reaches past every side of the 31 by 21
            // surface, so each edge of the clip has something to cut off.
            blit.destinationX = -7;
            blit.destinationBottom = 30;
            RasterBlitPerspective(target, picture, blit);
            for (int y = 0; y < 21; ++y) {
                for (int x = 0; x < 31; ++x) {
                    if (x < 2 || x >= 29 || y < 3 || y >= 19) {
                        ASSERT_EQ(surface.PixelAt(x, y), Sentinel) << depth << " " << x << "," << y;
                    }
                }
            }
            EXPECT_TRUE(test::PaddingHolds(surface, Sentinel));
        }
    }
}

}
}
