/*
 * Exercises labels, text inputs and the edit rows built from them, from theme entries down to the
 * pixels on the screen. An idle input paints its text itself; a tap or BeginEdit puts an edit box
 * over it that takes focus and typing, and ending the editing keeps the text. The fixture gives
 * text, idle background and editing background a colour each, so a test can tell the state from a
 * pixel. Edit rows are filled from property records and read back into one, with a picker button
 * if a provider is given.
 */
#include "ToolkitFixture.h"

#include "core/TextRoutines.h"
#include "platform/files/Clock.h"
#include "platform/window/EditBox.h"
#include "support/DrawnText.h"
#include "theme/Font.h"
#include "toolkit/AutocompleteAction.h"
#include "toolkit/Button.h"
#include "toolkit/EditControl.h"
#include "toolkit/Label.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Panel.h"
#include "toolkit/TextInputControl.h"
#include "toolkit/list/ControlItem.h"
#include "toolkit/list/SmartListControl.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace nimbrel::test {
namespace {

// The upper 16 bits number the property and the lower 16 give its type, which decides whether a
// record is handled as text or as a date.
constexpr uint32_t NameId = (0x3A06u << 16) | PropertyTypeText;
constexpr uint32_t BirthdayId = (0x4001u << 16) | PropertyTypeTime;

FileTime Date(int year, int month, int day)
{
    SystemTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    // The result is dereferenced without a check, so the arguments must form a date that exists.
    return *SystemTimeToFileTime(time);
}

// std::nullopt stands for a record that has no text at all, which is a different case from an
// empty string.
PropertyValue TextValue(uint32_t id, std::optional<std::u16string> text, uint16_t flags = 0)
{
    PropertyValue value;
    value.propertyId = id;
    value.text = std::move(text);
    value.flags = flags;
    return value;
}

PropertyValue TimeValue(uint32_t id, FileTime time)
{
    PropertyValue value;
    value.propertyId = id;
    value.time = time;
    return value;
}

class TextEntryTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // Red is the text, green the background while editing and blue the idle one. The insets of
        // 4 turn the box 20,100 to 220,140 into a text area of 24,104 to 216,136, the numbers the
        // tests below look for. The entry for "second" replaces just the box; the rest still comes
        // from the "*" entries.
        Settings({
            u"textcontrol.*.box=20,100,220,140",
            u"textcontrol.*.text.box=4,4,-4,-4",
            u"textcontrol.*.font=14,regular,DejaVu Sans,#FF0000",
            u"textcontrol.*.background=fill(#00FF00)",
            u"textcontrol.*.unfocused.background=fill(#0000FF)",
            u"textcontrol.second.box=20,200,220,240",
        });
    }

    // A window holding one or two text inputs, laid out and painted.
    TestWindow* MakeInputs(TextInputControl** first, TextInputControl** second = nullptr)
    {
        // The caller takes over the returned window and wraps it in a unique_ptr. The inputs
        // belong to the window, so the pointers handed back through the parameters end with it.
        TestWindow* window = MakeWindow([&](TestWindow& w) {
            *first = w.Add<TextInputControl>(w.Handle(), u"name");
            if (second)
                *second = w.Add<TextInputControl>(w.Handle(), u"second");
        });
        window->RelayoutChildren();
        InvalidateRect(window->Handle(), nullptr);
        Pump();
        return window;
    }

    static void Tap(int x, int y)
    {
        // Both events are queued before the single pump, so the press and its release are handled
        // in one go.
        InjectPointer(PointerAction::Press, { x, y });
        InjectPointer(PointerAction::Release, { x, y });
        Pump();
    }

    // The window (or, while editing, only the edit box) painted afresh: the runs of text drawn.
    static std::vector<std::u16string> Repaint(WindowHandle window)
    {
        // The invalidation happens inside the callback, so the runs collected are those of this
        // one repaint.
        return TextRunsDrawnWhile([&] {
            InvalidateRect(window, nullptr);
            Pump();
        });
    }
    // An exact match: a glyph's edge pixel that is blended with the background does not count as
    // ink or caret.
    static bool IsRed(Pixel565 pixel) { return pixel == Red; }
    // Where the screen holds the text's red; empty when nowhere.
    static Rect RedInk() { return BoundsOfMatchingPixels(ScreenFrame(), { 0, 0, 480, 640 }, IsRed); }
    // Whether some column of the area is red over its whole height: the caret.
    static bool CaretIn(const Rect& area) { return HasMatchingColumn(ScreenFrame(), area, IsRed); }
    static int LineHeightOfInputs()
    {
        // The font comes from the "*" entry, so the height found for "name" also holds for the
        // "tall" input.
        return GetSettingsStore().GetFont(u"", u"textcontrol", u"name", u"font")->GetHandle()->LineHeight();
    }
};

