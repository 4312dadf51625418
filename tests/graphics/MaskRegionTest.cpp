/*
 * Draws small black and white masks from text, turns them into regions and compares the
 * rectangles. A white run gives one rectangle a single row high, listed left to right and top to
 * bottom, and equal runs in neighbouring rows are not merged. The later tests cover rows wider
 * than 32 pixels and sizes that do not match the mask.
 */
#include "CanvasTestSupport.h"

#include "graphics/MaskRegion.h"
#include "platform/drawing/DrawTarget.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

using test::White;

// A mask from rows of '#' (white) and '.' (black).
Surface MakeMask(const std::vector<std::string>& rows)
{
    // The first row sets the width, so there must be at least one row and the others must be no
    // longer. A '~' gives a light grey that must not count as white.
    Surface mask(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x)
            mask.SetPixel(int(x), int(y), rows[y][x] == '#' ? White : rows[y][x] == '~' ? Rgb565(250, 250, 250) : 0);
    }
    return mask;
}

struct MaskCase {
    const char* name;
    std::vector<std::string> rows;
    MaskRegionResult result;
    std::vector<Rect> rects;
};

TEST(CreateRegionFromMask, GivesOneRectanglePerWhiteRunRowByRow)
{
    const MaskCase cases[] = {
        { "all white", { "###", "###" }, MaskRegionOk, { { 0, 0, 3, 1 }, { 0, 1, 3, 2 } } },
        { "white black white", { "#.#" }, MaskRegionOk, { { 0, 0, 1, 1 }, { 2, 0, 3, 1 } } },
        { "runs to the edge", { "..##", "#..." }, MaskRegionOk, { { 2, 0, 4, 1 }, { 0, 1, 1, 2 } } },
        { "nearly white is outside", { "#~#" }, MaskRegionOk, { { 0, 0, 1, 1 }, { 2, 0, 3, 1 } } },
        { "all black", { "...", "..." }, MaskRegionEmpty, {} },
    };
    for (const MaskCase& c : cases) {
        Surface mask = MakeMask(c.rows);
        // The region starts with a rectangle of its own, which has to be gone afterwards even when
        // the mask is all black.
        Region region({ { 9, 9, 10, 10 } });
        EXPECT_EQ(CreateRegionFromMask(mask, region, mask.Width(), mask.Height()), c.result) << c.name;
        EXPECT_EQ(region.Rects(), c.rects) << c.name;
    }
}

TEST(CreateRegionFromMask, ReadsWideRowsToTheirLastPixel)
{
    // 33 pixels: the last one lies past the first 32.
    std::string row(33, '.');
    row[32] = '#';
    row[0] = '#';
    Surface mask = MakeMask({ row });
    Region region;
    ASSERT_EQ(CreateRegionFromMask(mask, region, 33, 1), MaskRegionOk);
    EXPECT_EQ(region.Rects(), (std::vector<Rect> { { 0, 0, 1, 1 }, { 32, 0, 33, 1 } }));
    EXPECT_TRUE(region.Contains({ 32, 0 }));
    // The pixel just before the last one shows that the gap between the two runs is kept.
    EXPECT_FALSE(region.Contains({ 31, 0 }));
}

TEST(CreateRegionFromMask, RefusesMissingMasksAndReadsOnlyWhatTheMaskHas)
{
    Region region;
    EXPECT_EQ(CreateRegionFromMask(Surface(), region, 10, 10), MaskRegionFailed);
    Surface mask = MakeMask({ "##", "##" });
    EXPECT_EQ(CreateRegionFromMask(mask, region, 0, 2), MaskRegionFailed);
    EXPECT_EQ(CreateRegionFromMask(mask, region, -5, -5), MaskRegionFailed);
    // The refused calls have left the region empty.
    EXPECT_TRUE(region.IsEmpty());
    // A size beyond the mask is cut to its 2 by 2 pixels, while a smaller one, as below, reads
    // just that corner.
    ASSERT_EQ(CreateRegionFromMask(mask, region, 1000, 1000), MaskRegionOk);
    EXPECT_EQ(region.Bounds(), (Rect { 0, 0, 2, 2 }));
    ASSERT_EQ(CreateRegionFromMask(mask, region, 1, 1), MaskRegionOk);
    EXPECT_EQ(region.Rects(), (std::vector<Rect> { { 0, 0, 1, 1 } }));
}

}
}
