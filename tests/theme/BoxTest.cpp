/*
 * Checks how a box text such as "10,10,-10,-10" turns into a rectangle inside a reference
 * rectangle. Each test sets a screen size first, because the "p" unit and the result for malformed
 * text depend on it. It then builds a Box and compares what Resolve gives with edges worked out by
 * hand. Auto boxes also take a content size, which FixedChildren supplies.
 */
#include "support/ScopedScreen.h"
#include "theme/Box.h"

#include <climits>
#include <gtest/gtest.h>

namespace nimbrel {
namespace {

class FixedChildren : public IChildrenBounds {
public:
    explicit FixedChildren(Rect bounds) : m_bounds(bounds) {}
    Rect GetChildrenBounds() const override { return m_bounds; }

private:
    Rect m_bounds;
};

// Cuts each UTF-16 unit to one char, which is enough for the ASCII case texts it puts into failure
// messages.
std::string Narrow(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

// 200 wide and 400 high with its corner away from zero, so a result that forgets the corner or
// swaps the axes does not match.
const Rect Reference { 10, 20, 210, 420 };

TEST(Box, PiecesResolveAsOffsetsPercentagesAndFarEdgeCounts)
{
    // At width 480 one "p" is two pixels, so -40p ends 80 above the bottom: 420 - 80 = 340. A
    // minus counts from the far edge for plain and "p" numbers only; -10% is 10 - 20 = -10. "-0"
    // is zero and stays at the near edge. A unit before the digits makes the piece zero.
    test::ScopedScreen screen(480, 640);
    struct Case {
        std::u16string text;
        Rect expected;
    } cases[] = {
        { u"0%,0%,100%,100%", Reference },
        { u"10,10,-10,-10", { 20, 30, 200, 410 } },
        { u"0,-40p,100%,100%", { 10, 340, 210, 420 } },
        { u"50%,0,-0,20", { 110, 20, 10, 40 } },
        { u"25%,50%,75%,-1", { 60, 220, 160, 419 } },
        { u"-10%,0,110%,0", { -10, 20, 230, 20 } },
        { u"p5,%5,5p,5%", { 10, 20, 20, 40 } },
        { u"33%,33%,66%,66%", { 76, 152, 142, 284 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Box(c.text).Resolve(Reference), c.expected) << Narrow(c.text);
}

TEST(Box, ThePixelUnitAppliesToEachPieceOnItsOwn)
{
    {
        test::ScopedScreen screen(240, 320);
        EXPECT_EQ(Box(u"5p,5,10p,10").Resolve(Rect { 0, 0, 100, 100 }), (Rect { 5, 5, 10, 10 }));
    }
    test::ScopedScreen screen(480, 640);
    EXPECT_EQ(Box(u"5p,5,10p,10").Resolve(Rect { 0, 0, 100, 100 }), (Rect { 10, 5, 20, 10 }));
}

TEST(Box, AMalformedBoxIsTheScreenSizeAtTheReferenceCorner)
{
    // The corner stays at 10,20 and the size is 240 by 320, hence 250 and 340. A bare "auto" and
    // "xauto(left)" are malformed too.
    test::ScopedScreen screen(240, 320);
    for (std::u16string text : { u"10,20,30", u"", u"1,2,3,4,5", u"garbage", u"auto", u"xauto(left)" })
        EXPECT_EQ(Box(text).Resolve(Reference), (Rect { 10, 20, 250, 340 })) << Narrow(text);
}

TEST(Box, AutoBoxesTakeTheContentSizeAndAlign)
{
    test::ScopedScreen screen(240, 320);
    // Content of 40 by 30 is centred at 10 + (200 - 40) / 2 = 90 and 20 + (400 - 30) / 2 = 205.
    // Left wins over right and top over bottom. "Left" and " top" match no word, so that box is
    // centred both ways.
    FixedChildren children({ 0, 0, 40, 30 });
    struct Case {
        std::u16string text;
        Rect expected;
    } cases[] = {
        { u"auto(right,bottom)", { 170, 390, 210, 420 } },
        { u"auto()", { 90, 205, 130, 235 } },
        { u"auto(left,right)", { 10, 205, 50, 235 } },
        { u"auto(top,bottom,left)", { 10, 20, 50, 50 } },
        { u"auto(Left, top)", { 90, 205, 130, 235 } },
        { u"fill(#FF0000),auto(top)", { 90, 20, 130, 50 } },
    };
    for (const auto& c : cases) {
        Box box(c.text);
        EXPECT_TRUE(box.IsAuto()) << Narrow(c.text);
        EXPECT_EQ(box.Resolve(Reference, &children), c.expected) << Narrow(c.text);
        EXPECT_EQ(box.Resolve(Reference), Reference) << "without a container the reference itself";
    }
}

TEST(Box, ExtremeValuesSaturateInsteadOfOverflowing)
{
    test::ScopedScreen screen(480, 640);
    // Width and height are exactly INT_MAX, the most an int can hold, so percentages above 100
    // leave the range.
    Rect wide { INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2 };
    Rect r = Box(u"99999999999%,-99999999999,2147483647p,-2147483648%").Resolve(wide);
    EXPECT_EQ(r.left, INT_MAX);
    EXPECT_EQ(r.top, INT_MAX / 2 + INT_MIN);
    EXPECT_EQ(r.right, INT_MIN / 2 + INT_MAX);
    EXPECT_EQ(r.bottom, INT_MIN);
    EXPECT_EQ(Box(u"2147483647,0,-2147483648,0").Resolve(Rect { 10, 0, -10, 0 }), (Rect { INT_MAX, 0, INT_MIN, 0 }));
    FixedChildren huge({ INT_MIN, INT_MIN, INT_MAX, INT_MAX });
    // This content is 2^32 - 1 wide, more than an int holds, yet the right edge must stay on the
    // reference's.
    Rect automatic = Box(u"auto(right)").Resolve(Reference, &huge);
    EXPECT_EQ(automatic.right, 210);
}

TEST(Box, ResolveWritesAndReturnsTheCallersRectangle)
{
    test::ScopedScreen screen(240, 320);
    Box box(u"1,2,3,4");
    Rect out;
    const Rect& returned = box.Resolve(out, Rect { 0, 0, 10, 10 });
    EXPECT_EQ(&returned, &out);
    EXPECT_EQ(out, (Rect { 1, 2, 3, 4 }));
}

}
}