TEST_F(TextEntryTest, AnAutoLabelTakesItsTextsSizeWidenedByNegativeInsets)
{
    Settings({
        u"label.fit.box=auto(left,top)",
        u"label.fit.text=Birthday",
        u"label.fit.font=12,regular,DejaVu Sans",
        u"label.fit.text.box=4,2,-4,-2",
        u"label.tight.box=auto(left,top)",
        u"label.tight.text=Birthday",
        u"label.tight.font=12,regular,DejaVu Sans",
        u"label.tight.text.box=4,2,100%,100%",
    });
    Label fit({}, u"fit");
    Label tight({}, u"tight");
    const Rect reference { 10, 20, 300, 300 };
    Rect measured = reference;
    // Measures from the reference's left and top, so the result can be compared directly with the
    // bounds of a laid-out label.
    fit.GetFont(u"font", -1)->MeasureText(u"Birthday", measured);
    ASSERT_GT(measured.Width(), 20);

    fit.Layout(reference);
    // The text area is inset by 4 on the left and right and by 2 at the top and bottom, so the
    // label must be 8 wider and 4 higher than its text for the text to fit.
    EXPECT_EQ(fit.Bounds(), (Rect { 10, 20, measured.right + 8, measured.bottom + 4 }));
    tight.Layout(reference);
    // Here the right and bottom edges are 100% and not negative insets, so nothing is added, in
    // spite of the 4 and 2 on the left and top.
    EXPECT_EQ(tight.Bounds(), measured);

    // A text set by code lasts until the next layout.
    fit.SetText(u"Other");
    // Layout reads the text from the settings again, which puts "Birthday" back over the text set
    // in code.
    fit.Layout(reference);
    EXPECT_EQ(fit.Text(), u"Birthday");
}

TEST_F(TextEntryTest, ALabelPaintsItsBackgroundAndItsTextInsideTheClip)
{
    Settings({
        u"label.hint.box=0,0,200,40",
        u"label.hint.text=WWWW",
        u"label.hint.font=20,bold,DejaVu Sans,#FF0000",
        u"label.hint.background=fill(#0000FF)",
        u"label.hint.text.box=0,0,100%,100%",
    });
    Label label({}, u"hint");
    label.Layout({ 0, 0, 480, 640 });
    Surface surface(240, 60);
    PaintContext context(surface);
    // This clip starts at 50 and the label ends at 40, so nothing is painted and the result is 0.
    EXPECT_EQ(label.Paint(context, { 0, 50, 240, 60 }), 0);
    EXPECT_EQ(label.Paint(context, { 0, 0, 240, 60 }), 1);
    EXPECT_EQ(surface.PixelAt(190, 35), Blue);
    // Column 210 lies inside the clip but past the label's right edge at 200, so it keeps the new
    // surface's 0.
    EXPECT_EQ(surface.PixelAt(210, 35), 0);
    int red = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            red += surface.PixelAt(x, y) == Red;
    // A lower limit and not an exact count, as the number of fully red pixels depends on how the
    // glyphs are drawn.
    EXPECT_GT(red, 30);
}

