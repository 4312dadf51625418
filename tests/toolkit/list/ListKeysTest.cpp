// The list's keys: the highlight, the page step, the action key, letter jumps and ScrollToIndex.

#include "ListTestSupport.h"

#include "platform/window/Keys.h"

namespace nimbrel::test {
namespace {

// The expected numbers rest on 40 px rows in a 300 px view whose middle is 150 below its top.
// MakeList gives 30 rows by default, 1200 px, so the last offset is 900.
class ListKeysTest : public ListWindowTest {
protected:
    // Three rows under each letter from A to M: 39 rows, 1560 px.
    RecordingList& MakeLetterList()
    {
        // Each call builds a new window that owns the list, so the reference is valid only until
        // m_window is deleted.
        RecordingList& list = MakeList(0);
        for (char16_t letter = u'A'; letter <= u'M'; ++letter) {
            for (int i = 0; i < 3; ++i)
                list.AddItem(new CountingRow(&list, std::u16string(1, letter) + u"row", 40));
        }
        return list;
    }
};

TEST_F(ListKeysTest, TheDownArrowOnTheLastRowKeepsItHighlighted)
{
    RecordingList& list = MakeList();
    // Row 29 has to be in view, because a key first drops a highlight that is scrolled out of
    // sight.
    list.SetScrollOffset(900);
    list.SetSelectedIndex(29);
    EXPECT_EQ(list.OnKey(VK_DOWN, 0), list.Bounds());
    EXPECT_EQ(list.SelectedIndex(), 29);
    list.OnKey(VK_UP, 0);
    EXPECT_EQ(list.SelectedIndex(), 28);
}

TEST_F(ListKeysTest, LeftAndRightMoveAPageOfRows)
{
    RecordingList& list = MakeList();
    list.SetSelectedIndex(3);
    list.OnKey(VK_RIGHT, 0);
    // A page is 8 rows here: 3 + 8 = 11.
    EXPECT_EQ(list.SelectedIndex(), 11);
    // Row 11 (440..480) was brought to the middle of the view.
    EXPECT_EQ(list.ScrollOffset(), 290);
    list.OnKey(VK_LEFT, 0);
    EXPECT_EQ(list.SelectedIndex(), 3);
    // Row 3 starts at 120, and 120 - 150 is negative, so the offset stops at 0.
    EXPECT_EQ(list.ScrollOffset(), 0);
    list.OnKey(VK_LEFT, 0);
    // 3 - 8 would be below zero, so the highlight stops at the first row.
    EXPECT_EQ(list.SelectedIndex(), 0);
}

TEST_F(ListKeysTest, WithoutAHighlightTheFirstKeyHighlightsTheRowAtTheMiddle)
{
    RecordingList& list = MakeList();
    // This key only places the highlight; it does not also move it one row down.
    list.OnKey(VK_DOWN, 0);
    // Rows start at 0, 40, ..., the first at or below 150 is row 4.
    EXPECT_EQ(list.SelectedIndex(), 4);
}

TEST_F(ListKeysTest, AHighlightScrolledOutOfViewIsDropped)
{
    RecordingList& list = MakeList();
    list.SetSelectedIndex(0);
    list.SetScrollOffset(400);
    // Row 0 ends at 40, above the view at 400. The middle is now 550 and the first row starting at
    // or below it is row 14 at 560. The key is no arrow, so placing the highlight does not depend
    // on one.
    list.OnKey(0, u'x');
    EXPECT_EQ(list.SelectedIndex(), 14) << "the row at the middle, not row 0 moved on";
}

TEST_F(ListKeysTest, TheActionKeyClicksTheHighlightedRowThenRunsTheItemAction)
{
    RecordingList& list = MakeList();
    std::vector<size_t> rowClicksWhenActionRan;
    // Records how many clicks the row has already had when the action runs; a 1 proves that the
    // row's own click came first.
    struct OrderAction : ItemAction {
        std::vector<size_t>* log;
        void Execute(IListItem* row, int x, int y) override
        {
            // A click from a key has no pointer position, so both coordinates are -1.
            EXPECT_EQ(x, -1);
            EXPECT_EQ(y, -1);
            log->push_back(static_cast<CountingRow*>(row)->clicks.size());
        }
    } action;
    action.log = &rowClicksWhenActionRan;
    list.SetItemClickAction(&action);
    list.SetSelectedIndex(2);
    EXPECT_EQ(list.OnKey(0x86, 0), (Rect { 0, 0, 1, 0 }));
    ASSERT_EQ(m_rows[2]->clicks.size(), 1u);
    EXPECT_EQ(m_rows[2]->clicks[0], (Point { -1, -1 }));
    EXPECT_EQ(rowClicksWhenActionRan, (std::vector<size_t> { 1 }));
    // The keyboard's Return is the same key.
    list.OnKey(VK_RETURN, 0);
    EXPECT_EQ(m_rows[2]->clicks.size(), 2u);
}

TEST_F(ListKeysTest, KeysOnAnEmptyListHighlightNothing)
{
    RecordingList& list = MakeList(0);
    EXPECT_EQ(list.OnKey(0x86, 0), EmptyRect);
    list.OnKey(VK_DOWN, 0);
    EXPECT_EQ(list.SelectedIndex(), -1);
    EXPECT_EQ(list.GetSelectedItem(), nullptr);
}

TEST_F(ListKeysTest, AHeldArrowDoesNotQueueScrolls)
{
    RecordingList& list = MakeList();
    SetFocus(m_window->Handle());
    // Empties the queue of whatever the focus change caused before the keys are posted.
    Pump();
    for (int i = 0; i < 5; ++i)
        PostMessage(m_window->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    Message message;
    // Takes one of the five keys off the queue; handling it must remove the other four.
    ASSERT_TRUE(PeekMessage(message, m_window->Handle(), WM_KEYDOWN, WM_KEYDOWN));
    DispatchMessage(message);
    // Row 4 is where a first key puts the highlight, so the remaining keys did not move it on.
    EXPECT_EQ(list.SelectedIndex(), 4);
    EXPECT_FALSE(PeekMessage(message, m_window->Handle(), WM_KEYFIRST, WM_KEYLAST, PeekMode::NoRemove));
}

struct JumpCase {
    const char* name;
    char16_t letter;
    int expected;
};

TEST_F(ListKeysTest, LetterJumps)
{
    // D has three letters of 120 px above it, hence 360. The end is 1560 - 300 = 1260, and a jump
    // past it goes 60 px further, to 1320. The last case uses the character just below the digits,
    // since a digit has a rule of its own.
    const JumpCase cases[] = {
        { "to the first row under the letter", u'D', 360 },
        { "letters compare by code unit, so lower case comes after every capital", u'd', 1320 },
        { "past the last letter overscrolls to the end", u'Z', 1320 },
        { "a letter below every row goes to the top", u'0' - 1, 0 },
    };
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingList& list = MakeLetterList();
        // Starts away from the top, so that a jump to 0 is a visible change.
        list.SetScrollOffset(100);
        EXPECT_EQ(list.OnKey(-2, c.letter), EmptyRect) << "the letter goes on to later controls";
        EXPECT_EQ(list.ScrollOffset(), c.expected);
        delete m_window;
        m_window = nullptr;
    }
}

TEST_F(ListKeysTest, ADigitJumpsToTheNumberSign)
{
    RecordingList& list = MakeList(0);
    list.AddItem(new CountingRow(&list, u"#1", 40));
    for (int i = 0; i < 20; ++i)
        list.AddItem(new CountingRow(&list, u"Bob", 40));
    list.SetScrollOffset(200);
    list.OnKey(-2, u'7');
    // By code unit '7' comes after '#', so a plain comparison would have stopped at the first
    // "Bob" row, at 40.
    EXPECT_EQ(list.ScrollOffset(), 0);
}

TEST_F(ListKeysTest, TheStripsJumpReachesTheListThroughTheWindow)
{
    RecordingList& list = MakeLetterList();
    DispatchKey(m_window->Handle(), -2, u'E');
    EXPECT_EQ(list.ScrollOffset(), 480);
    // The jump past the end springs back to the end.
    DispatchKey(m_window->Handle(), -2, u'Z');
    // Time moves in small steps with a pump after each, so the spring's timer can run repeatedly;
    // 500 ms in all.
    for (int i = 0; i < 20; ++i) {
        Advance(25);
        Pump();
    }
    EXPECT_EQ(list.ScrollOffset(), 1260);
}

TEST_F(ListKeysTest, ScrollToIndexJumpsWhenNearOrHiddenAndAnimatesOtherwise)
{
    RecordingList& list = MakeList();
    m_scrolled.runs = 0;
    list.ScrollToIndex(5, false);
    // Row 5 at 200: 200 - 150 = 50, within 100 of 0.
    EXPECT_EQ(list.ScrollOffset(), 50);
    EXPECT_EQ(m_scrolled.runs, 1);
    // Row 20 starts at 800, so the target is 800 - 150 = 650, which is 600 away and therefore
    // animated. The offset is checked without advancing the clock: the call returns only when the
    // scroll has ended.
    list.ScrollToIndex(20, false);
    EXPECT_EQ(list.ScrollOffset(), 650);
    EXPECT_GT(m_scrolled.runs, 3) << "animated frame by frame";
    m_scrolled.runs = 0;
    list.SetVisible(false);
    // Row 29 starts at 1160, and 1160 - 150 = 1010 is cut to 900. That is 250 away, but a hidden
    // list jumps in one step.
    list.ScrollToIndex(29, false);
    EXPECT_EQ(list.ScrollOffset(), 900) << "never past the end";
    EXPECT_EQ(m_scrolled.runs, 1);
    list.ScrollToIndex(31, false);
    EXPECT_EQ(list.ScrollOffset(), 900) << "an index past every row does nothing";
    list.ScrollToIndex(-1, true);
    EXPECT_EQ(list.ScrollOffset(), 900);
}

TEST_F(ListKeysTest, ScrollToTopAnimatedEndsAtTheTop)
{
    RecordingList& list = MakeList();
    list.SetScrollOffset(700);
    list.ScrollToTopAnimated();
    EXPECT_EQ(list.ScrollOffset(), 0);
    list.SetScrollOffset(700);
    // A hidden list must reach the top as well, without depending on frames being shown.
    list.SetVisible(false);
    list.ScrollToTopAnimated();
    EXPECT_EQ(list.ScrollOffset(), 0);
}

TEST_F(ListKeysTest, ANegativeScrollDurationScrollsAtOnce)
{
    // The duration is read from the settings, so a negative value can arrive there; the scroll
    // must still end at its target.
    RecordingList& list = MakeList(30, { u"list.rows.scroll.duration=-50" });
    list.SetScrollOffset(700);
    list.ScrollToTopAnimated();
    EXPECT_EQ(list.ScrollOffset(), 0);
}

}
}
