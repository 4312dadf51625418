/*
 * Drives a focused edit box and its parent window as a user and a program would, then reads back
 * text, selection, focus messages and screen pixels. Injected keys and pointer actions take effect
 * when PumpUntilIdle runs the message queue, while the edit calls made on the window's own thread
 * act at once. The parent's messages collect in m_recorder, which tests clear to look at one step
 * alone. The box lies at 20,30 to 140,90 on the screen, so it is 120 by 60 pixels, and pointer
 * positions are in screen coordinates.
 */
#include "WindowTestSupport.h"

#include "platform/text/TextEngine.h"
#include "platform/window/EditBox.h"
#include "platform/window/Keys.h"
#include "support/DrawnText.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace nimbrel {
namespace {

using namespace nimbrel::testing;

// The same red as the text colour the painting test hands to the box.
constexpr Pixel565 Ink = Rgb565(0xFF, 0, 0);
constexpr Pixel565 BrushA = Rgb565(0, 0xFF, 0);
constexpr Pixel565 BrushB = Rgb565(0, 0, 0xFF);

class EditBoxTest : public FocusedEditBoxTest {
protected:
    // The box (20,30 to 140,90) painted afresh: the runs of text it drew.
    std::vector<std::u16string> Repaint()
    {
        // Invalidating only marks the box for painting. The pump has to run inside the recorded
        // stretch, or no text would be seen.
        return test::TextRunsDrawnWhile([&] {
            InvalidateRect(m_edit, nullptr);
            PumpUntilIdle();
        });
    }
    static bool Inked(Pixel565 pixel) { return pixel != Rgb565(0xFF, 0xFF, 0xFF); }
    // What of the box (the box's own coordinates) holds anything but white paper.
    static Rect InkInBox()
    {
        // The search runs in screen coordinates; the offset brings the result back to the box's
        // own.
        return test::BoundsOfMatchingPixels(ScreenFrame(), { 20, 30, 140, 90 }, Inked).Offset(-20, -30);
    }
    // Whether a column of the area (the box's own coordinates) is inked over its whole height: the caret.
    static bool CaretColumnIn(const Rect& area) { return test::HasMatchingColumn(ScreenFrame(), area.Offset(20, 30), Inked); }