TEST_F(TextEntryTest, ATapStartsEditingTheEditBoxLiesOverTheThemedBoxAndTakesTheTyping)
{
    TextInputControl* input = nullptr;
    std::unique_ptr<TestWindow> window(MakeInputs(&input));
    EXPECT_FALSE(input->IsEditVisible());
    EXPECT_EQ(ScreenFrame().PixelAt(100, 120), Blue);

    Tap(100, 120);
    ASSERT_TRUE(input->IsEditing());
    EXPECT_TRUE(input->IsEditVisible());
    EXPECT_EQ(GetFocus(), input->EditWindow());
    // The edit box takes the inner text area and not the whole input: 20 + 4, 100 + 4, 220 - 4 and
    // 140 - 4.
    EXPECT_EQ(GetWindowRect(input->EditWindow()), (Rect { 24, 104, 216, 136 }));
    TypeText(u"hello world");
    Pump();
    // The first letter typed into an empty input comes out as a capital.
    EXPECT_EQ(input->GetText(), u"Hello world");
    EXPECT_TRUE(input->IsModified());

    // The box shows the input's own background picture, its text in the font's colour.
    const Surface& frame = ScreenFrame();
    // The first point is inside the edit box, to the right of the text. The second lies in the 4
    // pixel border that the input paints itself, so both have to change to the editing background.
    EXPECT_EQ(frame.PixelAt(210, 130), Green);
    EXPECT_EQ(frame.PixelAt(21, 101), Green);
    int red = 0;
    for (int y = 104; y < 136; ++y)
        for (int x = 24; x < 120; ++x)
            red += frame.PixelAt(x, y) == Red;
    EXPECT_GT(red, 20);

    // Ending the editing keeps what was typed and hands the focus back.
    input->SetEditing(false);
    EXPECT_FALSE(input->IsEditVisible());
    EXPECT_EQ(GetFocus(), window->Handle());
    EXPECT_EQ(input->GetText(), u"Hello world");
    // The text and the focus are settled at once, but the idle background appears when the pending
    // repaint is handled.
    Pump();
    EXPECT_EQ(ScreenFrame().PixelAt(210, 130), Blue);
}

TEST_F(TextEntryTest, TextSetByCodeIsNotAModificationUnlessMarkedChanged)
{
    TextInputControl* input = nullptr;
    std::unique_ptr<TestWindow> window(MakeInputs(&input));
    input->SetText(u"Anna");
    EXPECT_EQ(input->GetText(), u"Anna");
    EXPECT_FALSE(input->IsModified());
    input->SetChanged(true);
    EXPECT_TRUE(input->IsModified());
    input->SetChanged(false);

    input->BeginEdit();
    // Editing starts with the caret behind the four letters of "Anna" and nothing selected, so
    // typing adds to the text instead of replacing it.
    EXPECT_EQ(GetEditSelection(input->EditWindow()), (EditSelection { 4, 4 }));
    TypeText(u"belle");
    Pump();
    EXPECT_EQ(input->GetText(), u"Annabelle");
    EXPECT_TRUE(input->IsModified());

    input->SetText(std::u16string(100000, u'x'));
    // The limit holds for text set by code too: what lies beyond it is cut off.
    EXPECT_EQ(input->GetText().size(), EditBoxTextLimit);
}

TEST_F(TextEntryTest, ATransitionOrATapOnAnotherInputEndsEditingAndKeepsTheText)
{
    TextInputControl* first = nullptr;
    TextInputControl* second = nullptr;
    std::unique_ptr<TestWindow> window(MakeInputs(&first, &second));
    Tap(100, 120);
    TypeText(u"one");
    Pump();
    // No call ends the first input's editing here; the tap on the second one has to do it.
    Tap(100, 220);
    EXPECT_FALSE(first->IsEditing());
    EXPECT_FALSE(first->IsEditVisible());
    EXPECT_TRUE(second->IsEditing());
    EXPECT_EQ(GetFocus(), second->EditWindow());
    TypeText(u"two");
    Pump();
    EXPECT_EQ(first->GetText(), u"One");
    EXPECT_EQ(second->GetText(), u"Two");

    BroadcastTransitionStart(window->Handle());
    EXPECT_FALSE(second->IsEditVisible());
    EXPECT_EQ(second->GetText(), u"Two");
    // Keys now reach the window, not a hidden box.
    EXPECT_EQ(GetFocus(), window->Handle());
    // The focus has moved to the window, so this key must not change the text of the input whose
    // box is hidden.
    TypeText(u"x");
    Pump();
    EXPECT_EQ(second->GetText(), u"Two");
}

