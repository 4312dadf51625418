#include "CanvasTestSupport.h"
#include "graphics/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

namespace nimbrel {
namespace {

using test::MakeCanvas;
using test::ReferenceBlend;
using test::Sentinel;

// What each pixel may be: the perspective blit as it was first written, row by
// row, blending every pixel between two source rows, and beside every pixel it
// wrote the values the column-wise blit may give there instead: the pixel
// itself, or where it blended a source row with the row below, that row's own
// source pixel (which the column-wise blit copies in place of the blend); an
// edge blended over the pixel beneath it allows that blend over any value
// allowed beneath. Each pixel also records whether a blend of two source rows
// lies in it, the only places the two blits may differ.
struct Allowed {
    // The few values one pixel may take (at most two, or three over an edge), kept in place: the
    // reference test checks every pixel of hundreds of blits.
    struct Values {
        std::array<Pixel565, 4> items {};
        uint8_t count { 0 };
        Values() = default;
        Values(std::initializer_list<Pixel565> values)
        {
            for (Pixel565 value : values)
                insert(value);
        }
        void insert(Pixel565 value)
        {
            if (!contains(value) && count < items.size())
                items[count++] = value;
        }
        bool contains(Pixel565 value) const { return std::find(items.begin(), items.begin() + count, value) != items.begin() + count; }
        const Pixel565* begin() const { return items.data(); }
        const Pixel565* end() const { return items.data() + count; }
    };
    std::vector<Values> values;
    std::vector<uint8_t> blended;
    int width { 0 };
    Values& At(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
    uint8_t& BlendedAt(int x, int y) { return blended[static_cast<size_t>(y) * width + x]; }
};

void BlitByRows(Surface& surface, const Surface& source, const PerspectiveBlit& blit, Allowed& allowed)
{
    const int e = blit.visibleWidth;
    const int f = blit.visibleRows;
    if (e <= 0 || f <= 0 || !source.IsValid())
        return;
    const int64_t depth = std::clamp(blit.depth, -1000000, 1000000);
    const int64_t projected = std::max<int64_t>(5, std::abs(500 - std::abs(depth)) * e / 500);
    if (projected > 1 << 24)
        return;
    const int i = static_cast<int>(projected);
    int64_t x = blit.destinationX;
    if (blit.anchor == 1)
        x += (int64_t(e) - i) / 2;
    else if (blit.anchor == 2)
        x += int64_t(e) - i;
    const int64_t bottom = blit.destinationBottom;
    const int64_t rowTop = std::max<int64_t>(0, bottom - f);
    const int64_t rowBottom = std::min<int64_t>(surface.Height(), bottom);
    if (rowTop >= rowBottom || x >= surface.Width() || x + i <= 0)
        return;
    static const double Linear[2] = { 0.0, 1.0 };
    const std::vector<int> columns = BuildEasingTable(0, e, i + 1, Linear, 2);
    const int kFirst = static_cast<int>(std::max<int64_t>(0, -x));
    const int kEnd = static_cast<int>(std::min<int64_t>(i, surface.Width() - x));
    const int s = static_cast<int>(int64_t(f) * depth / 1800);
    const std::vector<int> slant = BuildEasingTable(-s, s, f + 2, Linear, 2);
    std::vector<int> sourceColumns(static_cast<size_t>(i), -1);
    for (int k = kFirst; k < kEnd; ++k) {
        int64_t column = int64_t(blit.sourceX) + columns[k];
        if (column >= 0 && column < source.Width())
            sourceColumns[k] = static_cast<int>(column);
    }
    auto sourceRow = [&](int r) -> const Pixel565* {
        int64_t row = int64_t(source.Height()) - 1 - blit.sourceBottom - r;
        return row >= 0 && row < source.Height() ? source.Row(static_cast<int>(row)) : nullptr;
    };
    constexpr int64_t One = int64_t(1) << 17;
    struct Ramp {
        int64_t start;
        int64_t step;
    };
    auto ramp = [&](int r) {
        int64_t step = (-int64_t(slant[r]) * One) / i;
        return Ramp { depth < 0 ? int64_t(slant[r]) * One : int64_t(blit.sourceX) * step, step };
    };
    auto landing = [&](const Ramp& line, int r, int k, int& f8, int& y) -> Pixel565* {
        int64_t position = line.start + (int64_t(k) + 1) * line.step;
        f8 = static_cast<int>((std::abs(position) % One) * 255 >> 17);
        int64_t row = bottom - 1 - r - position / One;
        if (row < rowTop || row >= rowBottom)
            return nullptr;
        y = static_cast<int>(row);
        return surface.Row(y) + (x + k);
    };
    std::vector<Pixel565> saved(static_cast<size_t>(i));
    std::vector<uint8_t> hasSaved(static_cast<size_t>(i), 0);
    const Ramp bottomRamp = ramp(0);
    for (int k = kFirst; k < kEnd; ++k) {
        int f8, y;
        if (Pixel565* d = landing(bottomRamp, 0, k, f8, y)) {
            saved[k] = *d;
            hasSaved[k] = 1;
        }
    }
    for (int r = 1; r < f; ++r) {
        const Pixel565* row = sourceRow(r);
        if (!row)
            continue;
        const Pixel565* rowBelow = sourceRow(r - 1);
        const Ramp line = ramp(r);
        const bool flat = line.step == 0;
        const bool reverse = (slant[r] > 0 && depth < 0) || (slant[r] < 0 && depth > 0);
        for (int k = kFirst; k < kEnd; ++k) {
            const int column = sourceColumns[k];
            int f8, y;
            Pixel565* d = landing(line, r, k, f8, y);
            if (!d || column < 0)
                continue;
            Allowed::Values& values = allowed.At(static_cast<int>(x + k), y);
            uint8_t& blended = allowed.BlendedAt(static_cast<int>(x + k), y);
            const Pixel565 pixel = row[column];
            if (flat) {
                *d = pixel;
                values = { pixel };
                blended = 0;
            } else if (r == f - 1) {
                // Blended over what lies beneath, which may itself hold a blend.
                Allowed::Values over;
                for (Pixel565 beneath : values)
                    over.insert(ReferenceBlend(beneath, pixel, 255 - f8));
                *d = ReferenceBlend(*d, pixel, 255 - f8);
                values = over;
            } else {
                const Pixel565 below = rowBelow ? rowBelow[column] : pixel;
                *d = ReferenceBlend(below, pixel, reverse ? 255 - f8 : f8);
                values = { *d, pixel };
                blended = 1;
            }
        }
    }
    if (const Pixel565* row = sourceRow(0)) {
        for (int k = kFirst; k < kEnd; ++k) {
            int f8, y;
            Pixel565* d = landing(bottomRamp, 0, k, f8, y);
            if (d && hasSaved[k] && sourceColumns[k] >= 0) {
                *d = ReferenceBlend(saved[k], row[sourceColumns[k]], 255 - f8);
                allowed.At(static_cast<int>(x + k), y) = { *d };
                allowed.BlendedAt(static_cast<int>(x + k), y) = 0;
            }
        }
    }
}

// A picture of noise: every pixel differs from its neighbours above and below.
Surface Noise(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    Surface surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface.SetPixel(x, y, static_cast<Pixel565>(random()));
    return surface;
}

struct Checked {
    int differing { 0 };
    // Pixels that differ where no blend of two source rows lies.
    int differingUnblended { 0 };
    int drawn { 0 };
};

// Draws the blit both ways over the same background: every pixel of the
// column-wise blit must be one its reference allows, and nothing else changes.
Checked Check(const Surface& picture, const PerspectiveBlit& blit, int width, int height, const char* what)
{
    Surface reference = MakeCanvas(width, height);
    Surface columnWise = MakeCanvas(width, height);
    Allowed allowed;
    allowed.width = width;
    allowed.values.resize(static_cast<size_t>(width) * height);
    allowed.blended.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            allowed.At(x, y) = { Sentinel };
    BlitByRows(reference, picture, blit, allowed);
    DrawTarget target(columnWise);
    RasterBlitPerspective(target, picture, blit);
    Checked checked;
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel565 pixel = columnWise.PixelAt(x, y);
            // The first few pixels a blit got wrong are named; the count says how many more.
            if (!allowed.At(x, y).contains(pixel) && ++wrong <= 5)
                ADD_FAILURE() << what << " at " << x << "," << y;
            if (pixel != reference.PixelAt(x, y)) {
                ++checked.differing;
                checked.differingUnblended += allowed.BlendedAt(x, y) ? 0 : 1;
            }
            if (reference.PixelAt(x, y) != Sentinel)
                ++checked.drawn;
        }
    }
    EXPECT_EQ(wrong, 0) << what;
    EXPECT_TRUE(test::PaddingHolds(columnWise, Sentinel)) << what;
    return checked;
}

TEST(PerspectiveColumns, EveryPixelIsTheRowByRowOneOrASourcePixelItBlended)
{
    const Surface picture = Noise(120, 160, 5);
    const int depths[] = { 0, -1, 1, -75, 75, -150, 150, -250, 250, -499, 499, -500, 500, -750, 750, -900, 900, -1799, 1800, -1000000, 1000000 };
    Checked all;
    // A screen as wide as the picture shares its stride, which takes the run-by-run copy.
    for (int depth : depths) {
        for (int anchor : { 0, 1, 2 }) {
            for (auto [sourceX, screenWidth] : { std::pair { 0, 130 }, std::pair { 37, 130 }, std::pair { 0, 120 }, std::pair { 37, 120 } }) {
                PerspectiveBlit blit;
                blit.sourceX = sourceX;
                blit.visibleWidth = 120 - sourceX;
                blit.visibleRows = 160;
                blit.destinationX = sourceX / 2;
                blit.destinationBottom = 150;
                blit.depth = depth;
                blit.anchor = anchor;
                const std::string what = "depth " + std::to_string(depth) + " anchor " + std::to_string(anchor) + " x " + std::to_string(sourceX)
                    + " screen " + std::to_string(screenWidth);
                const Checked checked = Check(picture, blit, screenWidth, 150, what.c_str());
                all.differing += checked.differing;
                all.differingUnblended += checked.differingUnblended;
                all.drawn += checked.drawn;
            }
        }
    }
    // Only where a row falls between two source rows may a pixel differ: on a
    // picture of noise that is most of a tilted card, but never anywhere else.
    EXPECT_EQ(all.differingUnblended, 0) << all.differing << " of " << all.drawn << " pixels differ";
    EXPECT_GT(all.differing, 0) << "the blends were never taken apart, so the test saw no tilted row";
}

TEST(PerspectiveColumns, PicturesCutAtTheBottomShortStripsAndStripsOffTheScreenStayAsTheyWere)
{
    const Surface picture = Noise(40, 50, 9);
    struct Case {
        const char* what;
        int rows;
        int sourceBottom;
        int destinationX;
        int destinationBottom;
    };
    const Case cases[] = {
        { "one row", 1, 0, 0, 30 },
        { "two rows", 2, 0, 0, 30 },
        { "three rows", 3, 0, 0, 30 },
        { "cut at the bottom", 40, 10, 0, 45 },
        { "rows beyond the picture", 50, -5, 0, 45 },
        { "above the screen", 50, 0, 0, 20 },
        { "below the screen", 50, 0, 0, 70 },
        { "left of the screen", 50, 0, -30, 45 },
        { "right of the screen", 50, 0, 25, 45 },
    };
    for (const Case& c : cases) {
        for (int depth : { -300, -40, 0, 40, 300 }) {
            PerspectiveBlit blit;
            blit.visibleWidth = 40;
            blit.visibleRows = c.rows;
            blit.sourceBottom = c.sourceBottom;
            blit.destinationX = c.destinationX;
            blit.destinationBottom = c.destinationBottom;
            blit.depth = depth;
            Check(picture, blit, 45, 48, (std::string(c.what) + " depth " + std::to_string(depth)).c_str());
        }
    }
}

}
}
