// List rows and references, inserting, removing, filtering and the queries.

#include "ListTestSupport.h"

#include <functional>

namespace nimbrel::test {
namespace {

// Covers which rows a list holds, which of them it shows, and who owns them. A row counts its
// references: adding it to a list takes one, clearing or destroying the list drops it, and the row
// dies with the last. A filter picks the shown rows from all the held ones, and the offset,
// content height and highlight follow the shown rows. Counters passed to rows and filters record
// their destruction, and most lists here have no window.
class ListStorageTest : public ToolkitTest { };

constexpr Rect View { 0, 0, 240, 300 };

TEST_F(ListStorageTest, RowsSharedByTwoListsLiveUntilTheLastReferenceGoes)
{
    int destroyed = 0;
    auto first = std::make_unique<RecordingList>(WindowHandle {}, View, u"first");
    auto second = std::make_unique<RecordingList>(WindowHandle {}, View, u"second");
    // The row is built with the first list as its owner, yet the second may hold it as well,
    // because lifetime depends on the count and not on the owner.
    auto* shared = new CountingRow(first.get(), u"shared", 40, &destroyed);
    auto* own = new CountingRow(first.get(), u"own", 40, &destroyed);
    first->AddItem(shared);
    first->AddItem(own);
    second->InsertItem(0, shared);
    EXPECT_EQ(shared->RefCount(), 2);
    EXPECT_EQ(own->RefCount(), 1);

    first->RemoveAllItems();
    EXPECT_EQ(destroyed, 1) << "only the row no other list holds";
    EXPECT_EQ(shared->RefCount(), 1);
    // The last reference goes with the second list, and the shared row with it.
    second.reset();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(ListStorageTest, TheKeptRowOutlivesClearingAndItsReferencePassesToTheCaller)
{
    int destroyed = 0;
    RecordingList list({}, View);
    auto rows = AddRows(list, 3, 40, &destroyed);
    list.SetSelectedIndex(1);
    list.RemoveAllItemsExcept(rows[1]);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.SelectedIndex(), -1);
    // The list is empty, but the kept row's reference was not dropped: it now belongs to the
    // caller.
    EXPECT_EQ(rows[1]->RefCount(), 1);
    list.AddItem(rows[1]);
    EXPECT_EQ(rows[1]->RefCount(), 2);
    // The caller gives back the reference it was handed. The list still holds its own and frees
    // the row when it goes.
    rows[1]->DropReference();
}

TEST_F(ListStorageTest, RemovingARowTheListDoesNotHoldChangesNothing)
{
    int destroyed = 0;
    RecordingList first({}, View, u"first");
    RecordingList second({}, View, u"second");
    auto* row = new CountingRow(&first, u"a", 40, &destroyed);
    first.AddItem(row);
    EXPECT_FALSE(second.RemoveItem(row));
    EXPECT_EQ(row->RefCount(), 1);
    EXPECT_TRUE(first.RemoveItem(row));
    // RemoveItem lowers the count to 0 without destroying the row, unlike RemoveAllItems.
    EXPECT_EQ(row->RefCount(), 0);
    EXPECT_EQ(destroyed, 0) << "a removed row belongs to the caller";
    // A second removal must fail without taking the count below 0.
    EXPECT_FALSE(first.RemoveItem(row));
    EXPECT_EQ(row->RefCount(), 0);
    row->Dispose();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ListStorageTest, TheSameRowAddedTwiceHoldsTwoReferencesAndDiesOnce)
{
    int destroyed = 0;
    {
        RecordingList list({}, View);
        auto* row = new CountingRow(&list, u"twice", 40, &destroyed);
        list.AddItem(row);
        // The list keeps two entries for one row, each with its own reference, and both count
        // towards the content height: 2 * 40 = 80.
        list.AddItem(row);
        EXPECT_EQ(row->RefCount(), 2);
        EXPECT_EQ(list.GetContentHeight(), 80);
    }
    // Dropping the first reference must leave the row alive for the second, which then destroys
    // it.
    EXPECT_EQ(destroyed, 1);
}

// One insertion into four rows, with or without a filter that shows the rows starting with "a".
struct InsertCase {
    const char* name;
    int index;
    const char16_t* text;
    bool filtered;
    // Expected places among all rows and among the shown rows (-1: not shown).
    int allIndex;
    int visibleIndex;
};

TEST_F(ListStorageTest, InsertRules)
{
    // The starting rows are a0, b1, a2, b3, of which the filter shows a0 and a2. Index 3 with the
    // filter on is a valid place among all the rows but lies past the two shown ones, so the new
    // row becomes the third shown, at 2.
    const InsertCase cases[] = {
        { "negative index counts as 0", -3, u"a-new", false, 0, 0 },
        { "past every row is appended", 99, u"a-new", false, 4, 4 },
        { "between rows", 2, u"a-new", false, 2, 2 },
        { "past the shown rows is appended to them", 3, u"a-new", true, 3, 2 },
        { "rejected by the filter is only held", 1, u"b-new", true, 1, -1 },
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingList list({}, View);
        for (const char16_t* text : { u"a0", u"b1", u"a2", u"b3" })
            list.AddItem(new CountingRow(&list, text, 40));
        if (c.filtered)
            list.SetFilter(new PrefixFilter(u"a"));
        // Measured after the filter is set, as hidden rows add no height: 160 px without the
        // filter, 80 with it.
        const int heightBefore = list.GetContentHeight();
        auto* row = new CountingRow(&list, c.text, 40);
        list.InsertItem(c.index, row);
        // The row has a place among all rows and perhaps another among the shown ones, but counts
        // as one reference.
        EXPECT_EQ(row->RefCount(), 1);
        EXPECT_EQ(list.GetItemCount(), 5);
        EXPECT_EQ(list.GetItemAt(c.allIndex), row);
        EXPECT_EQ(list.GetVisibleIndexOf(row), c.visibleIndex);
        EXPECT_EQ(list.GetContentHeight(), heightBefore + (c.visibleIndex >= 0 ? 40 : 0));
    }
}

TEST_F(ListStorageTest, TheFirstShownRowBringsTheOffsetBackToTheTop)
{
    Settings({ u"list.rows.margin.top=10" });
    RecordingList list({}, View);
    list.Layout({ 0, 0, 240, 320 });
    // SetBounds comes after Layout so that the view is the 300 px the numbers below rely on.
    list.SetBounds(View);
    list.SetFilter(new PrefixFilter(u"a"));
    // A hidden row does not count as the first one, so the next row added still sets the offset.
    list.AddItem(new CountingRow(&list, u"b-hidden", 400));
    list.AddItem(new CountingRow(&list, u"a-tall", 400));
    EXPECT_EQ(list.ScrollOffset(), 0) << "a taller first row rests at 0";
    list.SetScrollOffset(50);
    list.AddItem(new CountingRow(&list, u"a-second", 40));
    // The second shown row leaves the offset alone. 50 is a valid place, as content of 440 px in a
    // 300 px view can scroll to 140.
    EXPECT_EQ(list.ScrollOffset(), 50);
}

TEST_F(ListStorageTest, AFilterShowsAtMostOneRowMoreThanItsMaximum)
{
    RecordingList list({}, View);
    for (int i = 0; i < 50; ++i)
        list.AddItem(new CountingRow(&list, u"match", 10));
    list.SetFilter(new PrefixFilter(u"m", 10));
    // The limit is tested after a row has been let in: with 10 rows shown the eleventh still
    // enters, and then the count is over the maximum.
    EXPECT_EQ(list.GetVisibleItemCount(), 11);
    // The fifty rows added earlier have not raised this count; setting the filter has.
    EXPECT_EQ(list.itemsChanged, 1);
    // Narrowing with the very filter keeps every match of the shown rows.
    list.NarrowFilter(list.GetFilter());
    // The filter passed in is the one already held, so it must not be destroyed as a replaced
    // filter would be.
    EXPECT_EQ(list.GetVisibleItemCount(), 11);
    EXPECT_EQ(list.itemsChanged, 1) << "narrowing is not a change of rows";
    list.SetFilter(new PrefixFilter(u"m", 0));
    EXPECT_EQ(list.GetVisibleItemCount(), 1);
    // The count is checked after each row, so even a negative maximum shows a first match.
    list.SetFilter(new PrefixFilter(u"m", -1));
    EXPECT_EQ(list.GetVisibleItemCount(), 1);
}

TEST_F(ListStorageTest, ANewFilterStartsAtTheTopAndTheHeldOneKeepsTheOffset)
{
    Settings({ u"list.rows.margin.top=10" });
    RecordingList list({}, View);
    list.Layout({ 0, 0, 240, 320 });
    list.SetBounds(View);
    for (int i = 0; i < 30; ++i)
        list.AddItem(new CountingRow(&list, u"a", 40));
    auto* filter = new PrefixFilter(u"a");
    list.SetFilter(filter);
    list.SetScrollOffset(200);
    // Setting the filter already held refreshes the rows in place; the next call brings a new
    // object, equal in content, and goes back to the resting top of -10.
    list.SetFilter(filter);
    EXPECT_EQ(list.ScrollOffset(), 200);
    list.SetFilter(new PrefixFilter(u"a"));
    EXPECT_EQ(list.ScrollOffset(), -10);
    // Fewer rows: the offset is clamped to the new end.
    list.SetScrollOffset(800);
    list.NarrowFilter(new PrefixFilter(u"a", 1000));
    EXPECT_EQ(list.ScrollOffset(), 800);
}

TEST_F(ListStorageTest, TheListDestroysEveryFilterItLets)
{
    int destroyed = 0;
    {
        RecordingList list({}, View);
        list.SetFilter(new PrefixFilter(u"a", 10, &destroyed));
        list.SetFilter(new PrefixFilter(u"b", 10, &destroyed));
        // The list owns a filter from the moment it is set, and replacing it destroys the old one.
        // Null does the same and leaves no filter.
        EXPECT_EQ(destroyed, 1);
        list.SetFilter(nullptr);
        EXPECT_EQ(destroyed, 2);
        EXPECT_FALSE(list.HasFilter());
        list.NarrowFilter(new PrefixFilter(u"c", 10, &destroyed));
        list.ClearFilter();
        EXPECT_EQ(destroyed, 3);
        // This filter is still installed when the block ends, so the list's destructor accounts
        // for the fourth.
        list.InstallFilter(std::make_unique<PrefixFilter>(u"d", 10, &destroyed));
    }
    EXPECT_EQ(destroyed, 4);
}

TEST_F(ListStorageTest, TheCaptionLabelShowsTheFilterCaption)
{
    RecordingList list({}, View);
    FakeControl label({}, "label", nullptr);
    std::u16string title;
    // The list passes the caption to the callback, so the test reads the text from there and not
    // from the label.
    list.SetCaptionLabel(&label, [&](std::u16string_view text) { title = text; });
    list.SetFilter(new PrefixFilter(u"x"));
    EXPECT_EQ(title, u"prefix x");
    list.NarrowFilter(new PrefixFilter(u"xy"));
    EXPECT_EQ(title, u"prefix xy");
}

TEST_F(ListStorageTest, TheHighlightFollowsItsRowWhenTheShownRowsChangeAndGoesWhenTheRowIsNotShown)
{
    // A change to the shown rows, and where the highlighted row, banana, should be afterwards.
    struct Case {
        const char* change;
        std::function<void(RecordingList&, std::vector<CountingRow*>&)> apply;
        int expectedIndex;
    };
    const Case cases[] = {
        { "a filter that keeps the row", [](RecordingList& list, auto&) { list.SetFilter(new PrefixFilter(u"b")); }, 0 },
        { "a filter that drops the row", [](RecordingList& list, auto&) { list.SetFilter(new PrefixFilter(u"c")); }, -1 },
        { "narrowing that keeps the row", [](RecordingList& list, auto&) { list.NarrowFilter(new PrefixFilter(u"ban")); }, 0 },
        { "narrowing that drops the row", [](RecordingList& list, auto&) { list.NarrowFilter(new PrefixFilter(u"a")); }, -1 },
        { "a filter cleared", [](RecordingList& list, auto&) {
             // The highlight moves to 0 under the filter and has to find its way back to 2 when
             // all rows are shown again.
             list.SetFilter(new PrefixFilter(u"b"));
             list.ClearFilter();
         }, 2 },
        { "a row shown before it", [](RecordingList& list, auto&) { list.InsertItem(0, new CountingRow(&list, u"aa", 40)); }, 3 },
        { "a row before it leaving", [](RecordingList& list, auto& rows) { ASSERT_TRUE(list.RemoveItem(rows[0])); rows[0]->Dispose(); }, 1 },
        { "the row itself leaving", [](RecordingList& list, auto& rows) { ASSERT_TRUE(list.RemoveItem(rows[2])); rows[2]->Dispose(); }, -1 },
    };
    for (const Case& c : cases) {
        RecordingList list({}, View);
        std::vector<CountingRow*> rows;
        for (const char16_t* text : { u"apple", u"avocado", u"banana", u"blueberry", u"cherry" }) {
            rows.push_back(new CountingRow(&list, text, 40));
            list.AddItem(rows.back());
        }
        // banana is at index 2 among the five rows. The filter "b" shows it first, at 0; a row
        // inserted at the top moves it to 3; removing apple moves it to 1.
        list.SetSelectedIndex(2);
        c.apply(list, rows);
        EXPECT_EQ(list.SelectedIndex(), c.expectedIndex) << c.change;
        if (c.expectedIndex >= 0) {
            // The index alone could be right while the highlight sits on another row, so the text
            // is checked too.
            EXPECT_EQ(static_cast<CountingRow*>(list.GetSelectedItem())->Text(), u"banana") << c.change;
        } else {
            // A row gone from view does not come back highlighted with it.
            list.ClearFilter();
            EXPECT_EQ(list.GetSelectedItem(), nullptr) << c.change;
        }
    }
}

TEST_F(ListStorageTest, QueriesAnswerNothingForRowsThatDoNotExist)
{
    RecordingList list({}, View);
    auto rows = AddRows(list, 3, 40);
    EXPECT_EQ(list.GetItemAt(3), nullptr);
    EXPECT_EQ(list.GetItemAt(-1), nullptr);
    EXPECT_EQ(list.GetItemAt(2), rows[2]);
    // An index past the last row is accepted without complaint; asking for its row gives null.
    list.SetSelectedIndex(7);
    EXPECT_EQ(list.GetSelectedItem(), nullptr);
    // Three rows end at 120, so 119 is the last pixel of row 2 and 120 belongs to no row.
    EXPECT_EQ(list.GetItemAtY(0, 119), rows[2]);
    EXPECT_EQ(list.GetItemAtY(0, 120), nullptr);
    EXPECT_EQ(list.GetItemAtY(0, -1), nullptr);
    // The index -1 counts as visible, whereas a null row does not.
    EXPECT_TRUE(list.IsItemBottomVisible(-1));
    EXPECT_FALSE(list.IsItemVisible(nullptr));
}

TEST_F(ListStorageTest, RowsOfNoOrNegativeHeightKeepHitTestsInBounds)
{
    RecordingList list({}, View);
    list.AddItem(new CountingRow(&list, u"a", 40));
    list.AddItem(new CountingRow(&list, u"zero", 0));
    list.AddItem(new CountingRow(&list, u"negative", -30));
    list.AddItem(new CountingRow(&list, u"b", 40));
    // The negative height is taken off the sum: 40 + 0 - 30 + 40 = 50.
    EXPECT_EQ(list.GetContentHeight(), 50);
    // There is no result to compare. The loop asks above, inside and below the content, and passes
    // if no lookup goes out of range.
    for (int y = -100; y < 200; y += 7)
        list.GetItemAtY(0, y);
}

TEST_F(ListStorageTest, TheRowAreaLeavesRoomForTheScrollBarOnlyWhenTheContentIsTaller)
{
    // "scrollbar.box" is -6p,0p,100%,100%.
    RecordingList list({}, View);
    AddRows(list, 3, 40);
    EXPECT_EQ(list.GetItemRect(), View);
    // These rows join the three already there: 13 * 40 = 520 px, more than the 300 px view, so the
    // bar takes its width from the row area.
    AddRows(list, 10, 40);
    const int bar = IsVgaScreen() ? 12 : 6;
    EXPECT_EQ(list.GetItemRect(), (Rect { 0, 0, 240 - bar, 300 }));
}

}
}