TEST_F(TextEntryTest, TextSetAndReadFromAWorkerIsHandedToTheWindowsThread)
{
    TextInputControl* input = nullptr;
    std::unique_ptr<TestWindow> window(MakeInputs(&input));
    input->BeginEdit();
    std::atomic<bool> done { false };
    // A plain string is enough: the worker writes it before it finishes, and this thread reads it
    // after the join.
    std::u16string readBack;
    std::thread worker([&] {
        input->SetText(u"Sent from a worker");
        readBack = input->GetText();
        done = true;
    });
    // The worker waits until this thread looks at its messages.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The pause gives the worker time to reach SetText, where it has to wait because this thread
    // has not pumped its messages yet.
    EXPECT_FALSE(done);
    // Pumping has to go on until the worker is through. Joining straight away would leave both
    // threads waiting for each other.
    while (!done) {
        Pump();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(readBack, u"Sent from a worker");
    EXPECT_FALSE(input->IsModified());
    // The caret stands at the end of the text set.
    TypeText(u"abc");
    Pump();
    // Typing right after the worker's change also shows that the input is still being edited.
    EXPECT_EQ(input->GetText(), u"Sent from a workerabc");
}

TEST_F(TextEntryTest, AnIdleInputCutsItsTextAtItsBoxRatherThanDrawOverItsNeighbours)
{
    TextInputControl* input = nullptr;
    std::unique_ptr<TestWindow> window(MakeInputs(&input));
    input->SetText(u"Wolfeschlegel\nSteinhausen\nBergerdorff\nSenior");
    InvalidateRect(window->Handle(), nullptr);
    Pump();
    auto redRows = [](int top, int bottom) {
        int red = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 240; ++x)
                red += ScreenFrame().PixelAt(x, y) == Red;
        return red;
    };
    EXPECT_GT(redRows(104, 136), 20) << "the text shows in its box";
    // The four lines need more than the 32 pixels of the text area. The rows checked run from its
    // bottom edge to the middle of the second input's place, where overflowing lines would land.
    EXPECT_EQ(redRows(136, 220), 0) << "nothing of it below";
}

TEST_F(TextEntryTest, AOneLineInputKeepsItsTextOnOneLineCutIdleAndScrolledToTheCaretWhileEditing)
{
    TextInputControl* input = nullptr;
    std::unique_ptr<TestWindow> window(MakeInputs(&input));
    const int line = LineHeightOfInputs();
    // The checks below count on one line; with a smaller font the 32 pixels would hold two and the
    // expected runs would be wrong.
    ASSERT_LT(32, 2 * line) << "the box (24,104 to 216,136) holds one line";
    const std::u16string name = u"Augusta Ada Byron King Countess of Lovelace Mathematician and Writer";
    input->SetText(name);

    std::vector<std::u16string> runs = Repaint(window->Handle());
    ASSERT_EQ(runs.size(), 1u) << "idle, one line";
    EXPECT_TRUE(runs[0].starts_with(u"Augusta Ada"));
    // An idle input shortens the text itself, so the run that is drawn already ends in three dots.
    EXPECT_TRUE(runs[0].ends_with(u"..."));
    Rect ink = RedInk();
    EXPECT_GE(ink.left, 24);
    EXPECT_LE(ink.right, 216);
    EXPECT_GE(ink.top, 104);
    EXPECT_LE(ink.bottom, 104 + line);

    // Editing, the caret at the end: the same one line, scrolled so its end and the caret show.
    input->BeginEdit();
    runs = Repaint(input->EditWindow());
    // While editing, the whole name is drawn as one run and shifted left, with the edit box
    // cutting off what does not fit. The text itself is not shortened.
    EXPECT_EQ(runs, (std::vector<std::u16string> { name }));
    ink = RedInk();
    EXPECT_GE(ink.top, 104);
    EXPECT_LE(ink.bottom, 104 + line) << "no line above or below shows";
    // The caret has to stand within the last 26 pixels before the right edge at 216, which it does
    // when the end of the name is scrolled into view.
    EXPECT_TRUE(CaretIn({ 190, 104, 216, 104 + line }));
}

