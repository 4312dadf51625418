// The letter strip, its bubble and its scroll listener; the button list.

#include "ListTestSupport.h"

#include "support/ScopedScreen.h"
#include "toolkit/list/ButtonSmartListControl.h"
#include "toolkit/list/ControlItem.h"
#include "toolkit/list/LeftSearchPanel.h"

namespace nimbrel::test {
namespace {

// A window with a list of letter rows (three under each of A-M) and a strip
// over its left edge; 26 letters over an index box 364 px high.
class LetterStripTest : public ToolkitTest {
protected:
    // Builds a fresh screen, settings and window, then paints once. The order matters: the
    // settings are parsed against the new screen, and the controls read them while they are built.
    // It overwrites m_window, so a test that calls it again deletes the old window first.
    void MakeScreen(int width, int height, std::initializer_list<std::u16string_view> extra = {})
    {
        // Assignment alone would construct the new screen while the old one still exists and
        // destroy the old one afterwards, so the old one goes first.
        m_screen.reset();
        m_screen = std::make_unique<ScopedScreen>(width, height);
        // Parsed boxes keep the unit rule of the screen they were parsed on.
        GetSettingsStore().Clear();
        GetSettingsStore().AddToolkitDefaults();
        Settings({
            u"list.rows.box=0,0,240,300",
            u"searchindex.strip.box=0,0,24,100%",
            u"searchindex.strip.index.box=0,20,100%,384",
            u"searchindex.strip.background=fill(#FFFFFF)",
            u"searchindex.strip.marker.background=fill(#FF0000)",
            u"searchindex.strip.feedback.background=fill(#00FF00)",
        });
        // The test's own lines come last so that they replace a line above with the same key, such
        // as the index box.
        Settings(extra);
        m_window = MakeWindow([&](TestWindow& w) {
            m_list = w.Add<RecordingList>(w.Handle(), Rect {}, u"rows");
            // The window owns both controls; m_list and m_strip only borrow them and dangle once
            // the window is deleted or the strip is removed.
            m_strip = static_cast<LeftSearchPanel*>(w.InsertChildFront(std::make_unique<LeftSearchPanel>(m_list, w.Handle(), u"strip")));
        });
        // A failed assertion here leaves only MakeScreen, not the test that called it.
        ASSERT_NE(m_window, nullptr);
        // 13 letters of three 40 px rows make 1560 px, so each letter covers 120 px and the last
        // offset in a 300 px list is 1260.
        for (char16_t letter = u'A'; letter <= u'M'; ++letter) {
            for (int i = 0; i < 3; ++i)
                m_list->AddItem(new CountingRow(m_list, std::u16string(1, letter), 40));
        }
        // The rows came after the window was built, so the children are laid out again and one
        // full paint is run. Tests therefore start with nothing left to repaint.
        m_window->RelayoutChildren();
        InvalidateRect(m_window->Handle(), nullptr);
        Pump();
    }
    void TearDown() override
    {
        // The window goes before the screen it was made on. Tests that delete it themselves set
        // the pointer to null, which makes this delete do nothing.
        delete m_window;
        m_screen.reset();
        ToolkitTest::TearDown();
    }

