// Painting a list: rows within the clip, bottom anchoring, the empty list and the scroll bar.

#include "ListTestSupport.h"

#include "platform/drawing/Surface.h"
#include "toolkit/PaintContext.h"
#include "toolkit/list/ListSlots.h"
#include "toolkit/list/SimpleItem.h"

namespace nimbrel::test {
namespace {

// Paints lists into off-screen surfaces and checks the result in two ways: through the rectangles
// that recording rows note down when asked to paint, and through pixels read back after plain
// colour fills. A test gives the list its bounds, rows and offset, wraps a surface in a paint
// context and calls Paint with a clip in window coordinates. Colours and boxes come from settings
// lines, which are put in place before the list is built. The expected numbers follow from 40 px
// or 42 px rows in a view about 300 px high.
class ListPaintingTest : public ToolkitTest { };

TEST_F(ListPaintingTest, OnlyTheRowsInsideTheClipArePainted)
{
    RecordingList list({}, { 0, 20, 240, 320 });
    auto rows = AddRows(list, 30, 40);
    // Window y is content y less the offset plus the list's top of 20, so row 5, at content 200,
    // would start at window 120, which the clip's exclusive bottom leaves out.
    list.SetScrollOffset(100);
    Surface surface(240, 320);
    PaintContext context(surface);
    // The clip shows content 130..200 at offset 100: rows 3 and 4 only.
    list.Paint(context, { 0, 50, 240, 120 });
    for (int i = 0; i < 30; ++i) {
        const bool expected = i >= 3 && i <= 4;
        EXPECT_EQ(!rows[i]->painted.empty(), expected) << "row " << i;
    }
    // Row 3 spans content 120..160: window 40..80, as wide as the list.
    ASSERT_EQ(rows[3]->painted.size(), 1u);
    // The rectangle is the whole row, not cut to the clip: it starts at 40 although the clip
    // starts at 50. The width is less than 240 because 1200 px of rows need the scroll bar.
    EXPECT_EQ(rows[3]->painted[0], (Rect { 0, 40, 240 - (IsVgaScreen() ? 12 : 6), 80 }));
}

TEST_F(ListPaintingTest, AScrolledLongListPaintsTheSameRowsWhereverThePaintBefore)
{
    RecordingList list({}, { 0, 0, 240, 300 });
    auto rows = AddRows(list, 200, 40);
    Surface surface(240, 300);
    PaintContext context(surface);
    // Down, up past the earlier start, and after a row above the view grew.
    for (int offset : { 4000, 3000, 6000, 120 }) {
        // The offsets are multiples of 40, so the first row shown starts exactly at the top edge:
        // 3000 gives row 75 at 75 * 40 - 3000 = 0.
        list.SetScrollOffset(offset);
        for (auto* row : rows)
            row->painted.clear();
        list.Paint(context, list.Bounds());
        const int firstRow = offset / 40;
        ASSERT_EQ(rows[firstRow]->painted.size(), 1u) << offset;
        EXPECT_EQ(rows[firstRow]->painted[0].top, firstRow * 40 - offset);
        // The row above the view must stay unpainted. The index is held at 0 so that row 0, which
        // has no row above it, cannot read before the vector.
        EXPECT_TRUE(rows[firstRow - 1 < 0 ? 0 : firstRow - 1]->painted.empty() || firstRow == 0);
    }
    list.SetScrollOffset(4000);
    list.Paint(context, list.Bounds());
    rows[10]->SetHeight(80);
    // The row changes its height without going through the list, so the list has to be told. Row
    // 100 then starts at content 4040 instead of 4000, which is window y 40 at offset 4000.
    list.MarkContentHeightStale();
    for (auto* row : rows)
        row->painted.clear();
    list.Paint(context, list.Bounds());
    EXPECT_EQ(rows[100]->painted.at(0).top, 40);
}

TEST_F(ListPaintingTest, TheHighlightedRowIsPaintedHighlighted)
{
    RecordingList list({}, { 0, 0, 240, 300 });
    auto rows = AddRows(list, 3, 40);
    list.SetSelectedIndex(1);
    Surface surface(240, 300);
    PaintContext context(surface);
    list.Paint(context, list.Bounds());
    EXPECT_EQ(rows[0]->highlightedPaints, 0);
    EXPECT_EQ(rows[1]->highlightedPaints, 1);
}

TEST_F(ListPaintingTest, ABottomAnchoredListPaintsAndHitsShortContentAtItsBottomEdge)
{
    RecordingList list({}, { 0, 0, 240, 300 });
    list.SetBottomAnchored(true);
    auto rows = AddRows(list, 2, 42);
    Surface surface(240, 300);
    PaintContext context(surface);
    list.Paint(context, list.Bounds());
    ASSERT_EQ(rows[0]->painted.size(), 1u);
    EXPECT_EQ(rows[0]->painted[0].top, 216);
    // Two rows of 42 px fill 84 of 300, so the first starts at 300 - 84 = 216 and the second at
    // 258. Content this short needs no scroll bar, hence the full width of 240.
    EXPECT_EQ(rows[1]->painted[0], (Rect { 0, 258, 240, 300 }));
    list.OnPointerDown(100, 220);
    EXPECT_EQ(list.PressedItem(), rows[0]);
    list.OnPointerDown(100, 299);
    EXPECT_EQ(list.PressedItem(), rows[1]);
    // y 200 is in the empty space above the rows. The press has to replace the row pressed before
    // it with null.
    list.OnPointerDown(100, 200);
    EXPECT_EQ(list.PressedItem(), nullptr);
}

TEST_F(ListPaintingTest, AnEmptyListPaintsItsBackgroundAndTheNoItemMessage)
{
    Settings({ u"list.rows.background=fill(#00FF00)", u"list.rows.noitem.text=Nothing here",
               u"list.rows.noitem.font=20,bold,Arial,#0000FF" });
    RecordingList list({}, { 0, 0, 240, 300 });
    Surface surface(240, 300);
    // White shows up any pixel the list's background fails to cover, since the loop below takes
    // whatever is not green for text.
    DrawTarget(surface).FillRect(surface.Bounds(), White);
    PaintContext context(surface);
    list.Paint(context, list.Bounds());
    EXPECT_EQ(surface.PixelAt(2, 2), Green);
    // "noitem.box" is 10%,35%,90%,100%: the text sits below 105 and between 24 and 216.
    int textPixels = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 240; ++x) {
            if (surface.PixelAt(x, y) != Green) {
                ++textPixels;
                EXPECT_TRUE(y >= 105 && x >= 24 && x < 216) << x << "," << y;
            }
        }
    }
    // Without a lower limit the loop would also pass for a list that drew no text at all.
    EXPECT_GT(textPixels, 50);
}