TEST_F(TextEntryTest, AHigherInputShowsWholeLinesInsideItselfAndScrollsToTheCaret)
{
    // 24,150 to 216,191 inside the border: two lines and a part of one.
    Settings({ u"textcontrol.tall.box=20,146,220,195" });
    TextInputControl* input = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) { input = w.Add<TextInputControl>(w.Handle(), u"tall"); }));
    window->RelayoutChildren();
    const int line = LineHeightOfInputs();
    // 191 - 150 leaves 41 pixels, so a line height from 14 to 20 gives two whole lines and a
    // remainder.
    ASSERT_EQ(41 / line, 2) << "the box holds two whole lines and part of a third";
    const std::u16string text = u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen";
    input->SetText(text);

    std::vector<std::u16string> runs = Repaint(window->Handle());
    ASSERT_EQ(runs.size(), 2u) << "idle, the whole lines from the start";
    EXPECT_TRUE(text.starts_with(runs[0]));
    // The text goes on past the second line, so that line is the one cut with dots.
    EXPECT_TRUE(runs[1].ends_with(u"..."));
    Rect ink = RedInk();
    EXPECT_GE(ink.top, 150);
    EXPECT_LE(ink.bottom, 150 + 2 * line);

    input->BeginEdit();
    runs = Repaint(input->EditWindow());
    // The strip left over below two lines stays empty, so scrolling has to move by whole lines.
    ASSERT_EQ(runs.size(), 2u) << "editing, no line shows in part";
    EXPECT_TRUE(text.ends_with(runs[1])) << "the caret's line is the last shown";
    ink = RedInk();
    EXPECT_GE(ink.top, 150) << "nothing above the box's top";
    EXPECT_LE(ink.bottom, 150 + 2 * line);
    // The search covers the second line alone, from one line height below 150 to two.
    EXPECT_TRUE(CaretIn({ 24, 150 + line, 216, 150 + 2 * line }));
}

// A screen with a red header (0-42) over the top of a list of text inputs
// (40-240, rows of 40), as the contact editor lays them out.
class ListedInputTest : public TextEntryTest {
protected:
    void SetUp() override
    {
        TextEntryTest::SetUp();
        // The header ends at 42 and the list begins at 40, so they share two rows of pixels. The
        // tests use that overlap to see that an edit box does not cover the header.
        Settings({
            u"header.screen.box=0,0,100%,42",
            u"header.screen.background=fill(#FF0000)",
            u"header.screen.text=",
            u"list.rows.box=0,40,100%,240",
            u"list.rows.background=fill(#0000FF)",
            u"textcontrol.cell.box=0,0,100%,100%",
            u"textcontrol.cell.item.height=40",
        });
        m_window.reset(MakeWindow([&](TestWindow& w) {
            Panel* screen = w.Add<Panel>(w.Handle(), u"screen");
            m_list = screen->Add<SmartListControl>(w.Handle(), u"rows");
            // Ten rows of 40 make 400 pixels in a view of 200, which leaves room to scroll by as
            // much as 200.
            for (int i = 0; i < 10; ++i) {
                auto input = std::make_unique<TextInputControl>(w.Handle(), u"cell");
                // The pointer is taken before the input is moved into its list item; afterwards
                // the local unique_ptr is empty.
                if (i == 0)
                    m_input = input.get();
                m_list->AddItem(new ControlItem(m_list, std::move(input)));
            }
        }));
        ASSERT_NE(m_window, nullptr);
        m_window->RelayoutChildren();
        InvalidateRect(m_window->Handle(), nullptr);
        Pump();
    }
    void TearDown() override
    {
        // The window and the controls in it go before the base fixture is taken down.
        m_window.reset();
        TextEntryTest::TearDown();
    }
    // The editing background's pixels on the screen above the list's view and inside it.
    static std::pair<int, int> GreenAboveAndInside()
    {
        std::pair<int, int> counts;
        const Surface& frame = ScreenFrame();
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 480; ++x)
                if (frame.PixelAt(x, y) == Green)
                    ++(y < 42 ? counts.first : counts.second);
        return counts;
    }

    std::unique_ptr<TestWindow> m_window;
    SmartListControl* m_list { nullptr };
    TextInputControl* m_input { nullptr };
};