    std::unique_ptr<ScopedScreen> m_screen;
    TestWindow* m_window { nullptr };
    RecordingList* m_list { nullptr };
    LeftSearchPanel* m_strip { nullptr };
};

TEST_F(LetterStripTest, ThePointIsFollowedHalfACellBelowTheFingerAndItsLetterIsSent)
{
    MakeScreen(240, 320);
    // 364 px of index box over 26 letters gives 14 px a cell.
    EXPECT_FLOAT_EQ(m_strip->LetterHeight(), 14.0f);
    // 10 px below the box top: the tracked point is 17 below it, in the second cell.
    DispatchPointerDown(m_window->Handle(), 5, 30);
    EXPECT_TRUE(m_strip->IsTracking());
    EXPECT_EQ(m_strip->PointerY(), 37);
    // The tracked point is set by the press itself, while the letter is read only after the
    // pending paint has run.
    Pump();
    EXPECT_EQ(m_strip->CurrentLetter(), u'B');
    DispatchPointerMove(m_window->Handle(), 5, 90);
    EXPECT_EQ(m_strip->PointerY(), 97) << "((90 - 20) / 14 + 0.5) * 14 + 20";
    Pump();
    // 97 - 20 = 77, and 77 / 14 = 5.5, which falls in the sixth cell.
    EXPECT_EQ(m_strip->CurrentLetter(), u'F');
    DispatchPointerUp(m_window->Handle(), 5, 90);
    EXPECT_FALSE(m_strip->IsTracking());
    // F is letter number 5 counted from 0, and the five letters above it take 120 px each.
    EXPECT_EQ(m_list->ScrollOffset(), 5 * 120);
}

TEST_F(LetterStripTest, ThePointerOnTheLineBetweenTwoCellsBelongsToTheUpperOne)
{
    MakeScreen(240, 320);
    // (27 - 20) / 14 + 0.5 is exactly 1, so the tracked point is 34, the bottom of A's cell and
    // the top of B's.
    DispatchPointerDown(m_window->Handle(), 5, 27);
    EXPECT_EQ(m_strip->PointerY(), 34);
    Pump();
    EXPECT_EQ(m_strip->CurrentLetter(), u'A');
}

struct PressCase {
    int x;
    int y;
    bool taken;
};

TEST_F(LetterStripTest, PressesCountOnlyNearEitherScreenEdge)
{
    {
        SCOPED_TRACE("240x320, borders of 20");
        MakeScreen(240, 320);
        // Both limits are exclusive: 19 and 221 are taken, 20 and 220 are not. The strip is only
        // 24 px wide, so 221 shows that a press near the far edge counts too. The last press has a
        // good x but lies below the 320 px screen.
        const PressCase cases[] = { { 10, 100, true }, { 19, 100, true }, { 20, 100, false }, { 120, 100, false },
                                    { 220, 100, false }, { 221, 100, true }, { 10, 321, false } };
        for (const PressCase& c : cases) {
            // Ends the press that an earlier case may have started, so each case begins untracked.
            // A non-empty rect from the next call means the press was taken.
            m_strip->OnPointerUp(0, 0);
            EXPECT_EQ(!m_strip->OnPointerDown(c.x, c.y).IsEmpty(), c.taken) << c.x << "," << c.y;
        }
        // The window must be gone before MakeScreen replaces the screen under it, and the null
        // keeps TearDown from deleting it twice.
        delete m_window;
        m_window = nullptr;
    }
    {
        SCOPED_TRACE("480x640, borders of 40");
        MakeScreen(480, 640);
        // With the border doubled, 30 is now taken although it would be refused at 240 px, and 445
        // lies beyond 480 - 40 = 440.
        const PressCase cases[] = { { 30, 100, true }, { 40, 100, false }, { 240, 100, false }, { 445, 100, true } };
        for (const PressCase& c : cases) {
            m_strip->OnPointerUp(0, 0);
            EXPECT_EQ(!m_strip->OnPointerDown(c.x, c.y).IsEmpty(), c.taken) << c.x << "," << c.y;
        }
    }
}

TEST_F(LetterStripTest, TheBubbleBandIsTwiceAsHighOnAWideScreen)
{
    // "feedback.box" 22p,80p,-22p,120p against a band of +-100 (+-200 on VGA).
    MakeScreen(240, 320);
    // The band starts at 150 - 100 = 50, and the box's 80 and 120 within it give 130 and 170. The
    // right edge is 240 - 22 = 218. No earlier place exists yet, so the result is the new place
    // alone.
    EXPECT_EQ(m_strip->PlaceFeedback(150), (Rect { 22, 130, 218, 170 }));
    // The new place is 180..220; joined with the old 130..170 it gives 130..220, the area that has
    // to be repainted when the bubble moves.
    EXPECT_EQ(m_strip->PlaceFeedback(200), (Rect { 22, 130, 218, 220 })) << "old and new together";
    delete m_window;
    m_window = nullptr;
    MakeScreen(480, 640);
    // All lengths double: 300 - 200 + 160 = 260 and 300 - 200 + 240 = 340.
    EXPECT_EQ(m_strip->PlaceFeedback(300), (Rect { 44, 260, 436, 340 }));
}

TEST_F(LetterStripTest, ScrollingRepaintsTheStripOnlyWhenTheMiddleLetterChanges)
{
    MakeScreen(240, 320);
    // The middle of the 300 px view is at 150, inside B's rows at 120..240.
    EXPECT_EQ(m_strip->CentreLetter(), u'B');
    m_list->SetScrollOffset(10);
    // The middle moves to 160, still under B, so the scroll listener asks for no repaint.
    EXPECT_EQ(UpdateRect(m_window->Handle()), EmptyRect);
    // The middle moves to 350, inside C's rows at 240..360.
    m_list->SetScrollOffset(200);
    EXPECT_EQ(UpdateRect(m_window->Handle()), m_strip->Bounds());
    Pump();
    EXPECT_EQ(m_strip->CentreLetter(), u'C');
    // The marker sits on the C cell: 20 + 2 * 14.
    Surface* back = GetBackBuffer(m_window->Handle());
    ASSERT_NE(back, nullptr);
    // The pixels are 16-bit: 0xF800 is the marker's red and 0xFFFF the white background. Row 50 is
    // in C's cell, 48..62; row 40 is in B's, where the marker was before the scroll.
    EXPECT_EQ(back->PixelAt(1, 50), 0xF800);
    EXPECT_EQ(back->PixelAt(1, 40), 0xFFFF);
}

struct ShortStripCase {
    const char16_t* indexBox;
    // Zero means that the exact number is left open: the test then asks only for fewer than 26
    // letters and ignores the field below.
    size_t shown;
    std::u16string_view letters;
};

// Index boxes from roomy to cramped, with the letters that fit them: each
// shown letter's glyph stays in its own cell, and no cell holds two.
TEST_F(LetterStripTest, AShortStripShowsTheLettersThatFitSpreadEvenlyAndNeverOneOverAnother)
{
    // The boxes are 290, 120 and 40 px high. The first still gives 26 letters about 11 px each;
    // the others have to drop some.
    const ShortStripCase cases[] = {
        { u"searchindex.strip.index.box=0,20,100%,310", 26, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ" },
        { u"searchindex.strip.index.box=0,20,100%,140", 0, {} },
        { u"searchindex.strip.index.box=0,20,100%,60", 0, {} },
    };
    for (const ShortStripCase& c : cases) {
        SCOPED_TRACE(std::string(c.indexBox, c.indexBox + std::char_traits<char16_t>::length(c.indexBox)));
        std::vector<std::pair<Rect, Rect>> drawn;
        // Must be set before MakeScreen, whose paint is the one recorded. The width test keeps
        // text drawn on a surface no wider than the 24 px strip and leaves out the list's rows;
        // text without ink is skipped.
        SetTextInkObserverForTests([&](const TextInkSample& sample) {
            if (sample.surface && sample.surface->Width() <= 24 && !sample.glyphInk.empty())
                drawn.emplace_back(sample.glyphInk.front(), sample.box);
        });
        MakeScreen(240, 320, { c.indexBox });
        // The observer refers to the local vector, so it is removed before that goes out of scope,
        // and before later paints could add samples.
        SetTextInkObserverForTests({});
        const std::u16string& shown = m_strip->Letters();
        // The checks below read the first, second and last letters.
        ASSERT_GE(shown.size(), 2u);
        if (c.shown)
            EXPECT_EQ(shown, c.letters);
        else
            EXPECT_LT(shown.size(), 26u);
        EXPECT_EQ(shown.front(), u'A');
        EXPECT_EQ(shown.back(), u'Z');
        // Evenly: the steps between shown letters differ by one at most.
        int shortest = 26, longest = 0;
        for (size_t i = 1; i < shown.size(); ++i) {
            shortest = std::min(shortest, shown[i] - shown[i - 1]);
            longest = std::max(longest, shown[i] - shown[i - 1]);
        }
        EXPECT_LE(longest - shortest, 1);
        // One sample for each shown letter, so the strip was painted exactly once and sample i can
        // be matched with letter i.
        ASSERT_EQ(drawn.size(), shown.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            const auto& [ink, cell] = drawn[i];
            // The intersection equals the ink only if the whole glyph lies inside its cell.
            EXPECT_TRUE(ink.Intersect(cell) == ink) << "letter " << i << " leaves its cell";
            if (i > 0) {
                EXPECT_LE(drawn[i - 1].first.bottom, ink.top) << "letter " << i << " meets the one above";
            }
        }
        // A press on a shown letter's cell takes that letter.
        const int middle = static_cast<int>(20 + m_strip->LetterHeight() * 1.5f);
        DispatchPointerDown(m_window->Handle(), 5, middle - static_cast<int>(m_strip->LetterHeight() / 2));
        Pump();
        EXPECT_EQ(m_strip->CurrentLetter(), shown[1]);
        DispatchPointerUp(m_window->Handle(), 5, middle);
        delete m_window;
        m_window = nullptr;
    }
}

TEST_F(LetterStripTest, AnEmptyListHighlightsNoLetter)
{
    MakeScreen(240, 320);
    m_list->RemoveAllItems();
    InvalidateRect(m_window->Handle(), nullptr);
    Pump();
    // Zero stands for no letter, as no row lies at the middle.
    EXPECT_EQ(m_strip->GetCenterLetter(), 0);
    Surface* back = GetBackBuffer(m_window->Handle());
    // The whole column is searched, since a marker left on some other cell would be just as wrong.
    for (int y = 0; y < 320; ++y)
        ASSERT_NE(back->PixelAt(1, y), 0xF800) << y;
}

TEST_F(LetterStripTest, AStripWithoutLettersOrRoomPaintsItsBackgroundAndTakesNoPress)
{
    // The first line leaves no letters; the second gives an index box whose top and bottom are
    // both 20, so it has no height.
    for (const char16_t* line : { u"searchindex.strip.indexletter=", u"searchindex.strip.index.box=0,20,100%,20" }) {
        SCOPED_TRACE(std::string(line, line + std::char_traits<char16_t>::length(line)));
        MakeScreen(240, 320, { line });
        EXPECT_FALSE(m_strip->HasLetters());
        // x 5 is inside the 20 px border, so only the lack of letters or room can refuse this
        // press.
        EXPECT_TRUE(m_strip->OnPointerDown(5, 100).IsEmpty());
        Surface* back = GetBackBuffer(m_window->Handle());
        EXPECT_EQ(back->PixelAt(1, 100), 0xFFFF);
        delete m_window;
        m_window = nullptr;
    }
}

TEST_F(LetterStripTest, AStripOfNoSizeMakesNoPicture)
{
    MakeScreen(240, 320, { u"searchindex.strip.box=0,0,0,0" });
    // The clip covers the whole screen, so the zero result comes from the strip's own size and not
    // from clipping.
    PaintContext context(*GetBackBuffer(m_window->Handle()));
    EXPECT_EQ(m_strip->Paint(context, { 0, 0, 240, 320 }), 0);
}

TEST_F(LetterStripTest, AStripAtTheRightEdgeMarksItsOwnCell)
{
    // A negative left edge counts from the right: 240 - 24 = 216, so x 220 is inside the strip and
    // x 1 is far outside it.
    MakeScreen(240, 320, { u"searchindex.strip.box=-24,0,100%,100%" });
    Surface* back = GetBackBuffer(m_window->Handle());
    // The middle row's letter is B: its cell spans 34..48.
    EXPECT_EQ(back->PixelAt(220, 40), 0xF800);
    EXPECT_NE(back->PixelAt(1, 40), 0xF800);
}

TEST_F(LetterStripTest, TheBubbleIsFreedOnceWhicheverGoesFirst)
{
    MakeScreen(240, 320);
    // The strip goes first: it takes the bubble out of the window and frees it.
    const size_t before = m_window->ChildCount();
    // RemoveChild hands ownership back, and the reset destroys the strip at once; m_strip must not
    // be used after this.
    m_window->RemoveChild(m_strip).reset();
    // Two children fewer: the strip and its bubble.
    EXPECT_EQ(m_window->ChildCount(), before - 2);

    // The window goes first (the bubble was put in front after the strip).
    auto strip = std::make_unique<LeftSearchPanel>(m_list, m_window->Handle(), u"strip");
    // The constructor alone has already put the bubble at the front, before the strip itself is a
    // child.
    LightControl* bubble = m_window->ChildAt(0);
    ASSERT_EQ(bubble, strip->Feedback());
    m_window->InsertChildFront(std::move(strip));
    delete m_window;
    m_window = nullptr;

    // No window at all: the strip keeps its bubble.
    LeftSearchPanel alone(nullptr, WindowHandle {}, u"strip");
    EXPECT_NE(alone.Feedback(), nullptr);
}

// --- The button list ---------------------------------------------------------------

class ButtonListTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // The list is 300 px high and two 40 px buttons fill only 80 of it. That leaves room above
        // them, and the content is too short to scroll.
        Settings({ u"buttons_list.buttons.box=0,20,240,320", u"fake.*.item.height=40" });
        m_window = MakeWindow([&](TestWindow& w) {
            m_list = w.Add<ButtonSmartListControl>(w.Handle(), u"buttons");
            for (const char* label : { "one", "two" }) {
                auto button = std::make_unique<FakeControl>(w.Handle(), label, &m_log, u"b");
                // Only the second button owns a timer, so the timer test can tell which button was
                // reached.
                button->timerId = std::string(label) == "two" ? 777 : 0;
                m_list->AddItem(new ControlItem(m_list, std::move(button)));
            }
        });
        ASSERT_NE(m_window, nullptr);
        InvalidateRect(m_window->Handle(), nullptr);
        Pump();
        // Drops the events of the build and the first paint, so a test sees only what it causes
        // itself.
        m_log.clear();
    }
    void TearDown() override
    {
        delete m_window;
        ToolkitTest::TearDown();
    }

