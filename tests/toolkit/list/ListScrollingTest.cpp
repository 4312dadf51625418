// The list under the finger: the offset, tap and drag, fling, spring back, long press, focus.

#include "ListTestSupport.h"


namespace nimbrel::test {
namespace {

// Drives a list by calling its pointer and timer methods, then checks the offset, the slide state
// and what the list and its rows recorded. MakeList builds a window that owns the list and fills
// it, by default, with enough 40 px rows to scroll a 300 px view. Time moves through Advance, and
// Pump then lets the timers that are due run; some tests call OnTimer directly instead, to count
// single ticks. A test that needs several lists deletes the window after each one, after which
// references to that list are no longer valid.
class ListScrollingTest : public ListWindowTest { };

// One request to scroll, the offset the list should end up at, and whether the scroll listener
// should hear of it.
struct OffsetCase {
    const char* name;
    int rows;
    bool bottomAnchored;
    int requested;
    int expected;
    bool listenerRuns;
};

TEST_F(ListScrollingTest, SetScrollOffsetClampsOverscrollsAndRests)
{
    // marginTop 10, marginBottom 20; 30 rows: content 1200, view 300, largest offset 920.
    const OffsetCase cases[] = {
        { "short content rests at the top", 5, false, 50, -10, false },
        { "short bottom-anchored content rests at the bottom margin", 5, true, 50, 20, false },
        { "the end of short content is the bottom margin", 5, false, ScrollToEndOffset, 20, true },
        { "the end of tall content", 30, false, ScrollToEndOffset, 920, true },
        { "far above the top stops 60 past the resting top", 30, false, -500, -70, true },
        { "far below the end stops 60 past it", 30, false, 5000, 980, true },
        { "inside the range", 30, false, 400, 400, true },
    };
    // The resting top is -10, the negative top margin, and the largest offset is 1200 - 300 + 20 =
    // 920. Overscroll adds 60 at either end, giving -70 and 980. Five rows are 200 px and fit the
    // view, so a request for 50 goes to a resting place instead.
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingList& list = MakeList(c.rows, { u"list.rows.margin.top=10", u"list.rows.margin.bottom=20" });
        list.SetBottomAnchored(c.bottomAnchored);
        // Building and anchoring the list may already have scrolled it, so the count starts here.
        m_scrolled.runs = 0;
        list.SetScrollOffset(c.requested);
        EXPECT_EQ(list.ScrollOffset(), c.expected);
        EXPECT_EQ(m_scrolled.runs > 0, c.listenerRuns);
        // The window owns the list, so both go here. The null keeps a stale address out of the
        // fixture before the next MakeList.
        delete m_window;
        m_window = nullptr;
    }
}

TEST_F(ListScrollingTest, AnOverscrolledOffsetSpringsBackFivePixelsEvery25Milliseconds)
{
    RecordingList& list = MakeList(30, { u"list.rows.margin.top=10" });
    list.OnPointerDown(100, 50);
    // Dragging down by 100 would take the offset from -10 to -110; it is held at -70.
    list.OnPointerMove(100, 150);
    EXPECT_EQ(list.ScrollOffset(), -70) << "dragged 100 px down, held 60 past the resting top";
    list.OnPointerUp(100, 150);
    std::vector<int> offsets;
    // From -70 back to -10 takes twelve steps of 5. The two further rounds show that the list then
    // stays put.
    for (int i = 0; i < 14; ++i) {
        Advance(25);
        Pump();
        offsets.push_back(list.ScrollOffset());
    }
    EXPECT_EQ(offsets, (std::vector<int> { -65, -60, -55, -50, -45, -40, -35, -30, -25, -20, -15, -10, -10, -10 }));
}

TEST_F(ListScrollingTest, ASpringBackMayRestShortOfTheTop)
{
    RecordingList& list = MakeList(30, { u"list.rows.margin.top=10" });
    list.OnPointerDown(100, 50);
    list.OnPointerMove(100, 52);
    list.OnPointerUp(100, 52);
    // A drag of 2 px takes the offset from the resting -10 to -12.
    EXPECT_EQ(list.ScrollOffset(), -12);
    for (int i = 0; i < 3; ++i) {
        Advance(25);
        Pump();
    }
    // One step of 5 goes from -12 past -10 to -7. That is no longer overscrolled, so the remaining
    // rounds leave it there.
    EXPECT_EQ(list.ScrollOffset(), -7);
}

// Where the finger goes after a press at 100, 50, and whether lifting it there still counts as a
// tap.
struct TapCase {
    const char* name;
    Point move;
    bool clicks;
};

TEST_F(ListScrollingTest, TapOrDrag)
{
    // A tap needs a path under 20 and a vertical distance under 7. The path adds both directions:
    // to 113, 56 it is 13 + 6 = 19, to 114, 56 it is 20. Sideways distance alone does not end the
    // tap, as the 13 px of the first case show.
    const TapCase cases[] = {
        { "6 px away after a path of 19", { 113, 56 }, true },
        { "a path of 20", { 114, 56 }, false },
        { "7 px away", { 100, 57 }, false },
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingList& list = MakeList();
        list.OnPointerDown(100, 50);
        list.OnPointerMove(c.move.x, c.move.y);
        list.OnPointerUp(c.move.x, c.move.y);
        ASSERT_EQ(list.clicked.size(), c.clicks ? 1u : 0u);
        if (c.clicks) {
            // y 50 falls in row 1, which covers 40 to 80. The list's hook, the highlight and the
            // row's own click are each checked, since they are separate results of one tap.
            EXPECT_EQ(list.clicked[0], m_rows[1]);
            EXPECT_EQ(list.SelectedIndex(), 1);
            EXPECT_EQ(m_rows[1]->clicks.size(), 1u);
        }
        EXPECT_FALSE(list.IsPressed());
        delete m_window;
        m_window = nullptr;
    }
}

TEST_F(ListScrollingTest, ATapRunsTheItemActionThenTheRowsClickWithTheListY)
{
    RecordingList& list = MakeList();
    RecordingItemAction action;
    // The action is a local of the test, so the list must not delete it.
    list.SetItemClickAction(&action);
    list.SetScrollOffset(100);
    list.OnPointerDown(30, 50);
    list.OnPointerUp(30, 50);
    ASSERT_EQ(action.calls.size(), 1u);
    // At offset 100 the press is at content 150, inside row 3, which covers 120 to 160.
    EXPECT_EQ(action.calls[0].first, m_rows[3]);
    EXPECT_EQ(action.calls[0].second, (Point { 30, 50 }));
    ASSERT_EQ(m_rows[3]->clicks.size(), 1u);
    // The row gets the y counted from the list, 50, and not the y inside itself, which would be
    // 30.
    EXPECT_EQ(m_rows[3]->clicks[0], (Point { 30, 50 }));
}

TEST_F(ListScrollingTest, AQuickDragFlingsAndFrictionSlowsItToAStop)
{
    RecordingList& list = MakeList();
    list.OnPointerDown(100, 250);
    for (int y : { 230, 210, 190, 170 })
        list.OnPointerMove(100, y);
    list.OnPointerUp(100, 170);
    ASSERT_TRUE(list.IsSliding());
    // The finger went from 250 to 170, and 80 / 4 is 20. The drag itself has already scrolled the
    // list by the same 80 px.
    EXPECT_EQ(list.Speed(), 20) << "(press y - release y) / 4";
    EXPECT_EQ(list.ScrollOffset(), 80);
    int ticks = 0;
    // The limit of 1000 ends the test if a slide never stops. Calling the timer method directly
    // runs one slide tick per round, whatever the clock says.
    while (list.IsSliding() && ticks < 1000) {
        list.OnTimer(list.SlideTimerId());
        ++ticks;
    }
    // 20 / 1.01 truncates to 19, then 18, ... down to 1, which still moves.
    EXPECT_EQ(ticks, 19);
    // Friction is applied before each move, so the ticks move 19, 18, down to 1, together 190 px.
    EXPECT_EQ(list.ScrollOffset(), 80 + 19 * 20 / 2);
}

TEST_F(ListScrollingTest, WithoutFrictionAFlingRunsToTheOverscrollLimit)
{
    RecordingList& list = MakeList(30, { u"list.rows.scroll.friction=1.0" });
    list.OnPointerDown(100, 250);
    for (int y : { 230, 210, 190, 170 })
        list.OnPointerMove(100, y);
    list.OnPointerUp(100, 170);
    int ticks = 0;
    while (list.IsSliding() && ticks < 1000) {
        list.OnTimer(list.SlideTimerId());
        EXPECT_EQ(list.Speed(), 20);
        ++ticks;
    }
    // The limit is 1200 - 300 + 60 = 960. The drag left the offset at 80, and the remaining 880 px
    // take 44 ticks of 20.
    EXPECT_EQ(ticks, 44);
    EXPECT_EQ(list.ScrollOffset(), 960);
}

TEST_F(ListScrollingTest, ADragThatPausesBeforeTheReleaseDoesNotFling)
{
    RecordingList& list = MakeList();
    list.OnPointerDown(100, 250);
    for (int y : { 230, 210, 190, 170 })
        list.OnPointerMove(100, y);
    // The moves are the same as in the fling tests; the 200 ms of rest before the release are what
    // keeps the list from sliding.
    Advance(200);
    list.OnPointerUp(100, 170);
    EXPECT_FALSE(list.IsSliding());
}

TEST_F(ListScrollingTest, ATapStopsASlideAndClicksNothing)
{
    RecordingList& list = MakeList();
    list.OnPointerDown(100, 250);
    for (int y : { 230, 210, 190, 170 })
        list.OnPointerMove(100, y);
    list.OnPointerUp(100, 170);
    ASSERT_TRUE(list.IsSliding());
    // A press on a moving list is spent on stopping it, so its release must not click the row that
    // happened to be under the finger.
    list.OnPointerDown(100, 100);
    list.OnPointerUp(100, 100);
    EXPECT_FALSE(list.IsSliding());
    EXPECT_TRUE(list.clicked.empty());
    // The next tap clicks again.
    list.OnPointerDown(100, 100);
    list.OnPointerUp(100, 100);
    EXPECT_EQ(list.clicked.size(), 1u);
}

TEST_F(ListScrollingTest, AFlingEndedByTheSpringBackLeavesTheNextTapClickingNothing)
{
    RecordingList& list = MakeList(30, { u"list.rows.scroll.friction=1.0" });
    list.OnPointerDown(100, 250);
    for (int y : { 230, 210, 190, 170 })
        list.OnPointerMove(100, y);
    list.OnPointerUp(100, 170);
    // 950 is past the largest offset of 900, so the spring tick that follows has something to pull
    // back while the fling is still on.
    list.SetScrollOffset(950);
    list.OnTimer(list.SpringTimerId());
    EXPECT_TRUE(list.IsSliding()) << "the spring back stops the timer, not the state";
    // Because the state still says sliding, this tap is taken for one that stops a slide, and no
    // row is clicked.
    list.OnPointerDown(100, 100);
    list.OnPointerUp(100, 100);
    EXPECT_TRUE(list.clicked.empty());
}

TEST_F(ListScrollingTest, SlidingSettingsOfNoUseFallBackToSoundValues)
{
    for (const char16_t* friction : { u"0", u"-1", u"abc", u"nan", u"inf" }) {
        // The trace message copies the 16-bit characters one by one into a narrow string, which
        // works because the values are plain ASCII.
        SCOPED_TRACE(std::string(friction, friction + std::char_traits<char16_t>::length(friction)));
        RecordingList& list = MakeList(30, { u"list.rows.scroll.friction=" + std::u16string(friction) });
        // Zero, negative, unreadable and non-finite values all give the default of 1.01.
        EXPECT_FLOAT_EQ(list.Friction(), 1.01f);
        delete m_window;
        m_window = nullptr;
    }
    // Any positive finite value tried here is kept, even one below 1, which makes a slide faster
    // instead of slower.
    EXPECT_FLOAT_EQ(SaneFriction(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(SaneFriction(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(SaneFriction(1e-30f), 1e-30f);
    // A tiny friction makes a huge speed, which saturates instead of overflowing.
    RecordingList& list = MakeList(30, { u"list.rows.scroll.friction=1e-30", u"list.rows.scroll.slidingdelay=0" });
    list.OnPointerDown(100, 250);
    for (int y : { 230, 210, 190, 170 })
        list.OnPointerMove(100, y);
    list.OnPointerUp(100, 170);
    // A period of 0 is the timer minimum: the first tick comes that much later.
    Advance(MinimumTimerPeriod);
    Pump();
    // A single tick reaches the overscroll limit, and the slide ends there.
    EXPECT_EQ(list.ScrollOffset(), 960);
    EXPECT_FALSE(list.IsSliding());
}

TEST_F(ListScrollingTest, ALongPressFiresAfter500MillisecondsAndTheReleaseClicksNothing)
{
    RecordingList& list = MakeList();
    list.OnPointerDown(100, 50);
    // One millisecond short of the limit nothing may happen yet; the next one makes it 500.
    Advance(499);
    Pump();
    EXPECT_TRUE(list.longPressed.empty());
    Advance(1);
    Pump();
    ASSERT_EQ(list.longPressed.size(), 1u);
    EXPECT_EQ(list.longPressed[0], m_rows[1]);
    // The finger has not moved, so without the long press this release would count as a tap.
    list.OnPointerUp(100, 50);
    EXPECT_TRUE(list.clicked.empty());
}

TEST_F(ListScrollingTest, ALongPressNeedsAStillFinger)
{
    RecordingList& list = MakeList();
    list.OnPointerDown(100, 50);
    // 20 px is a drag by the tap rules, and a drag gives up the long press that was waiting.
    list.OnPointerMove(100, 70);
    Advance(500);
    Pump();
    EXPECT_TRUE(list.longPressed.empty());
}

TEST_F(ListScrollingTest, ARowThatLeavesTheListBeforeItsLongPressIsNeverReached)
{
    RecordingList& list = MakeList();
    int destroyed = 0;
    auto* row = new CountingRow(&list, u"leaving", 40, &destroyed);
    // The row goes in at the top so that the press at y 10 lands on it.
    list.InsertItem(0, row);
    list.OnPointerDown(100, 10);
    ASSERT_EQ(list.PressedItem(), row);
    // Removing a row hands it to the caller, who may destroy it at once, so the list has to let go
    // of its pressed row here.
    ASSERT_TRUE(list.RemoveItem(row));
    EXPECT_EQ(list.PressedItem(), nullptr);
    EXPECT_FALSE(list.IsPressed());
    row->Dispose();
    EXPECT_EQ(destroyed, 1);
    Advance(500);
    Pump();
    // The timer method is also called by hand, so the check holds even for a tick that arrives
    // after the row is gone.
    list.OnTimer(list.LongPressTimerId());
    EXPECT_TRUE(list.longPressed.empty());
    list.OnPointerUp(100, 10);
    EXPECT_TRUE(list.clicked.empty());
}

TEST_F(ListScrollingTest, ClearingTheListForgetsThePressedRow)
{
    RecordingList& list = MakeList();
    list.OnPointerDown(100, 10);
    // Clearing destroys rows that nothing else holds, so a pressed row still remembered would
    // point at freed memory.
    list.RemoveAllItems();
    EXPECT_EQ(list.PressedItem(), nullptr);
    list.OnTimer(list.LongPressTimerId());
    EXPECT_TRUE(list.longPressed.empty());
}

// Where the focus is at the press, whether the list clicks before it takes the focus, and whether
// the row's own click should run.
struct FocusCase {
    const char* name;
    bool clickBeforeFocus;
    bool focusElsewhereAtPress;
    bool clicks;
};

TEST_F(ListScrollingTest, TheFirstTapAfterAnEditBoxHadTheFocusOnlyTakesItBack)
{
    const FocusCase cases[] = {
        { "focus at home", false, false, true },
        { "focus in an edit box", false, true, false },
        { "focus in an edit box, click first", true, true, true },
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingList& list = MakeList();
        list.SetClickBeforeFocus(c.clickBeforeFocus);
        WindowCreation creation;
        creation.className = u"EditTest";
        creation.style = WS_VISIBLE | WS_CHILD;
        creation.parent = m_window->Handle();
        creation.bounds = { 0, 0, 10, 10 };
        // The default procedure is enough, since the child has no job but to hold the focus.
        creation.procedure = &DefaultWindowProcedure;
        const WindowHandle edit = CreateWindow(creation);
        SetFocus(c.focusElsewhereAtPress ? edit : m_window->Handle());
        list.OnPointerDown(100, 50);
        list.OnPointerUp(100, 50);
        EXPECT_EQ(list.clicked.size(), 1u) << "the hook always runs";
        // The hook is no sign of a click here: with the focus in the child and the usual order,
        // the hook runs but the row is not clicked.
        EXPECT_EQ(m_rows[1]->clicks.size(), c.clicks ? 1u : 0u);
        EXPECT_EQ(GetFocus(), m_window->Handle());
        delete m_window;
        m_window = nullptr;
    }
}

// Gives the focus to a window, as tapping the next edit row of a form does.
class FocusingAction : public ItemAction {
public:
    explicit FocusingAction(WindowHandle window) : m_window(window) { }
    void Execute(IListItem*, int, int) override { SetFocus(m_window); }

private:
    WindowHandle m_window;
};

TEST_F(ListScrollingTest, AClickFirstTapThatFocusesAnotherEditBoxLeavesTheFocusThere)
{
    RecordingList& list = MakeList();
    list.SetClickBeforeFocus(true);
    WindowHandle edits[2];
    for (WindowHandle& edit : edits) {
        WindowCreation creation;
        creation.className = u"EditTest";
        creation.style = WS_VISIBLE | WS_CHILD;
        creation.parent = m_window->Handle();
        creation.bounds = { 0, 0, 10, 10 };
        creation.procedure = &DefaultWindowProcedure;
        edit = CreateWindow(creation);
    }
    // The action moves the focus during the click. The list must not take it back afterwards,
    // although the focus was in another window when the press came.
    FocusingAction focusNext(edits[1]);
    list.SetItemClickAction(&focusNext);
    SetFocus(edits[0]);
    list.OnPointerDown(100, 50);
    list.OnPointerUp(100, 50);
    EXPECT_EQ(GetFocus(), edits[1]);
    // The window and its list go while the action the list points to still exists.
    delete m_window;
    m_window = nullptr;
}

// Closes the list's screen from inside the click, as a picker's choice does.
class ClosingAction : public ItemAction {
public:
    ClosingAction(TestWindow& window, LightControl& list, bool deferred)
        : m_window(window)
        , m_list(list)
        , m_deferred(deferred)
    {
    }
    void Execute(IListItem*, int, int) override
    {
        // RemoveChild hands over ownership. Unless the window is given the list to delete later,
        // closed destroys it as Execute returns, while the list's own release handling is still
        // running further up the stack.
        std::unique_ptr<LightControl> closed = m_window.RemoveChild(&m_list);
        if (m_deferred)
            m_window.DeleteAfterMessage(std::move(closed));
    }

private:
    TestWindow& m_window;
    LightControl& m_list;
    bool m_deferred;
};

TEST_F(ListScrollingTest, AClickThatClosesTheListLeavesItAlone)
{
    for (bool deferred : { true, false }) {
        SCOPED_TRACE(deferred ? "freed after the message" : "freed at once");
        RecordingList& list = MakeList();
        ClosingAction close(*m_window, list, deferred);
        list.SetItemClickAction(&close);
        // The press goes through the window, not straight to the list, so that the window's
        // handling of a child that vanishes during a message is tested too.
        SendMessage(m_window->Handle(), WM_LBUTTONDOWN, 0, MakeLParam(100, 50));
        SendMessage(m_window->Handle(), WM_LBUTTONUP, 0, MakeLParam(100, 50));
        EXPECT_EQ(m_window->ChildCount(), 0u);
        // The window has freed what it was given to delete by the time the message is done. The
        // list reference is not used after this point, as the list is gone in both cases.
        EXPECT_EQ(m_window->PendingDeleteCount(), 0u);
        delete m_window;
        m_window = nullptr;
    }
}

TEST_F(ListScrollingTest, APressThatNeverSawItsReleaseTakesNoLaterRelease)
{
    // The two ways in which a press can end without the list seeing its release.
    struct Case {
        const char* name;
        bool cancelled;   // the window cancelled it; otherwise the next press landed outside
    };
    const Case cases[] = {
        { "cancelled by the window", true },
        { "followed by a press outside the list", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // y 310, used for the outside press, is below the 300 px view.
        RecordingList& list = MakeList(3);
        list.OnPointerDown(100, 10);
        ASSERT_TRUE(list.IsPressed());
        if (c.cancelled)
            EXPECT_EQ(list.OnPointerCancel(100, 10), EmptyRect);
        else
            EXPECT_EQ(list.OnPointerDown(100, 310), EmptyRect);
        EXPECT_FALSE(list.IsPressed());
        // The long press does not come, and a release over the row neither
        // clicks it nor stops the release reaching the control it belongs to.
        Advance(600);
        // More than 500 ms have passed, so a press still remembered would now turn into a long
        // press.
        list.OnTimer(list.LongPressTimerId());
        EXPECT_TRUE(list.longPressed.empty());
        // The empty rectangle says that the list did nothing with the release.
        EXPECT_EQ(list.OnPointerUp(100, 10), EmptyRect);
        EXPECT_TRUE(list.clicked.empty());
        delete m_window;
        m_window = nullptr;
    }
}

}
}