TEST_F(ListedInputTest, AnEditBoxShowsOnlyInsideItsListsViewAndKeepsTextCaretAndFocusOutOfIt)
{
    // The first row covers 40 to 80, so the tap at 60 lands on the input held in m_input.
    Tap(300, 60);
    ASSERT_TRUE(m_input->IsEditing());
    TypeText(u"zoe");
    Pump();
    // Remembered before any scrolling, to see that the box returns to exactly this place.
    const Rect box = GetWindowRect(m_input->EditWindow());
    struct Case {
        const char* what;
        int offset;
        bool shows;
    } cases[] = {
        { "in view", 0, true },
        { "2 px under the header", 3, true },
        { "half under the header", 20, true },
        { "out of view above", 60, false },
        { "far out of view", 200, false },
        { "back in view", 0, true },
    };
    for (const Case& c : cases) {
        // The row moves up by the offset: at 20 it covers 20 to 60 and shows from the header's
        // edge down, and at 60 it covers -20 to 20, wholly above the view.
        m_list->SetScrollOffset(c.offset);
        InvalidateRect(m_window->Handle(), nullptr);
        Pump();
        const auto [above, inside] = GreenAboveAndInside();
        EXPECT_EQ(above, 0) << c.what << ": the header stays whole";
        EXPECT_EQ(inside > 0, c.shows) << c.what;
        // Row 41 is in the strip where header and list overlap, the first place an edit box would
        // spill over.
        EXPECT_EQ(ScreenFrame().PixelAt(300, 41), Red) << c.what;
        EXPECT_TRUE(m_input->IsEditing()) << c.what;
        EXPECT_EQ(GetFocus(), m_input->EditWindow()) << c.what << ": typing still goes to the box";
        EXPECT_EQ(GetWindowRect(m_input->EditWindow()).Height(), box.Height()) << c.what << ": its lines are kept";
        // Typed while the box is out of sight. The letter has to arrive, which makes "Zoe" into
        // "Zoey" below, and it must not scroll or uncover anything for the next case.
        if (c.offset == 60) {
            TypeText(u"y");
            Pump();
        }
    }
    EXPECT_EQ(GetWindowRect(m_input->EditWindow()), box);
    EXPECT_EQ(m_input->GetText(), u"Zoey");
    EXPECT_EQ(GetEditSelection(m_input->EditWindow()), (EditSelection { 4, 4 }));

    // A tap on the part of a row the header covers goes to the header, not the box.
    m_list->SetScrollOffset(20);
    InvalidateRect(m_window->Handle(), nullptr);
    Pump();
    // With an offset of 20 the first row covers 20 to 60, so both points are in the row, but the
    // one at 30 is under the header.
    EXPECT_NE(WindowFromPoint(ClientToScreen(m_window->Handle(), { 300, 30 })), m_input->EditWindow());
    EXPECT_EQ(WindowFromPoint(ClientToScreen(m_window->Handle(), { 300, 50 })), m_input->EditWindow());
}

TEST_F(TextEntryTest, AnEditRowFillsItsInputFromTheMatchingRecord)
{
    // The cases line their records up with these ids by position. NameId stands here twice, so a
    // search can go on from the first to the second.
    const uint32_t ids[] = { 0x1111001F, NameId, NameId, BirthdayId, 0x2222000B };
    struct Case {
        const char* name;
        std::vector<PropertyValue> values;
        uint32_t propertyId;
        std::u16string text;
    };
    // A record flagged as not found is passed over and the later "Bo" is used, while one that
    // merely lacks its text ends the search with an empty string. The last case has one record for
    // five ids, so the search must stop where the records end.
    const Case cases[] = {
        { "a text", { TextValue(0x1111001F, u"x"), TextValue(NameId, u"Anna"), TextValue(NameId, u"Bo"), {}, {} }, NameId, u"Anna" },
        { "not found goes on", { {}, TextValue(NameId, u"Anna", PropertyNotFound), TextValue(NameId, u"Bo"), {}, {} }, NameId, u"Bo" },
        { "a missing text stops", { {}, TextValue(NameId, std::nullopt), TextValue(NameId, u"Bo"), {}, {} }, NameId, u"" },
        { "a date", { {}, {}, {}, TimeValue(BirthdayId, Date(1990, 12, 24)), {} }, BirthdayId, u"12/24/1990" },
        { "an unknown type is passed over", { {}, {}, {}, {}, TextValue(0x2222000B, u"?") }, 0x2222000B, u"" },
        { "fewer records than ids", { TextValue(0x1111001F, u"x") }, NameId, u"" },
    };
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    for (const Case& c : cases) {
        auto input = std::make_unique<PropertyTextInputControl>(window->Handle(), u"field");
        EditControl row(window->Handle(), u"field", std::move(input), ids, c.values, c.propertyId, nullptr);
        EXPECT_EQ(row.GetText(), c.text) << c.name;
        // Filling the row at construction is not an edit.
        EXPECT_FALSE(row.IsModified()) << c.name;
        EXPECT_EQ(row.Type(), u"editcontrol");
        EXPECT_EQ(row.RowLabel()->Type(), u"propertylabel");
        // The last constructor argument, the provider, is null, and without one the row has no
        // button.
        EXPECT_EQ(row.PickerButton(), nullptr);
    }
}