    // Shared by both buttons, which write to it through a pointer; it has to outlive the window
    // deleted in TearDown.
    EventLog m_log;
    TestWindow* m_window { nullptr };
    ButtonSmartListControl* m_list { nullptr };
};

TEST_F(ButtonListTest, TwoButtonsSitAtTheBottomAndAPressGoesToTheOneUnderTheFinger)
{
    EXPECT_TRUE(m_list->IsBottomAnchored());
    auto* second = static_cast<ControlItem*>(m_list->GetItemAt(1))->Control();
    // The last 40 px of the list, 280..320; the first button sits right above at 240..280.
    EXPECT_EQ(second->Bounds(), (Rect { 0, 280, 240, 320 }));
    DispatchPointerDown(m_window->Handle(), 100, 300);
    ASSERT_FALSE(m_log.empty());
    EXPECT_EQ(m_log.front(), "down two 100,300");
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "paint two 0,20"), m_log.end()) << "shown at once";
    m_log.clear();
    DispatchPointerUp(m_window->Handle(), 100, 300);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "up two 100,300"), 1);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "up one 100,300"), 0);
}

TEST_F(ButtonListTest, ADragLeavesNoButtonPressedAndClicksNothing)
{
    // The content is short, so the drag moves nothing, but it is no tap.
    DispatchPointerDown(m_window->Handle(), 100, 250);
    DispatchPointerMove(m_window->Handle(), 100, 200);
    // Cleared after the move, so the counts below cover the release alone.
    m_log.clear();
    DispatchPointerUp(m_window->Handle(), 100, 200);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "up one 100,200"), 0);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "cancel one 100,200"), 1);
    // The release cancels every button, not just the one that was pressed.
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "cancel two 100,200"), 1);
}

