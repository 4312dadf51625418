// List rows: backgrounds by key, heights, index letters, hosted controls.

#include "ListTestSupport.h"

#include "platform/drawing/Surface.h"
#include "toolkit/PaintContext.h"
#include "toolkit/list/ControlItem.h"
#include "toolkit/list/ListSlots.h"
#include "toolkit/list/SeparatorItem.h"
#include "toolkit/list/SimpleItem.h"

namespace nimbrel::test {
namespace {

// Checks single rows, mostly built on the stack and never added to a list, against the settings of
// the list that owns them. Heights, backgrounds and index letters are read straight from the row,
// or from pixels after Paint into a small surface. Rows that host a control are followed through
// an event log that the fake control writes to. The last test needs a real window, because a tap
// on a hosted control includes a repaint between press and release.
class ListRowsTest : public ToolkitTest { };

// One combination of the two row states with the colour its own settings key should give.
struct BackgroundCase {
    const char* name;
    bool highlighted;
    bool selected;
    Pixel565 expected;
};

TEST_F(ListRowsTest, EachRowBackgroundKeepsItsOwnKeyWhicheverIsPaintedFirst)
{
    Settings({
        u"list.rows.item.background=fill(#FFFFFF)",
        u"list.rows.item.background.selected=fill(#FF0000)",
        u"list.rows.item.background.highlighted=fill(#00FF00)",
        u"list.rows.item.background.highlighted.selected=fill(#0000FF)",
    });
    const BackgroundCase cases[] = {
        { "neither", false, false, White },
        { "selected", false, true, Red },
        { "highlighted", true, false, Green },
        { "highlighted and selected", true, true, Blue },
    };
    // Forward, then backward: a slot shared by two keys would show the first one read.
    for (bool backward : { false, true }) {
        // The four rows of one direction share a list, so what it keeps from the first read could
        // reach the later ones. The other direction starts with a new list.
        SmartListControl list({}, u"rows");
        for (int n = 0; n < 4; ++n) {
            const BackgroundCase& c = cases[backward ? 3 - n : n];
            SCOPED_TRACE(c.name);
            IListItem row(&list);
            row.SetSelected(c.selected);
            Surface surface(20, 10);
            PaintContext context(surface);
            row.Paint(context, { 0, 0, 20, 10 }, { 0, 0, 20, 10 }, c.highlighted);
            EXPECT_EQ(surface.PixelAt(10, 5), c.expected);
        }
    }
}

TEST_F(ListRowsTest, ARowWithoutOwnerHasNoHeightUntilItsFirstAttach)
{
    Settings({ u"list.rows.item.height=37" });
    SmartListControl list({}, u"rows");
    // With no owner there are no settings to take a height from, hence 0. Attach names the owner
    // and returns the height it found, which the row then keeps.
    IListItem orphan(nullptr);
    EXPECT_EQ(orphan.Height(), 0);
    EXPECT_EQ(orphan.Owner(), nullptr);
    EXPECT_EQ(orphan.Attach(&list, {}), 37);
    EXPECT_EQ(orphan.Height(), 37);
    EXPECT_EQ(orphan.Owner(), &list);
    IListItem owned(&list);
    EXPECT_EQ(owned.Height(), 37);
}

TEST_F(ListRowsTest, TheBuiltInRowHeightDoublesOnAWideScreen)
{
    SmartListControl list({}, u"rows");
    // "item.height" is 42p among the toolkit's lines.
    EXPECT_EQ(IListItem(&list).Height(), IsVgaScreen() ? 84 : 42);
}

TEST_F(ListRowsTest, ALowSeparatorTakesItsRoomButPaintsNothing)
{
    // 5 and 6 lie on either side of the limit: a separator has to be higher than 5 px to paint.
    for (int height : { 5, 6 }) {
        SCOPED_TRACE(height);
        // The first round's lines must not reach the second. Clearing takes the toolkit's own
        // lines too, so they go back in before the test adds its own.
        GetSettingsStore().Clear();
        GetSettingsStore().AddToolkitDefaults();
        Settings({
            u"list.rows.separator.item.height=" + std::u16string(1, static_cast<char16_t>(u'0' + height)),
            u"list.rows.separator.item.background=fill(#FF0000)",
        });
        SmartListControl list({}, u"rows");
        SeparatorItem separator(&list, u'M');
        EXPECT_EQ(separator.Height(), height);
        EXPECT_EQ(separator.Attach(&list, {}), height);
        Surface surface(20, 10);
        DrawTarget(surface).FillRect(surface.Bounds(), Black);
        PaintContext context(surface);
        separator.Paint(context, { 0, 0, 20, height }, { 0, 0, 20, 10 }, false);
        // y 2 is inside the row at both heights, so a black pixel means that nothing was painted
        // rather than that the row ended above it.
        EXPECT_EQ(surface.PixelAt(10, 2), height > 5 ? Red : Black);
    }
}

TEST_F(ListRowsTest, IndexLetters)
{
    SmartListControl list({}, u"rows");
    struct Case {
        std::u16string label;
        char16_t expected;
    };
    // SimpleItem answers with its label's first character in upper case, also for accented Latin
    // and Cyrillic, and with a space for an empty label.
    const Case simple[] = {
        { u"", u' ' },
        { u"zeta", u'Z' },
        { u"\u00E9mile", u'\u00C9' },
        { u"\u043E\u043B\u044F", u'\u041E' },
        { u"7 dwarfs", u'7' },
        // A surrogate pair's first half stays as it is.
        { u"\U0001F600", u'\xD83D' },
    };
    for (const Case& c : simple) {
        SimpleItem row(&list, c.label);
        EXPECT_EQ(row.GetIndexLetter(), c.expected) << std::string(c.label.begin(), c.label.end());
    }
    BaseItem base(&list);
    EXPECT_EQ(base.GetIndexLetter(), u' ');
    base.SetText(u"mIKE");
    // BaseItem gives the first character of its text unchanged, where SimpleItem would have made
    // it a capital M.
    EXPECT_EQ(base.GetIndexLetter(), u'm');
    EXPECT_EQ(SeparatorItem(&list, u'M').GetIndexLetter(), u'M');
    EXPECT_EQ(SeparatorItem(&list, u'M').Text(), u"M");
    EXPECT_EQ(IListItem(&list).GetIndexLetter(), u' ');
}

TEST_F(ListRowsTest, SimpleItemKeepsValueAndLabelApart)
{
    SmartListControl list({}, u"rows");
    SimpleItem row(&list, u"Home");
    EXPECT_EQ(row.Value(), u"Home");
    EXPECT_EQ(row.Label(), u"Home");
    // The label alone changes. The index letter follows the label, so the row is found under A
    // while its value still starts with H.
    row.SetLabel(u"At home");
    EXPECT_EQ(row.Value(), u"Home");
    EXPECT_EQ(row.GetIndexLetter(), u'A');
}

TEST_F(ListRowsTest, BaseItemWordsStartAtZeroAndIgnoreBadIndexes)
{
    BaseItem row(nullptr);
    // The loop goes one step past the valid indexes at both ends, and reading there answers 0
    // instead of touching memory outside the words.
    for (int i = -1; i <= BaseItem::WordCount; ++i)
        EXPECT_EQ(row.Word(i), 0);
    row.SetWord(4, 9);
    // Index 4 is the last one that holds a word, so writes to 5 and to -1 are dropped.
    row.SetWord(5, 7);
    row.SetWord(-1, 7);
    EXPECT_EQ(row.Word(4), 9);
    EXPECT_EQ(row.Word(5), 0);
}

TEST_F(ListRowsTest, AHostedControlGivesTheRowItsOwnItemHeight)
{
    Settings({ u"list.rows.item.height=40", u"fake.hosted.item.height=30" });
    SmartListControl list({}, u"rows");
    // The log is declared before the row so that it outlives the control, which the row owns and
    // which writes to it.
    EventLog log;
    ControlItem row(&list, std::make_unique<FakeControl>(WindowHandle {}, "c", &log, u"hosted"));
    // The height comes from the hosted control's own key, 30, and not from the list's item height
    // of 40.
    EXPECT_EQ(row.Height(), 30);
    EXPECT_EQ(row.Attach(&list, { 0, 0, 100, 200 }), 30);
    EXPECT_NE(std::find(log.begin(), log.end(), "layout c 0,0"), log.end());
}

TEST_F(ListRowsTest, ARowWithoutControlPaintsNothingKeepsTheListHeightAndIgnoresTaps)
{
    Settings({ u"list.rows.item.height=40" });
    SmartListControl list({}, u"rows");
    list.SetBounds({ 0, 0, 100, 200 });
    ControlItem row(&list, nullptr);
    EXPECT_EQ(row.Height(), 40);
    EXPECT_EQ(row.Attach(&list, { 0, 0, 100, 200 }), 40);
    Surface surface(20, 10);
    DrawTarget(surface).FillRect(surface.Bounds(), Black);
    PaintContext context(surface);
    // Nothing is painted even for a highlighted row, and the returned value is 0.
    EXPECT_EQ(row.Paint(context, { 0, 0, 20, 10 }, { 0, 0, 20, 10 }, true), 0);
    EXPECT_EQ(surface.PixelAt(5, 5), Black);
    // These two calls have no result to check. The test passes if neither of them reaches for the
    // control that is not there.
    row.OnClick(&list, 5, 5);
    row.ResetSettingCache();
}

TEST_F(ListRowsTest, ATapOnAHostedControlPressesShowsAndReleasesItWhereTheFingerWas)
{
    EventLog log;
    FakeControl* hosted = nullptr;
    std::unique_ptr<SmartListControl> list;
    // The list is built inside the callback because it and its hosted control need the window's
    // handle.
    TestWindow* window = MakeWindow([&](TestWindow& w) {
        list = std::make_unique<SmartListControl>(w.Handle(), u"rows");
        list->SetBounds({ 10, 50, 230, 250 });
        auto control = std::make_unique<FakeControl>(w.Handle(), "b", &log, u"hosted");
        control->SetFixedBounds({ 10, 50, 230, 90 });
        hosted = control.get();
        auto* row = new ControlItem(list.get(), std::move(control));
        list->AddItem(row);
        // The list paints through a plain child that draws it.
        auto* painter = w.Add<FakeControl>(w.Handle(), "window", &log);
        painter->SetFixedBounds({ 0, 0, 240, 320 });
    });
    ASSERT_NE(window, nullptr);
    Pump();
    // Events from creating and first showing the window are dropped, so the first entry left is
    // the tap's press.
    log.clear();
    ControlItem* row = static_cast<ControlItem*>(list->GetItemAt(0));
    row->OnClick(list.get(), 40, 20);
    // x is a window x already; y counts from the list's top.
    ASSERT_GE(log.size(), 3u);
    // The y passed to the click, 20, plus the list's top of 50 gives 70, while x stays at 40.
    EXPECT_EQ(log.front(), "down b 40,70");
    EXPECT_EQ(log.back(), "up b 40,70");
    // The pressed look was painted between the two.
    EXPECT_NE(std::find(log.begin(), log.end(), "paint window 10,50"), log.end());
    // The list goes before the window whose handle it and its hosted control were built with.
    list.reset();
    delete window;
}

}
}