TEST_F(TextEntryTest, ReadingARowBackNeverErasesADateThatWasMistyped)
{
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    const uint32_t ids[] = { NameId, BirthdayId };
    const PropertyValue values[] = { TextValue(NameId, u"Anna"), TimeValue(BirthdayId, Date(1990, 12, 24)) };
    struct Case {
        const char* name;
        uint32_t propertyId;
        std::u16string typed;
        PropertyRead result;
        bool modified;
    };
    // Clearing a text gives a value, the empty string, but clearing a date asks for its deletion.
    // 12/32/1990 names a day that does not exist; it counts as unchanged, so the stored 12/24/1990
    // survives a typing error.
    const Case cases[] = {
        { "text cleared", NameId, u"", PropertyRead::Value, true },
        { "text changed", NameId, u"Bo", PropertyRead::Value, true },
        { "date cleared", BirthdayId, u"", PropertyRead::Delete, true },
        { "date of blanks", BirthdayId, u"  ", PropertyRead::Delete, true },
        { "date changed", BirthdayId, u"1/2/2000", PropertyRead::Value, true },
        { "date unreadable", BirthdayId, u"12/32/1990", PropertyRead::Unchanged, false },
        { "date garbage", BirthdayId, u"soon", PropertyRead::Unchanged, false },
    };
    for (const Case& c : cases) {
        auto input = std::make_unique<PropertyTextInputControl>(window->Handle(), u"field");
        TextInputControl* field = input.get();
        EditControl row(window->Handle(), u"field", std::move(input), ids, values, c.propertyId, nullptr);
        field->BeginEdit();
        // A range of 0 to 100 covers the whole text, which is ten characters at most here.
        // Replacing it through the edit box counts as the user's typing, unlike SetText.
        SetEditSelection(field->EditWindow(), 0, 100);
        ReplaceEditSelection(field->EditWindow(), c.typed);
        EXPECT_EQ(row.IsModified(), c.modified) << c.name;
        PropertyValue out;
        // A bit set beforehand shows whether reading the row keeps the flags that are already
        // there.
        out.flags = 0x0001;
        EXPECT_EQ(row.ReadPropertyValue(out), c.result) << c.name;
        // The id is filled in for each result, even when the value is left alone.
        EXPECT_EQ(out.propertyId, c.propertyId) << c.name;
        switch (c.result) {
        case PropertyRead::Value:
            if (c.propertyId == NameId) {
                EXPECT_EQ(out.text, c.typed) << c.name;
            } else {
                // Comparing the formatted date works because the case is typed in the form that
                // FormatDate gives, without leading zeros.
                EXPECT_EQ(FormatDate(out.time), c.typed) << c.name;
            }
            EXPECT_EQ(out.flags, 0x0001) << c.name;
            break;
        case PropertyRead::Delete:
            // The deletion is added to the earlier flag and does not replace it.
            EXPECT_EQ(out.flags, 0x0001 | PropertyDelete) << c.name;
            break;
        case PropertyRead::Unchanged:
            EXPECT_EQ(out.flags, 0x0001) << c.name;
            // The record's time stays at its default, so a caller has to look at the result before
            // using it.
            EXPECT_EQ(out.time, FileTime {}) << c.name;
            break;
        }
        field->SetEditing(false);
    }
}