TEST_F(ButtonListTest, AButtonsOwnTimerReachesItThroughTheList)
{
    // The list offers the id to its buttons and returns 1 when one of them takes it, 0 when none
    // does.
    EXPECT_EQ(m_list->OnTimer(777), 1);
    EXPECT_EQ(m_log.back(), "timer two 777,0");
    EXPECT_EQ(m_list->OnTimer(778), 0);
}

TEST_F(ButtonListTest, RowsOfAnotherKindAreSkipped)
{
    m_list->AddItem(new CountingRow(m_list, u"plain", 40));
    // Row 2 holds no button, so treating it as a ControlItem would be an invalid cast. The calls
    // without a check pass by merely returning.
    m_list->OnItemPressed(m_list->GetItemAt(2), 10, 10);
    m_list->OnItemClick(m_list->GetItemAt(2), 10, 10);
    m_list->OnPointerUp(10, 10);
    EXPECT_EQ(m_list->OnTimer(12345), 0);
}

TEST_F(ButtonListTest, AListThatLostItsPressLetsItsButtonGo)
{
    auto* two = static_cast<FakeControl*>(static_cast<ControlItem*>(m_list->GetItemAt(1))->Control());
    // The rect this fake returns when cancelled, standing for a pressed look that needs
    // repainting. The list answers with its own full bounds, not just this part.
    two->cancel = two->Bounds();
    DispatchPointerDown(m_window->Handle(), 100, 300);
    m_log.clear();
    // Its page was hidden: the release never reaches the list.
    EXPECT_EQ(m_list->OnPointerCancel(100, 300), m_list->Bounds()) << "the button's pressed look goes";
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "cancel two 100,300"), 1);
    EXPECT_FALSE(m_list->IsPressed());
    m_log.clear();
    // A cancel after a release the list took reaches no button twice.
    DispatchPointerDown(m_window->Handle(), 100, 300);
    DispatchPointerUp(m_window->Handle(), 100, 300);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "cancel two 100,300"), 1);
}

}
}

