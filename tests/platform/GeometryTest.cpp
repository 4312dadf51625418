/*
 * Checks rectangle arithmetic where plain int sums would overflow. Sizes, moves, growth,
 * intersections and unions are compared with hand-worked results, from everyday rectangles up to
 * ones that span the whole int range. The rule throughout is that a result too large for an int
 * stops at INT_MAX or INT_MIN.
 */
#include "platform/drawing/Geometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace nimbrel {
namespace {

struct SizeCase {
    const char* name;
    Rect rect;
    int width;
    int height;
    bool empty;
};

TEST(Rect, SizesOfRectanglesAtTheIntLimitsSaturateInsteadOfWrapping)
{
    // From -1 to INT_MAX - 1 is exactly INT_MAX, the last width that is still exact; from -2 it is
    // one more and stays at INT_MAX. Inverted sides keep their negative size and count as empty,
    // and one side of zero is enough to make a rectangle empty.
    const SizeCase cases[] = {
        { "plain", { 1, 2, 4, 7 }, 3, 5, false },
        { "everything", { INT_MIN, INT_MIN, INT_MAX, INT_MAX }, INT_MAX, INT_MAX, false },
        { "from zero to the top", { 0, 0, INT_MAX, INT_MAX }, INT_MAX, INT_MAX, false },
        { "exactly the widest an int counts", { -1, -1, INT_MAX - 1, INT_MAX - 1 }, INT_MAX, INT_MAX, false },
        { "one more than that", { -2, -2, INT_MAX - 1, INT_MAX - 1 }, INT_MAX, INT_MAX, false },
        { "from the bottom to zero", { INT_MIN, INT_MIN, 0, 0 }, INT_MAX, INT_MAX, false },
        { "inverted across everything", { INT_MAX, INT_MAX, INT_MIN, INT_MIN }, INT_MIN, INT_MIN, true },
        { "inverted by one", { 3, 3, 2, 2 }, -1, -1, true },
        { "empty at the top", { INT_MAX, INT_MAX, INT_MAX, INT_MAX }, 0, 0, true },
        { "empty at the bottom", { INT_MIN, 0, INT_MIN, 5 }, 0, 5, true },
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(c.rect.Width(), c.width) << c.name;
        EXPECT_EQ(c.rect.Height(), c.height) << c.name;
        EXPECT_EQ(c.rect.IsEmpty(), c.empty) << c.name;
    }
}

// One rectangle and one pair of amounts, with the results expected from Offset and from Inflate.
struct MoveCase {
    const char* name;
    Rect rect;
    int dx;
    int dy;
    Rect offset;
    Rect inflated;
};

TEST(Rect, MovesAndGrowthStopAtTheIntLimits)
{
    // Offset adds the amount to both edges, while Inflate subtracts it from left and top and adds
    // it to right and bottom: growing { 1, 2, 4, 7 } by 2 and -1 gives { -1, 3, 6, 6 }. Each edge
    // stops on its own, so a rectangle pushed against a limit gets smaller. INT_MIN has no
    // positive counterpart in an int, so 0 less INT_MIN stops at INT_MAX.
    const MoveCase cases[] = {
        { "plain", { 1, 2, 4, 7 }, 2, -1, { 3, 1, 6, 6 }, { -1, 3, 6, 6 } },
        { "pushed past the top", { 0, 0, INT_MAX - 1, INT_MAX }, 5, 5, { 5, 5, INT_MAX, INT_MAX }, { -5, -5, INT_MAX, INT_MAX } },
        { "pushed past the bottom", { INT_MIN, INT_MIN + 1, 0, 0 }, -5, -5, { INT_MIN, INT_MIN, -5, -5 }, { INT_MIN + 5, INT_MIN + 6, -5, -5 } },
        { "the widest moves", { INT_MIN, INT_MIN, INT_MAX, INT_MAX }, INT_MAX, INT_MIN,
          { -1, INT_MIN, INT_MAX, -1 }, { INT_MIN, 0, INT_MAX, -1 } },
        { "grown by the lowest", { 0, 0, 1, 1 }, INT_MIN, INT_MIN, { INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 1 },
          { INT_MAX, INT_MAX, INT_MIN + 1, INT_MIN + 1 } },
    };
    for (const MoveCase& c : cases) {
        EXPECT_EQ(c.rect.Offset(c.dx, c.dy), c.offset) << c.name;
        EXPECT_EQ(c.rect.Inflate(c.dx, c.dy), c.inflated) << c.name;
    }
    // The right edge stops at the limit, which leaves a width of 2 out of 10. The extra
    // parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(Rect::FromCorner(INT_MAX - 2, INT_MIN, 10, 4), (Rect { INT_MAX - 2, INT_MIN, INT_MAX, INT_MIN + 4 }));
    EXPECT_EQ(Rect::FromCorner(-3, 4, 5, 6), (Rect { -3, 4, 2, 10 }));
}

TEST(Rect, IntersectionsAndUnionsOfExtremeRectanglesStayExact)
{
    const Rect everything { INT_MIN, INT_MIN, INT_MAX, INT_MAX };
    const Rect surface { 0, 0, 5, 4 };
    EXPECT_EQ(everything.Intersect(surface), surface);
    EXPECT_EQ(surface.Intersect(everything), surface);
    // An intersection with nothing in common is the zero rectangle, not an inverted one.
    EXPECT_EQ(surface.Intersect({ INT_MAX, INT_MAX, INT_MIN, INT_MIN }), Rect {});
    EXPECT_EQ(surface.Intersect({ 5, 0, INT_MAX, 4 }), Rect {}) << "touching edges do not overlap";
    EXPECT_EQ(surface.Union({ INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX }), (Rect { 0, 0, INT_MAX, INT_MAX }));
    EXPECT_EQ(surface.Union({ INT_MAX, INT_MAX, INT_MIN, INT_MIN }), surface) << "an inverted side does not count";
}

}
}