    // The WM_COMMAND notifications and focus messages the parent saw, in order.
    std::vector<std::string> ParentFocusLog() const
    {
        // Keeps the order of arrival, since the tests compare sequences. Notifications are told
        // apart by the high word of wParam, and messages about anything else are passed over.
        std::vector<std::string> log;
        for (const Message& message : m_recorder.messages) {
            if (message.id == WM_COMMAND && HighWord(message.wParam) == EN_SETFOCUS)
                log.push_back("EN_SETFOCUS");
            else if (message.id == WM_COMMAND && HighWord(message.wParam) == EN_KILLFOCUS)
                log.push_back("EN_KILLFOCUS");
            else if (message.id == WM_SETFOCUS)
                log.push_back("WM_SETFOCUS");
            else if (message.id == WM_KILLFOCUS)
                log.push_back("WM_KILLFOCUS");
        }
        return log;
    }
};

TEST_F(EditBoxTest, TypedTextGoesInWithItsCapitalKeysMoveAndTheFlagIsSet)
{
    EXPECT_FALSE(IsEditModified(m_edit));
    TypeText(u"hello world");
    PumpUntilIdle();
    // The text was typed in lower case, so the capital at the start is the box's doing.
    EXPECT_EQ(GetEditText(m_edit), u"Hello world");
    EXPECT_TRUE(IsEditModified(m_edit));
    EXPECT_EQ(GetEditSelection(m_edit), (EditSelection { 11, 11 }));

    // Home, delete, end, back, a new line, shift with left to select.
    for (uint32_t key : { VK_HOME, VK_DELETE, VK_END, VK_LEFT }) {
        // A false argument presses the key and true releases it. After the four keys the text is
        // "ello world" with the caret at 9, before the d.
        InjectKey(key, false);
        InjectKey(key, true);
    }
    // Back removes the l, and the new line goes in as two characters, so the caret moves from 8 to
    // 10.
    TypeText(u"\x08\n");
    InjectKey(VK_SHIFT, false);
    InjectKey(VK_LEFT, false);
    // The first step left crosses the whole line end, from 10 to 8, and the second reaches 7. That
    // is why two presses select three characters.
    InjectKey(VK_LEFT, false);
    InjectKey(VK_SHIFT, true);
    PumpUntilIdle();
    EXPECT_EQ(GetEditText(m_edit), u"ello wor\r\nd");
    EXPECT_EQ(GetEditSelection(m_edit), (EditSelection { 7, 10 }));

    SetEditText(m_edit, u"set");
    EXPECT_FALSE(IsEditModified(m_edit));
    EXPECT_EQ(GetEditSelection(m_edit), (EditSelection { 0, 0 }));
    // The selection is empty at 0 after the text was set, so this inserts before "set". Unlike
    // setting the text, it counts as a change.
    ASSERT_TRUE(ReplaceEditSelection(m_edit, u"pasted "));
    EXPECT_EQ(GetEditText(m_edit), u"pasted set");
    EXPECT_TRUE(IsEditModified(m_edit));
}

TEST_F(EditBoxTest, SetAndPastedTextIsCutAtTheLimit)
{
    const std::u16string huge(100000, u'z');
    // Cutting the text is not a failure: the call still returns true.
    ASSERT_TRUE(SetEditText(m_edit, huge));
    EXPECT_EQ(GetEditTextLength(m_edit), EditBoxTextLimit);
    SetEditText(m_edit, u"ab");
    // With the caret between a and b, the pasted text must be cut and not the text behind it, so
    // the b stays last.
    SetEditSelection(m_edit, 1, 1);
    ReplaceEditSelection(m_edit, huge);
    const std::u16string text = GetEditText(m_edit);
    EXPECT_EQ(text.size(), EditBoxTextLimit);
    EXPECT_EQ(text.back(), u'b');
    TypeText(u"q");
    // The box is full, so the typed letter is dropped.
    PumpUntilIdle();
    EXPECT_EQ(GetEditTextLength(m_edit), EditBoxTextLimit);
}

TEST_F(EditBoxTest, FocusNotificationsReachTheParentInOrder)
{
    // The notifications arrive during the call, with no pumping. The box reports its loss before
    // the parent is told of its gain.
    SetFocus(m_parent);
    EXPECT_EQ(ParentFocusLog(), (std::vector<std::string> { "EN_KILLFOCUS", "WM_SETFOCUS" }));
    m_recorder.messages.clear();
    SetFocus(m_edit);
    EXPECT_EQ(ParentFocusLog(), (std::vector<std::string> { "WM_KILLFOCUS", "EN_SETFOCUS" }));
    const Message* notification = m_recorder.Last(WM_COMMAND);
    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(HandleFromParam(notification->lParam), m_edit);
}

TEST_F(EditBoxTest, HidingTheFocusedBoxHandsTheFocusAndTheKeysToItsParent)
{
    ShowWindow(m_edit, ShowCommand::Hide);
    EXPECT_EQ(GetFocus(), m_parent);
    EXPECT_EQ(ParentFocusLog(), (std::vector<std::string> { "EN_KILLFOCUS", "WM_SETFOCUS" }));
    // The keys follow the focus. The parent gets a plain lower-case k, without the box's capital
    // rule.
    TypeText(u"k");
    PumpUntilIdle();
    EXPECT_EQ(GetEditText(m_edit), u"");
    ASSERT_NE(m_recorder.Last(WM_CHAR), nullptr);
    EXPECT_EQ(m_recorder.Last(WM_CHAR)->wParam, u'k');
}

TEST_F(EditBoxTest, APressInsideFocusesTheBoxAndPlacesTheCaretADragSelects)
{
    SetEditText(m_edit, u"abcdef");
    // Takes the focus away first, so that the press has something to give back.
    SetFocus(m_parent);
    m_recorder.messages.clear();
    InjectPointer(PointerAction::Press, { 21, 35 });
    PumpUntilIdle();
    EXPECT_EQ(GetFocus(), m_edit);
    // The press belongs to the box alone; the parent does not get it as well.
    EXPECT_EQ(m_recorder.Count(WM_LBUTTONDOWN), 0u);
    EXPECT_EQ(ParentFocusLog(), (std::vector<std::string> { "WM_KILLFOCUS", "EN_SETFOCUS" }));
    EXPECT_EQ(GetEditSelection(m_edit), (EditSelection { 0, 0 }));
    // Column 139 is the last one inside the box and lies beyond the six letters, so the selection
    // runs to the end of the text.
    InjectPointer(PointerAction::Move, { 139, 35 });
    InjectPointer(PointerAction::Release, { 139, 35 });
    PumpUntilIdle();
    EXPECT_EQ(GetEditSelection(m_edit), (EditSelection { 0, 6 }));
    // The release has to end the capture, or later pointer input would still go to the box.
    EXPECT_FALSE(GetCapture());
}

TEST_F(EditBoxTest, APaintAsksTheParentForItsPictureAndInkAndThePictureIsTiledFromTheBoxCorner)
{
    Surface brush(2, 1);
    brush.SetPixel(0, 0, BrushA);
    brush.SetPixel(1, 0, BrushB);
    int asked = 0;
    // An empty result lets other messages take their usual way; only the colour request of this
    // box is answered.
    m_recorder.hook = [&](const Message& message) -> std::optional<LResult> {
        if (message.id != WM_CTLCOLOREDIT || HandleFromParam(message.lParam) != m_edit)
            return std::nullopt;
        ++asked;
        // The message carries a pointer to the box's colours, which the parent fills in place. The
        // brush is passed by address, so it must live as long as the box may paint.
        auto* colors = reinterpret_cast<EditBoxColors*>(message.wParam);
        colors->brush = &brush;
        colors->textColor = 0x0000FF; // red
        return 1;
    };
    // Large and bold, so the strokes have solid insides of exactly the ink colour; pixels on
    // blended edges do not count below.
    std::shared_ptr<TextFace> face = OpenFontFace({ u"DejaVu Sans", 30, 700, false });
    SetEditFont(m_edit, face);
    SetEditText(m_edit, u"WW");
    PumpUntilIdle();
    EXPECT_GE(asked, 1);
    // Held by reference, so the later checks see what has been drawn since.
    const Surface& frame = ScreenFrame();
    // The right half of the box holds no text: the brush, its first column at the box's left edge.
    EXPECT_EQ(frame.PixelAt(20 + 100, 30 + 50), BrushA);
    // The brush is two columns wide, so even distances from the box's left edge show its first
    // colour and odd ones its second.
    EXPECT_EQ(frame.PixelAt(20 + 101, 30 + 50), BrushB);
    int inked = 0;
    for (int y = 30; y < 30 + face->LineHeight(); ++y)
        for (int x = 20; x < 80; ++x)
            inked += frame.PixelAt(x, y) == Ink;
    EXPECT_GT(inked, 20);

    // The parent presenting its whole surface leaves the box's pixels alone.
    Surface cover(300, 300);
    DrawTarget(cover).FillRect({ 0, 0, 300, 300 }, 0x1111);
    PresentSurface(m_parent, cover, { 0, 0, 300, 300 });
    EXPECT_EQ(frame.PixelAt(120, 80), BrushA);
    EXPECT_EQ(frame.PixelAt(10, 10), 0x1111);
    // Hidden, the box's place is the parent's to paint again.
    ShowWindow(m_edit, ShowCommand::Hide);
    Rect update;
    // The area to repaint is the box's own rectangle and not the whole parent.
    ASSERT_TRUE(GetUpdateRect(m_parent, update));
    EXPECT_EQ(update, (Rect { 20, 30, 140, 90 }));
}

TEST_F(EditBoxTest, ABoxOfSeveralLinesShowsOnlyWholeLinesScrolledByLinesToTheCaret)
{
    std::shared_ptr<TextFace> face = OpenFontFace({ u"DejaVu Sans", 14, 400, false });
    SetEditFont(m_edit, face);
    const int line = face->LineHeight();
    // If the lines filled the box exactly, there would be no partial line to leave out and the
    // test would prove nothing.
    ASSERT_GT(60 % line, 0) << "the box must leave room for part of a line";
    const size_t whole = static_cast<size_t>(60 / line);
    const std::u16string text = u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen";
    SetEditText(m_edit, text);
    // Putting the caret at the end makes the box scroll down, since the text wraps to more lines
    // than fit.
    SetEditSelection(m_edit, text.size(), text.size());
    std::vector<std::u16string> runs = Repaint();
    ASSERT_EQ(runs.size(), whole) << "no line shows in part";
    EXPECT_TRUE(std::u16string_view(text).ends_with(runs.back())) << "the caret's line is the last one shown";
    Rect ink = InkInBox();
    EXPECT_GE(ink.top, 0);
    // No ink may reach into the strip left over below the last whole line.
    EXPECT_LE(ink.bottom, static_cast<int>(whole) * line);
    EXPECT_TRUE(CaretColumnIn({ 0, static_cast<int>(whole - 1) * line, 120, static_cast<int>(whole) * line }));

    // Back at the start, the first line is the top one again.
    SetEditSelection(m_edit, 0, 0);
    runs = Repaint();
    ASSERT_EQ(runs.size(), whole);
    EXPECT_TRUE(std::u16string_view(text).starts_with(runs.front()));
    EXPECT_TRUE(CaretColumnIn({ 0, 0, 120, line }));
}

TEST_F(EditBoxTest, AOneLineBoxKeepsItsTextOnOneLineScrolledSidewaysToTheCaret)
{
    std::shared_ptr<TextFace> face = OpenFontFace({ u"DejaVu Sans", 14, 400, false });
    SetEditFont(m_edit, face);
    const int line = face->LineHeight();
    ASSERT_TRUE(SetEditOneLine(m_edit, true));
    const std::u16string text = u"Augusta Ada Byron King Countess of Lovelace";
    // The text must be wider than the box, or it would not need to scroll.
    ASSERT_GT(face->TextWidth(text), 120);
    SetEditText(m_edit, text);
    SetEditSelection(m_edit, text.size(), text.size());
    // The whole text is drawn as a single run although only part of it shows.
    EXPECT_EQ(Repaint(), (std::vector<std::u16string> { text }));
    Rect ink = InkInBox();
    EXPECT_LE(ink.bottom, line) << "nothing below the one line";
    EXPECT_GE(ink.right, 115) << "the end of the text shows at the right";
    EXPECT_TRUE(CaretColumnIn({ 100, 0, 120, line })) << "the caret at the end shows";

    // Home scrolls back to the start; a press at the left edge then finds the first letter.
    InjectKey(VK_HOME, false);
    InjectKey(VK_HOME, true);
    Repaint();
    EXPECT_TRUE(CaretColumnIn({ 0, 0, 3, line }));
    // Scrolls to the end again. A press near the left edge must then take the scroll into account
    // when it looks for the letter.
    InjectKey(VK_END, false);
    InjectKey(VK_END, true);
    PumpUntilIdle();
    InjectPointer(PointerAction::Press, { 21, 35 });
    InjectPointer(PointerAction::Release, { 21, 35 });
    PumpUntilIdle();
    const EditSelection selection = GetEditSelection(m_edit);
    EXPECT_GT(selection.start, 10u) << "the press lands on the letter shown there, not the text's first";

    // Return types nothing into it; line ends set from outside show as spaces.
    TypeText(u"\n");
    PumpUntilIdle();
    EXPECT_EQ(GetEditText(m_edit), text);
    SetEditText(m_edit, u"one\r\ntwo\nthree");
    const std::vector<std::u16string> runs = Repaint();
    ASSERT_EQ(runs.size(), 1u);
    // Only the drawn text has its line ends replaced; the stored text keeps them, as the last
    // check here shows.
    EXPECT_EQ(runs[0].find_first_of(u"\r\n"), std::u16string::npos);
    EXPECT_LE(InkInBox().bottom, line);
    EXPECT_EQ(GetEditText(m_edit), u"one\r\ntwo\nthree");

    // Made a box of several lines again, it wraps.
    SetEditOneLine(m_edit, false);
    EXPECT_EQ(Repaint().size(), 3u);
}

TEST_F(EditBoxTest, CallsFromAnotherThreadRunOnTheBoxThreadWhileItWaits)
{
    std::atomic<bool> done { false };
    std::u16string readBack;
    std::thread::id ranOn;
    // Each of these calls blocks the worker until the box's thread handles its messages.
    std::thread worker([&] {
        SetEditText(m_edit, u"from the worker");
        readBack = GetEditText(m_edit);
        RunOnWindowThread(m_edit, [&] { ranOn = std::this_thread::get_id(); });
        done = true;
    });
    // Nothing happens until this thread looks at its messages.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(done);
    // Called on the box's own thread, this runs directly and does not let the worker's waiting
    // call in first.
    EXPECT_EQ(GetEditText(m_edit), u"");
    // Joining without this loop would hang: the worker waits for this thread to pump, and this
    // thread would wait for the worker.
    while (!done) {
        PumpUntilIdle();
        std::this_thread::yield();
    }
    // After the join the plain variables the worker wrote can be read without a lock.
    worker.join();
    EXPECT_EQ(readBack, u"from the worker");
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(EditBoxTest, ANullOrStaleHandleMakesEveryCallANoOp)
{
    DestroyWindow(m_edit);
    // A null handle, one whose window is gone, and a live window that is not an edit box must all
    // be turned down alike, with false, empty or zero results.
    for (WindowHandle edit : { WindowHandle {}, m_edit, m_parent }) {
        EXPECT_FALSE(IsEditBox(edit));
        EXPECT_FALSE(SetEditText(edit, u"x"));
        EXPECT_EQ(GetEditText(edit), u"");
        EXPECT_EQ(GetEditTextLength(edit), 0u);
        EXPECT_FALSE(SetEditSelection(edit, 0, 1));
        EXPECT_EQ(GetEditSelection(edit), EditSelection {});
        EXPECT_FALSE(ReplaceEditSelection(edit, u"x"));
        EXPECT_FALSE(SetEditModified(edit, true));
        EXPECT_FALSE(IsEditModified(edit));
        EXPECT_FALSE(SetEditFont(edit, nullptr));
    }
    // Without a parent no box is made, and the handle returned is null.
    EXPECT_FALSE(CreateEditBox({}, { 0, 0, 10, 10 }));
}

}
}
