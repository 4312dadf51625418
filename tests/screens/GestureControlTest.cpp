/*
 * Checks how the gesture layer over the contact list reads a pointer stroke: a long sideways move
 * is a swipe, a short quick touch in the top right corner minimizes the window, and other strokes
 * are left alone. Some tests drive the layer directly on the virtual clock, while the last two
 * send input through the window, where other controls compete for it. Results are read from the
 * host's recorded calls, the returned rectangle and the minimized state.
 */
#include "ScreenHostFixture.h"

#include "screens/IconButton.h"
#include "screens/IconPanel.h"

namespace nimbrel::test {
namespace {

class GestureTest : public ScreenTest {
protected:
    GestureControl& Gesture() { return *m_window->gesture; }

    // A press, the virtual clock moved on, a release; what the layer returned.
    Rect Stroke(Point down, Point up, uint32_t milliseconds = 50)
    {
        // Calling the layer directly keeps other controls out of the stroke. The clock must move
        // between press and release, because the layer measures a tap's duration from it.
        Gesture().OnPointerDown(down.x, down.y);
        DisplayClock()->Advance(milliseconds);
        return Gesture().OnPointerUp(up.x, up.y);
    }
};

struct StrokeCase {
    const char* what;
    Point down;
    Point up;
    uint32_t milliseconds;
    ContactListView view;
    // Whether the layer returns its full bounds to claim the stroke; a corner tap minimizes the
    // window yet leaves this false.
    bool taken;
    const char* call;
    bool minimized;
};

TEST_F(GestureTest, StrokesAreSwipesTapsOrNothing)
{
    // The limits below rest on these bounds: half of 240 is 120, so a move from 20 to 141 (121) is
    // a swipe and one to 140 (120) is not, while y 300 lies below the layer.
    ASSERT_EQ(Gesture().Bounds(), Rect({ 0, 0, 240, 289 }));
    const StrokeCase cases[] = {
        { "swipe past half the width", { 20, 100 }, { 141, 110 }, 50, ContactListView::All, true, "favorites", false },
        { "exactly half the width", { 20, 100 }, { 140, 110 }, 50, ContactListView::All, false, "", false },
        { "right to left", { 200, 100 }, { 79, 100 }, 50, ContactListView::All, true, "favorites", false },
        { "vertical travel 29", { 20, 100 }, { 141, 129 }, 50, ContactListView::All, true, "favorites", false },
        { "vertical travel 30", { 20, 100 }, { 141, 130 }, 50, ContactListView::All, false, "", false },
        { "in another view", { 20, 100 }, { 141, 100 }, 50, ContactListView::Sms, true, "list animated", false },
        { "slow swipes count", { 20, 100 }, { 141, 100 }, 5000, ContactListView::Favorites, true, "list animated", false },
        { "release on the icon bar", { 20, 280 }, { 230, 300 }, 50, ContactListView::All, false, "", false },
        { "press on the icon bar", { 20, 300 }, { 230, 285 }, 50, ContactListView::All, false, "", false },
        { "corner tap", { 230, 10 }, { 231, 11 }, 199, ContactListView::All, false, "list plain", true },
        { "corner tap too slow", { 230, 10 }, { 231, 11 }, 200, ContactListView::All, false, "", false },
        { "corner tap x 216", { 216, 10 }, { 216, 10 }, 50, ContactListView::All, false, "list plain", true },
        { "corner tap x 215", { 215, 10 }, { 215, 10 }, 50, ContactListView::All, false, "", false },
        { "corner tap y 24", { 230, 24 }, { 230, 24 }, 50, ContactListView::All, false, "list plain", true },
        { "corner tap y 25", { 230, 25 }, { 230, 25 }, 50, ContactListView::All, false, "", false },
        { "corner tap travel 20", { 220, 2 }, { 239, 22 }, 50, ContactListView::All, false, "", false },
    };
    for (const StrokeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier corner tap may have left the window minimized, which would upset the next
        // case's check.
        ShowWindow(m_handle, ShowCommand::Show);
        m_window->screen->ShowView(c.view);
        m_window->calls.clear();
        const Rect result = Stroke(c.down, c.up, c.milliseconds);
        EXPECT_EQ(result.right != 0, c.taken);
        if (c.taken) {
            EXPECT_EQ(result, Gesture().Bounds());
        }
        const std::string call = m_window->calls.empty() ? "" : m_window->calls.back();
        EXPECT_EQ(call, c.call);
        EXPECT_LE(m_window->calls.size(), 1u);
        EXPECT_EQ(IsMinimized(m_handle), c.minimized);
        // A swipe away from all contacts installs them on the visible list.
        if (c.taken && c.view != ContactListView::All) {
            // The test host's ShowContactList just records the call, so the swipe handling itself
            // must have switched the view.
            EXPECT_EQ(m_window->screen->CurrentView(), ContactListView::All);
        }
    }
}

TEST_F(GestureTest, TheTapTimeCountsAcrossTheTickWrap)
{
    // Unsigned subtraction gives the distance to 256 ticks before the wrap; 0x110 more ends at
    // tick 0x10, and the elapsed time must still come out as 272.
    DisplayClock()->Advance(0xFFFFFF00u - GetTickCount());
    ASSERT_EQ(GetTickCount(), 0xFFFFFF00u);
    // 272 ms across the wrap: too slow.
    Stroke({ 230, 10 }, { 230, 10 }, 0x110);
    EXPECT_FALSE(IsMinimized(m_handle));
    DisplayClock()->Advance(0xFFFFFF80u - GetTickCount());
    // 144 ms across the wrap: quick enough.
    Stroke({ 230, 10 }, { 230, 10 }, 0x90);
    EXPECT_TRUE(IsMinimized(m_handle));
}

TEST_F(GestureTest, WhileADialogIsTheActivePanelTheLayerTakesNothing)
{
    m_window->pageActive = false;
    EXPECT_EQ(Stroke({ 20, 100 }, { 200, 100 }).right, 0);
    Stroke({ 230, 10 }, { 230, 10 }, 50);
    EXPECT_TRUE(m_window->calls.empty());
    EXPECT_FALSE(IsMinimized(m_handle));
}

TEST_F(GestureTest, ATakenSwipeKeepsTheControlBelowFromClicking)
{
    // Through the window: the swipe is the only effect.
    InjectPointer(PointerAction::Press, ClientToScreen(m_handle, { 10, 150 }));
    InjectPointer(PointerAction::Move, ClientToScreen(m_handle, { 100, 150 }));
    InjectPointer(PointerAction::Release, ClientToScreen(m_handle, { 200, 150 }));
    Pump();
    // Comparing the whole list also rules out a second entry, such as a click on the row under the
    // finger.
    EXPECT_EQ(m_window->calls, std::vector<std::string>({ "favorites" }));
}

TEST_F(GestureTest, ASlideFromThePhoneButtonOntoThePadIsNotStolen)
{
    IconPanel& bar = *m_window->screen->Icons();
    const Rect phone = bar.PhoneButton()->Bounds();
    const Point start { (phone.left + phone.right) / 2, (phone.top + phone.bottom) / 2 };
    InjectPointer(PointerAction::Press, ClientToScreen(m_handle, start));
    Pump();
    Wait(1000);
    // Up onto the pad and far to the left, under the swipe's vertical limit.
    const Point target { 10, phone.top - 10 };
    for (int x = start.x; x >= target.x; x -= 20) {
        InjectPointer(PointerAction::Move, ClientToScreen(m_handle, { x, target.y }));
        Pump();
    }
    // Steps of 20 from start.x need not land on x 10, so one more move puts the finger exactly on
    // the target.
    InjectPointer(PointerAction::Move, ClientToScreen(m_handle, target));
    InjectPointer(PointerAction::Release, ClientToScreen(m_handle, target));
    Pump();
    // Had the layer taken the stroke as a swipe, the entry here would be "favorites".
    EXPECT_EQ(m_window->calls, std::vector<std::string>({ "system contacts" }));
}

}
}