TEST_F(TextEntryTest, AnEditRowPlacesItsLabelAndInputByItsBoxes)
{
    Settings({
        u"editcontrol.row.left.box=0,0,30%,100%",
        u"editcontrol.row.right.box=30%,0,100%,100%",
        u"propertylabel.row.box=0,0,100%,100%",
        u"propertylabel.row.text=Name",
        u"textcontrol.row.box=0,0,100%,100%",
    });
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    std::unique_ptr<EditControl> row = EditControl::WithoutProperty(window->Handle(), u"row",
        std::make_unique<TextInputControl>(window->Handle(), u"row"), nullptr);
    row->Layout({ 0, 100, 200, 140 });
    // The row is 200 wide and 30% of that is 60, so the label ends and the input begins at 60.
    EXPECT_EQ(row->RowLabel()->Bounds(), (Rect { 0, 100, 60, 140 }));
    EXPECT_EQ(row->RowLabel()->Text(), u"Name");
    EXPECT_EQ(row->Input()->Bounds(), (Rect { 60, 100, 200, 140 }));
    // Layout places the children, but the row's own bounds stay empty.
    EXPECT_EQ(row->Bounds(), Rect {});
    EXPECT_FALSE(row->IsModified()); // no property
}

TEST_F(TextEntryTest, AnEditRowWithAPickerPlacesItsButtonAndNarrowsTheInput)
{
    Settings({
        u"editcontrol.row.left.box=0,0,30%,100%",
        u"editcontrol.row.middle.box=30%,0,-20,100%",
        u"editcontrol.row.button.box=-20,0,100%,100%",
        u"propertybutton.row.box=0,0,100%,100%",
        u"textcontrol.row.box=0,0,100%,100%",
    });
    // The row's button keeps a pointer to this picker, so the picker is declared before the row
    // and destroyed after it.
    class NoChoices : public AutocompleteAction {
        void Fill(SmartListControl&, EditControl&) override { }
    } picker;
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    std::unique_ptr<EditControl> row = EditControl::WithoutProperty(window->Handle(), u"row",
        std::make_unique<TextInputControl>(window->Handle(), u"row"), &picker);
    ASSERT_NE(row->PickerButton(), nullptr);
    EXPECT_EQ(row->ChildCount(), 3u);
    EXPECT_EQ(row->PickerButton()->Type(), u"propertybutton");
    // The cast checks the action's type at run time: another kind of action would give null and
    // stop the test on the next line.
    auto* click = dynamic_cast<ShowSelectAction*>(static_cast<Button*>(row->PickerButton())->ClickAction());
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->Provider(), &picker);
    EXPECT_EQ(click->Target(), row.get());
    row->Layout({ 0, 100, 200, 140 });
    // A negative edge counts from the right, so the input ends at 200 - 20 = 180, where the button
    // begins. With a picker the middle box is used for the input in place of the right one.
    EXPECT_EQ(row->Input()->Bounds(), (Rect { 60, 100, 180, 140 }));
    EXPECT_EQ(row->PickerButton()->Bounds(), (Rect { 180, 100, 200, 140 }));
}

// Answers the question of several values with the flag it was built with. Fill stays empty because
// the test does not open a list.
class CommaProvider : public AutocompleteAction {
public:
    explicit CommaProvider(bool multi) : m_multi(multi) { }
    void Fill(SmartListControl&, EditControl&) override { }
    bool IsMultiValue(IListItem*) override { return m_multi; }

private:
    bool m_multi;
};

TEST_F(TextEntryTest, APickerLooksForTheFirstOfSeveralValuesOnlyWhenItTakesSeveral)
{
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    auto input = std::make_unique<TextInputControl>(window->Handle(), u"categories");
    TextInputControl* field = input.get();
    std::unique_ptr<EditControl> row = EditControl::WithoutProperty(window->Handle(), u"categories", std::move(input), nullptr);
    CommaProvider multi(true);
    CommaProvider single(false);
    field->SetText(u"Family, Work");
    // The text before the first comma is looked up, but just for a provider that takes several
    // values; the other one gets the text whole.
    EXPECT_EQ(multi.SelectionValue(*row), u"Family");
    EXPECT_EQ(single.SelectionValue(*row), u"Family, Work");
    field->SetText(u",Work");
    // Nothing stands before this comma, so the whole text is returned and not an empty value.
    EXPECT_EQ(multi.SelectionValue(*row), u",Work");
}

}
}
