// Pictures drawn into rectangles at and beyond the int limits: the part on the
// surface or nothing, never a wrapped position and never memory outside it.
#include "CanvasTestSupport.h"

#include "graphics/Image.h"
#include "graphics/Raster.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace nimbrel {
namespace {

using test::Sentinel;

// The width is 2^32 - 1, which does not fit an int, so right - left computed in int would
// overflow.
constexpr Rect Everything { INT_MIN, INT_MIN, INT_MAX, INT_MAX };
// Cuts nothing away, which leaves the surface's own edges as the limit on what may be written.
constexpr Rect NoClip { INT_MIN, INT_MIN, INT_MAX, INT_MAX };

Pixel565 PicturePixel(int x, int y)
{
    // The row goes in from bit 11 and the column from bit 5, so (3, 2) gives 0x1800 + 0x80 + 1 =
    // 0x1881. The low five bits are 1 while Sentinel's are 0x14, so a picture pixel cannot pass
    // for an untouched one.
    return static_cast<Pixel565>(0x800 * (y + 1) + 0x20 * (x + 1) + 1);
}

// A 4x3 picture whose pixels all differ, with an alpha layer when asked.
std::unique_ptr<Image> MakePicture(bool alpha)
{
    auto image = std::make_unique<Image>(4, 3);
    Surface& surface = image->GetSurface();
    if (alpha) {
        surface.AddAlpha();
        // The fill runs over the whole stride, padding included. With full alpha everywhere the
        // picture should draw the same pixels as its opaque twin, so the tests can share
        // expectations.
        std::memset(surface.Alpha(), 0xFF, static_cast<size_t>(surface.StridePixels()) * surface.Height());
    }
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x)
            surface.SetPixel(x, y, PicturePixel(x, y));
    }
    return image;
}

// Looks at visible pixels alone; the bytes between the width and the stride are left to
// PaddingHolds.
bool Untouched(const Surface& surface)
{
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            if (surface.PixelAt(x, y) != Sentinel)
                return false;
        }
    }
    return true;
}

struct NothingCase {
    const char* name;
    std::function<void(const Image&, DrawTarget&)> draw;
};

// Runs each drawing call on rectangles that have no area or whose picture lands off the surface.
// The far quarter, for example, has its middle near 2^30, far right of and below a 7 by 5 canvas.
TEST(ImageExtremeRect, RectanglesFarOffEmptyOrInvertedDrawNothing)
{
    const NothingCase cases[] = {
        { "fitted into an inverted rectangle", [](const Image& i, DrawTarget& t) { i.DrawFitted(t, { INT_MAX, INT_MAX, INT_MIN, INT_MIN }, NoClip); } },
        { "fitted into a rectangle empty at the limit", [](const Image& i, DrawTarget& t) { i.DrawFitted(t, { INT_MIN, 0, INT_MIN, INT_MAX }, NoClip); } },
        { "fitted into the far quarter", [](const Image& i, DrawTarget& t) { i.DrawFitted(t, { 0, 0, INT_MAX, INT_MAX }, NoClip); } },
        { "fitted into a sliver at the limit", [](const Image& i, DrawTarget& t) { i.DrawFitted(t, { INT_MIN, 0, INT_MIN + 1, INT_MAX }, NoClip); } },
        { "at the highest corner", [](const Image& i, DrawTarget& t) { i.DrawAt(t, INT_MAX - 1, INT_MAX - 1, NoClip); } },
        { "at the lowest corner", [](const Image& i, DrawTarget& t) { i.DrawAtAlpha(t, INT_MIN, INT_MIN, NoClip, 128); } },
        { "stretched over an inverted rectangle", [](const Image& i, DrawTarget& t) { i.Draw(t, { INT_MAX, 0, INT_MIN, 4 }, NoClip, true, true, 255); } },
        { "perspective into an inverted rectangle", [](const Image& i, DrawTarget& t) { i.DrawPerspective(t, { INT_MAX, INT_MAX, INT_MIN, INT_MIN }, NoClip, 100, 1); } },
        { "perspective far off", [](const Image& i, DrawTarget& t) { i.DrawPerspective(t, { INT_MAX - 9, 0, INT_MAX, 4 }, NoClip, -300, 2); } },
    };
    // Pictures with and without an alpha layer are drawn differently, so both go through the whole
    // table.
    for (bool alpha : { false, true }) {
        auto picture = MakePicture(alpha);
        for (const NothingCase& c : cases) {
            // A new canvas for each case ties a stray pixel to the case that drew it.
            Surface surface = test::MakeCanvas(7, 5);
            DrawTarget target(surface);
            c.draw(*picture, target);
            std::string what = std::string(c.name) + (alpha ? " (with alpha)" : "");
            EXPECT_TRUE(Untouched(surface)) << what;
            EXPECT_TRUE(test::PaddingHolds(surface, Sentinel)) << what;
        }
    }
}

TEST(ImageExtremeRect, APictureCentredInTheWidestRectangleLandsOnItsMiddle)
{
    // The middle of INT_MIN..INT_MAX lies at -0.5: a 4x3 picture starts at (-3, -2)
    // after rounding down, so the surface's first pixel shows the picture's (3, 2).
    for (bool alpha : { false, true }) {
        auto picture = MakePicture(alpha);
        // The picture is smaller than the rectangle, so fitting has no reason to shrink it and
        // must land where centring does.
        for (bool fitted : { true, false }) {
            Surface surface = test::MakeCanvas(7, 5);
            DrawTarget target(surface);
            if (fitted)
                picture->DrawFitted(target, Everything, NoClip);
            else
                picture->DrawCentered(target, Everything, NoClip);
            // The picture covers columns -3 to 0 and rows -2 to 0, so it meets the surface at (0,
            // 0) and nowhere else.
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 7; ++x)
                    ASSERT_EQ(surface.PixelAt(x, y), x == 0 && y == 0 ? PicturePixel(3, 2) : Sentinel)
                        << (fitted ? "fitted " : "centred ") << alpha << " at " << x << "," << y;
            }
        }
    }
}

// Stretched over the full int range, one of the four source columns spans about 2^30 pixels, so a
// canvas seven pixels wide sees a single colour. Position arithmetic that wrapped would show as a
// change of colour or a gap.
TEST(ImageExtremeRect, APictureStretchedOverEverythingShowsOneOfItsPixelsEverywhere)
{
    auto picture = MakePicture(false);
    for (bool keepAspect : { false, true }) {
        Surface surface = test::MakeCanvas(7, 5);
        DrawTarget target(surface);
        picture->Draw(target, Everything, NoClip, true, keepAspect, 255);
        // The test accepts whichever picture pixel lands here and then holds the rest of the
        // canvas to it.
        const Pixel565 first = surface.PixelAt(0, 0);
        bool fromPicture = false;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x)
                fromPicture = fromPicture || PicturePixel(x, y) == first;
        }
        // Without this check a canvas left at Sentinel would pass the sameness test below.
        EXPECT_TRUE(fromPicture) << keepAspect;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(surface.PixelAt(x, y), first) << keepAspect << " at " << x << "," << y;
        }
        EXPECT_TRUE(test::PaddingHolds(surface, Sentinel));
    }
}

}
}