TEST_F(ListPaintingTest, AMissingNoItemTextShowsItsOwnKey)
{
    RecordingList list({}, { 0, 0, 240, 300 });
    EXPECT_EQ(GetListText(list, ListTextSlot::NoItemText), u"list.rows.noitem.text");
}

TEST_F(ListPaintingTest, NothingOutsideTheListIsTouched)
{
    Settings({ u"list.rows.background=fill(#00FF00)", u"list.rows.item.background=fill(#0000FF)" });
    SmartListControl list({}, u"rows");
    // The list leaves a 20 px border of the surface on each side, and ten rows are taller than its
    // 100 px, so rows have somewhere to spill.
    list.SetBounds({ 20, 20, 120, 120 });
    for (int i = 0; i < 10; ++i)
        list.AddItem(new SimpleItem(&list, u"row"));
    Surface surface(140, 140);
    DrawTarget(surface).FillRect(surface.Bounds(), White);
    PaintContext context(surface);
    // The clip is the whole surface, so the list itself must keep its rows inside its bounds.
    list.Paint(context, surface.Bounds());
    for (int y = 0; y < 140; ++y) {
        for (int x = 0; x < 140; ++x) {
            if (!list.Bounds().Contains({ x, y })) {
                ASSERT_EQ(surface.PixelAt(x, y), White) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(context.target.ClipRect(), surface.Bounds()) << "the caller's clip comes back";
}

// One scroll offset with the thumb's expected extent on the track, top included and bottom
// excluded.
struct ThumbCase {
    int offset;
    int top;
    int bottom;
};

TEST_F(ListPaintingTest, TheScrollBarThumbFollowsTheOffset)
{
    Settings({ u"list.rows.scrollbar.box=-10,0,100%,100%", u"list.rows.scrollbar.scroller.box=0,0,100%,100%",
               u"list.rows.scrollbar.background=fill(#0000FF)", u"list.rows.scrollbar.scroller.background=fill(#FF0000)",
               u"list.rows.background=fill(#00FF00)" });
    // 1200 px of rows in a 300 px view and a 300 px track: the thumb is 75 px high.
    const ThumbCase cases[] = { { 0, 0, 75 }, { 450, 112, 187 }, { 900, 225, 300 }, { -60, 0, 75 } };
    // The thumb's top is offset * 300 / 1200, rounded down: 450 gives 112.5, so 112. An offset of
    // -60, overscrolled above the top, leaves the thumb at 0.
    for (const ThumbCase& c : cases) {
        SCOPED_TRACE(c.offset);
        RecordingList list({}, { 0, 0, 240, 300 });
        AddRows(list, 30, 40);
        list.SetScrollOffset(c.offset);
        Surface surface(240, 300);
        PaintContext context(surface);
        list.Paint(context, list.Bounds());
        // x 235 lies inside the bar, which takes the rightmost 10 px of the list.
        for (int y = 0; y < 300; ++y)
            ASSERT_EQ(surface.PixelAt(235, y), y >= c.top && y < c.bottom ? Red : Blue) << y;
    }
}

TEST_F(ListPaintingTest, TheThumbOfAVeryTallListStaysOnItsTrack)
{
    Settings({ u"list.rows.scrollbar.box=-10,0,100%,100%", u"list.rows.scrollbar.scroller.box=0,0,100%,100%",
               u"list.rows.scrollbar.background=fill(#0000FF)", u"list.rows.scrollbar.scroller.background=fill(#FF0000)" });
    // 16,900 rows of 100 px in a 1300 px view: offset times track height passes 32 bits
    // near the end, where the one-pixel thumb sits at the track's bottom.
    RecordingList list({}, { 0, 0, 240, 1300 });
    for (int i = 0; i < 16900; ++i)
        list.AddItem(new CountingRow(&list, u"r", 100));
    // The largest offset is 1,688,700. Times 1300 that is 2,195,310,000, above the 2,147,483,647 a
    // signed 32-bit int can hold; divided by the content height of 1,690,000 it gives 1299, the
    // last pixel of the track.
    list.SetScrollOffset(ScrollToEndOffset);
    EXPECT_EQ(list.ScrollOffset(), 16900 * 100 - 1300);
    Surface surface(240, 1300);
    PaintContext context(surface);
    list.Paint(context, list.Bounds());
    EXPECT_EQ(surface.PixelAt(235, 1299), Red);
    EXPECT_EQ(surface.PixelAt(235, 0), Blue);
}

}
}
