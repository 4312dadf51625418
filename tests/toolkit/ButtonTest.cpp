/*
 * Drives plain, check and menu buttons through pointer input, time, layout and painting, with
 * their looks and sizes given as settings lines. The fixture builds a button whose click and
 * long-press actions write to two lists, and the tests compare those lists with what a sequence of
 * input should cause. Settings go into the store before the button is built or laid out, because
 * it reads them at those points. Most pointer tests call the button directly, while the hold test
 * needs a window, the message pump and the headless clock. Painting is judged by pixels on a
 * Surface and by the text runs caught while drawing.
 */
#include "ToolkitFixture.h"

#include "platform/files/Clock.h"
#include "platform/files/TextEncoding.h"
#include "support/DrawnText.h"
#include "theme/Font.h"
#include "toolkit/Button.h"
#include "toolkit/CheckButton.h"
#include "toolkit/PaintContext.h"
#include "toolkit/RelativeButton.h"

#include <array>

namespace nimbrel::test {
namespace {

using Calls = std::vector<std::array<intptr_t, 3>>;

// Records the words of every run.
class RecordAction : public Action {
public:
    // The list is borrowed, not owned, so it has to outlive the button that holds this action.
    explicit RecordAction(Calls* calls) : m_calls(calls) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override { m_calls->push_back({ a, b, c }); }

private:
    Calls* m_calls;
};

// Has to match the box line in SetUp. The pointer cases take their coordinates from it: 150,150
// lies inside and 350,150 lies 50 pixels beyond the right edge.
constexpr Rect ButtonBounds { 100, 100, 300, 200 };

class ButtonTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        GetUserSettings().Set(u"fullscreen", u"1");
        Settings({ u"button.b.box=100,100,300,200" });
    }

    // A button laid out at ButtonBounds that records its clicks and long presses.
    std::unique_ptr<Button> MakeButton(WindowHandle owner = {})
    {
        // The button owns both actions, and they write to the fixture's lists. Tests that build a
        // button more than once must clear the lists between cases.
        auto button = std::make_unique<Button>(owner, u"b", std::make_unique<RecordAction>(&m_clicks));
        button->SetLongPressAction(std::make_unique<RecordAction>(&m_longPresses));
        button->Layout({ 0, 0, 480, 640 });
        return button;
    }

    Calls m_clicks;
    Calls m_longPresses;
};

enum class Step { Down, Move, Up };

struct PointerStep {
    Step step;
    int x;
    int y;
    bool repaints;  // the button returns its bounds rather than EmptyRect
};

struct PointerCase {
    const char* name;
    std::vector<const char16_t*> settings;
    bool ignoresSlideIn;
    std::vector<PointerStep> steps;
    int clicks;
};

TEST_F(ButtonTest, PressMoveAndReleaseAgainstTheHitBox)
{
    // Negative right and bottom values count back from the far edges: 20,20,-20,-20 within
    // 100,100,300,200 leaves 120,120,280,180. The point 105,105 is therefore inside the bounds but
    // outside the hit box. A repaint is expected only when the look changes, so the second move
    // outside answers EmptyRect.
    const PointerCase cases[] = {
        { "press and release inside", {}, true, { { Step::Down, 150, 150, true }, { Step::Up, 160, 155, true } }, 1 },
        { "slide out and release outside", {}, true,
            { { Step::Down, 150, 150, true }, { Step::Move, 350, 150, true }, { Step::Move, 360, 150, false },
                { Step::Up, 360, 150, false } },
            0 },
        { "slide out and back in without slide-in", {}, true,
            { { Step::Down, 150, 150, true }, { Step::Move, 350, 150, true }, { Step::Move, 150, 150, false },
                { Step::Up, 150, 150, false } },
            0 },
        { "slide out and back in with slide-in", {}, false,
            { { Step::Down, 150, 150, true }, { Step::Move, 350, 150, true }, { Step::Move, 150, 150, true },
                { Step::Up, 150, 150, true } },
            1 },
        { "press in the bounds outside the hit box", { u"button.b.hit.box=20,20,-20,-20" }, true,
            { { Step::Down, 105, 105, false }, { Step::Up, 150, 150, false } }, 0 },
        { "press in the hit box", { u"button.b.hit.box=20,20,-20,-20" }, true,
            { { Step::Down, 150, 150, true }, { Step::Up, 150, 150, true } }, 1 },
        { "release inside the bounds outside the hit box", { u"button.b.hit.box=20,20,-20,-20" }, true,
            { { Step::Down, 150, 150, true }, { Step::Up, 105, 105, true } }, 0 },
    };
    for (const PointerCase& c : cases) {
        // The store keeps its lines from one case to the next, so the hit box goes back to the
        // full bounds before the case adds its own line.
        GetSettingsStore().ParseLine(u"button.b.hit.box=0,0,100%,100%");
        for (auto line : c.settings)
            GetSettingsStore().ParseLine(line);
        m_clicks.clear();
        auto button = MakeButton();
        // When set, leaving the hit box ends the press for good, and coming back neither repaints
        // nor clicks. When clear, the press is taken up again on return.
        button->SetIgnoresSlideIn(c.ignoresSlideIn);
        Point last;
        for (const PointerStep& step : c.steps) {
            Rect result;
            switch (step.step) {
            case Step::Down: result = button->OnPointerDown(step.x, step.y); break;
            case Step::Move: result = button->OnPointerMove(step.x, step.y); break;
            case Step::Up: result = button->OnPointerUp(step.x, step.y); break;
            }
            EXPECT_EQ(result, step.repaints ? ButtonBounds : EmptyRect) << c.name << " at " << step.x << "," << step.y;
            last = { step.x, step.y };
        }
        ASSERT_EQ(static_cast<int>(m_clicks.size()), c.clicks) << c.name;
        // The assertion above makes sure the first entry exists. A click passes 0 and then the
        // point of release, not of the press: 160,155 in the first case.
        if (c.clicks) {
            EXPECT_EQ(m_clicks[0], (std::array<intptr_t, 3> { 0, last.x, last.y })) << c.name;
        }
        EXPECT_FALSE(button->IsPressed()) << c.name;
    }
}

// Every frame presented moves the headless clock on by 16 ms, so the times
// held leave room for the frames of the press.
struct HoldCase {
    const char* name;
    const char16_t* delay;
    // Offset from the press at 150,150, applied as a single move before the time passes and used
    // again for the release.
    int driftX;
    int driftY;
    // Time added by the test itself. Holding for 150 of 250 leaves 100 ms, enough for six frames
    // of 16 ms before the long press would be due.
    uint32_t held;
    int longPresses;
    int clicks;
};

TEST_F(ButtonTest, HoldingPressesLongUnlessThePointerDriftsSideways)
{
    // A sideways drift of 8 pixels in either direction gives up the long press but not the press,
    // so the release still clicks; 7 pixels change nothing. The vertical drift ends at 190, still
    // above the lower edge at 200.
    const HoldCase cases[] = {
        { "held for the delay", u"250", 0, 0, 250, 1, 0 },
        { "released before the delay", u"250", 0, 0, 150, 0, 1 },
        { "drift of 7 pixels", u"250", 7, 0, 300, 1, 0 },
        { "drift of exactly 8 pixels", u"250", 8, 0, 300, 0, 1 },
        { "drift back left by 8", u"250", -8, 0, 300, 0, 1 },
        { "vertical drift does not count", u"250", 0, 40, 300, 1, 0 },
        { "a delay of 0 waits the timer minimum", u"0", 0, 0, 10, 1, 0 },
        { "a negative delay waits the timer minimum", u"-5", 0, 0, 10, 1, 0 },
        { "an unreadable delay waits the timer minimum", u"soon", 0, 0, 10, 1, 0 },
    };
    for (const HoldCase& c : cases) {
        GetSettingsStore().ParseLine(std::u16string(u"button.b.longpress.delay=") + c.delay);
        // Values already read would otherwise hide the new delay, as the line is changed in the
        // middle of the test.
        ResetAllSettingCaches();
        m_clicks.clear();
        m_longPresses.clear();
        Button* button = nullptr;
        std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
            // The window takes ownership of the button. The bare pointer is good for as long as
            // the window of this case lives.
            button = static_cast<Button*>(w.AddChild(MakeButton(w.Handle())));
        }));
        ASSERT_TRUE(window);
        Pump();
        InjectPointer(PointerAction::Press, { 150, 150 });
        Pump();
        if (c.driftX || c.driftY) {
            InjectPointer(PointerAction::Move, { 150 + c.driftX, 150 + c.driftY });
            Pump();
        }
        // This moves the clock; the timer message is handled in the Pump that follows, so the two
        // belong together.
        DisplayClock()->Advance(c.held);
        Pump();
        EXPECT_EQ(static_cast<int>(m_longPresses.size()), c.longPresses) << c.name;
        if (c.longPresses) {
            EXPECT_FALSE(button->IsPressed()) << c.name << ": the long press consumes the press";
        }
        // After a long press this release must not click as well, which is why those cases expect
        // 0 clicks.
        InjectPointer(PointerAction::Release, { 150 + c.driftX, 150 + c.driftY });
        Pump();
        // Long after the release nothing more happens: the timer went with it.
        DisplayClock()->Advance(1000);
        Pump();
        EXPECT_EQ(static_cast<int>(m_longPresses.size()), c.longPresses) << c.name;
        EXPECT_EQ(static_cast<int>(m_clicks.size()), c.clicks) << c.name;
    }
}

TEST_F(ButtonTest, LongPressDelayIsNeverBelowTheTimerMinimum)
{
    EXPECT_EQ(LongPressDelay(250), 250u);
    EXPECT_EQ(LongPressDelay(1), 1u) << "the timer itself rounds it up";
    // Zero and negative delays have to be caught before they become unsigned: -5 taken as a 32-bit
    // unsigned period would be 4294967291.
    EXPECT_EQ(LongPressDelay(0), MinimumTimerPeriod);
    EXPECT_EQ(LongPressDelay(-5), MinimumTimerPeriod);
    EXPECT_EQ(LongPressDelay(INT32_MIN), MinimumTimerPeriod);
}

TEST_F(ButtonTest, AutoBoxTakesTheTextSizeWidenedByTheTextBoxValues)
{
    struct Case {
        const char16_t* textBox;
        int wider;
        int taller;
    };
    // A negative right or bottom value adds its size to the left or top one: 5 and -5 make 10, 3
    // and -3 make 6. A positive one is the whole widening by itself, so 5,3,20,10 gives 20 and 10.
    const Case cases[] = { { u"5,3,-5,-3", 10, 6 }, { u"5,3,20,10", 20, 10 }, { u"0,0,0,0", 0, 0 } };
    const Rect reference { 10, 20, 470, 620 };
    for (const Case& c : cases) {
        Settings({ u"button.a.box=auto(left,top)", u"button.a.text=Measured", std::u16string(u"button.a.text.box=") + c.textBox });
        Button button({}, u"a");
        button.Layout(reference);
        Rect text = reference;
        // The rectangle goes in as the reference and comes back with the measured size. Its right
        // and bottom already include the corner at 10,20, so the expected bounds just add the
        // widening.
        GetSettingsStore().GetFont(u"", u"button", u"a", u"font")->MeasureText(u"Measured", text);
        ASSERT_GT(text.Width(), 0);
        EXPECT_EQ(button.Bounds(), (Rect { 10, 20, text.right + c.wider, text.bottom + c.taller })) << ToUtf8(c.textBox);
    }
}

TEST_F(ButtonTest, TheValueFillsOnlyTheFirstTextPlaceholder)
{
    struct Case {
        const char16_t* text;
        const char16_t* value;
        const char16_t* expected;
    };
    // With a value, the first %s is filled, %% becomes a single sign and everything else stays as
    // written. The inserted value is not scanned again, so its own %s survives. An empty value
    // leaves the text untouched, including a doubled sign.
    const Case cases[] = {
        { u"Call %s", u"+33 1 23", u"Call +33 1 23" },
        { u"%d %s %n", u"x", u"%d x %n" },
        { u"%s%s%n%x", u"x", u"x%s%n%x" },
        { u"100%% %s", u"x", u"100% x" },
        { u"Call %s", u"%s%n%d", u"Call %s%n%d" },
        { u"%", u"x", u"%" },
        { u"No placeholder", u"x", u"No placeholder" },
        { u"Kept %% as written", u"", u"Kept %% as written" },
    };
    for (const Case& c : cases) {
        Settings({ std::u16string(u"button.b.text=") + c.text });
        auto button = MakeButton();
        button->SetValue(c.value);
        EXPECT_EQ(button->Text(), c.expected) << ToUtf8(c.text);
        // Layout reads the text again and keeps the value in it.
        button->Layout({ 0, 0, 480, 640 });
        EXPECT_EQ(button->Text(), c.expected) << ToUtf8(c.text);
    }
}

TEST_F(ButtonTest, PaintAtShowsThePressedLookWithoutPressing)
{
    Settings({ u"button.b.background=fill(#0000FF)", u"button.b.background.pressed=fill(#FF0000)", u"button.b.text=" });
    auto button = MakeButton();
    Surface frame(480, 640);
    PaintContext context(frame);
    // The rectangle passed in becomes the button's bounds, and the Paint below draws there. The
    // pressed flag applies to this one call: the next paint is blue again.
    EXPECT_EQ(button->PaintAt(context, { 10, 10, 50, 50 }, true), 1);
    // In the 565 format pure red is 0xF800 and pure blue 0x001F. The empty text keeps letters off
    // this pixel.
    EXPECT_EQ(frame.PixelAt(30, 30), 0xF800);
    EXPECT_EQ(button->Bounds(), (Rect { 10, 10, 50, 50 }));
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(button->Paint(context, { 0, 0, 480, 640 }), 1);
    EXPECT_EQ(frame.PixelAt(30, 30), 0x001F);
    EXPECT_EQ(context.paintedCount, 2);
    EXPECT_EQ(button->Paint(context, { 200, 200, 300, 300 }), 0) << "outside the clip";
}

struct FitCase {
    const char* what;
    Rect box;
    const char16_t* text;
    // What the runs drawn must be: how many, how the first begins and the last ends.
    size_t lines;
    const char16_t* firstBegins;
    const char16_t* lastEnds;
};

TEST_F(ButtonTest, ATextStaysOnTheButtonsFaceInWholeLinesAndEndsWithDotsWhenItNeedsMoreRoom)
{
    // The text is just %s, so the value makes up the whole label. Red letters on a blue fill can
    // be found again by their colour.
    Settings({ u"button.b.background=fill(#0000FF),margin(4)", u"button.b.font=14,regular,DejaVu Sans,#FF0000", u"button.b.text=%s" });
    const FitCase cases[] = {
        { "a text that fits shows whole", { 10, 10, 210, 50 }, u"Edit", 1, u"Edit", u"Edit" },
        { "a word wider than the face", { 10, 10, 70, 50 }, u"Bearbeiten", 1, u"B", u"..." },
        { "an address keeps its start", { 10, 10, 210, 70 }, u"Mail (augusta.ada.king-noel.inhausenbergerdorff@internationale-forschung.example.org)",
            2, u"Mail", u"..." },
        { "a long typed text in a one-line row", { 10, 10, 310, 40 }, u"Add somebody entirely unknown to this phone and its list of people",
            1, u"Add somebody", u"..." },
        { "a long number after its German word", { 10, 10, 130, 40 }, u"Hinzufügen: +49 151 1234 5678 9012 345", 1, u"Hinzu", u"..." },
    };
    // Taken from the font the button itself uses, so the height check follows the font's real line
    // height instead of a fixed number.
    const int line = GetSettingsStore().GetFont(u"", u"button", u"b", u"font")->GetHandle()->LineHeight();
    for (const FitCase& c : cases) {
        Button button({}, u"b");
        button.Layout({ 0, 0, 480, 640 });
        button.SetValue(c.text);
        Surface frame(480, 640);
        PaintContext context(frame);
        // The runs are caught while the button paints. Each line is expected as one run, so their
        // number is the number of lines.
        const std::vector<std::u16string> runs = TextRunsDrawnWhile([&] { button.PaintAt(context, c.box, false); });

        ASSERT_EQ(runs.size(), c.lines) << c.what;
        EXPECT_TRUE(runs.front().starts_with(c.firstBegins)) << c.what;
        EXPECT_TRUE(runs.back().ends_with(c.lastEnds)) << c.what;
        // Repeats the margin(4) of the background line, and both must change together. The box
        // 10,10,70,50 leaves a face of 52 by 32 pixels.
        const Rect face { c.box.left + 4, c.box.top + 4, c.box.right - 4, c.box.bottom - 4 };
        const Rect ink = BoundsOfMatchingPixels(frame, frame.Bounds(), [](Pixel565 pixel) { return pixel == Red; });
        // Without this a button that drew no red pixel at all would have nothing to compare with
        // its face.
        ASSERT_FALSE(ink.IsEmpty()) << c.what;
        // Cutting the ink to the face changes nothing exactly when no red pixel lies outside it.
        EXPECT_EQ(ink.Intersect(face), ink) << c.what << ": the text stays on the face";
        EXPECT_LE(static_cast<int>(runs.size()) * line, face.Height()) << c.what;
    }
}

TEST_F(ButtonTest, ACheckButtonsTextStaysBesideItsBoxInWholeLinesAndEndsWithDots)
{
    Settings({ u"checkbutton.c.font=14,regular,DejaVu Sans,#FF0000", u"checkbutton.c.text.box=30,0,100%,100%",
        u"checkbutton.c.check.box=4,4,24,24", u"checkbutton.c.text=Bring the program to the front when a new message arrives" });
    CheckButton check({}, u"c");
    check.Layout({ 0, 0, 480, 640 });
    Surface frame(480, 640);
    PaintContext context(frame);
    const Rect bounds { 10, 10, 190, 50 };
    const std::vector<std::u16string> runs = TextRunsDrawnWhile([&] { check.PaintAt(context, bounds, false); });
    const int line = GetSettingsStore().GetFont(u"", u"checkbutton", u"c", u"font")->GetHandle()->LineHeight();
    // The integer division drops a line that would fit only in part, so the text must fill as many
    // whole lines as the 40 pixels hold.
    ASSERT_EQ(runs.size(), static_cast<size_t>(bounds.Height() / line));
    EXPECT_TRUE(runs.front().starts_with(u"Bring the"));
    EXPECT_TRUE(runs.back().ends_with(u"..."));
    const Rect ink = BoundsOfMatchingPixels(frame, frame.Bounds(), [](Pixel565 pixel) { return pixel == Red; });
    // The text box begins 30 pixels in from the left edge at 10, hence 40. Ink further left would
    // run into the check box.
    EXPECT_EQ(ink.Intersect({ 40, 10, 190, 50 }), ink);
}

TEST_F(ButtonTest, ACheckButtonTakesItsStateFromTheUserSettingsAndPassesTheNewOne)
{
    Settings({ u"checkbutton.check.box=10,10,200,60" });
    Calls calls;
    // The owner saves the state it is given, as the options page does.
    class SaveAction : public Action {
    public:
        explicit SaveAction(Calls* calls) : m_calls(calls) { }
        void Execute(intptr_t a, intptr_t b, intptr_t c) override
        {
            m_calls->push_back({ a, b, c });
            // The second word carries the new state, so the action can store it without asking the
            // button.
            GetUserSettings().SetBool(u"check", b != 0);
            // The reset further down drops the settings held in memory, so the state has to be in
            // the file by then.
            GetUserSettings().Save();
        }
        Calls* m_calls;
    };
    {
        CheckButton check({}, u"check");
        EXPECT_FALSE(check.IsChecked()) << "no user setting yet";
        check.SetClickAction(std::make_unique<SaveAction>(&calls));
        check.Layout({ 0, 0, 480, 640 });
        check.OnPointerDown(20, 20);
        check.OnPointerUp(25, 30);
        EXPECT_TRUE(check.IsChecked());
        ASSERT_EQ(calls.size(), 1u);
        // The new state takes the place of the x coordinate: releasing at 25,30 passes 0, 1, 30.
        EXPECT_EQ(calls[0], (std::array<intptr_t, 3> { 0, 1, 30 }));
    }
    // Read back from the file by a new button.
    GetUserSettings().ResetForTests();
    EXPECT_TRUE(CheckButton({}, u"check").IsChecked());
    {
        CheckButton check({}, u"check");
        check.SetClickAction(std::make_unique<SaveAction>(&calls));
        // Goes in without any pointer input or layout and still flips the state before running the
        // action, which therefore receives 0.
        check.Click(0, 0, 0);
        EXPECT_FALSE(check.IsChecked());
        EXPECT_EQ(calls.back()[1], 0);
    }
    GetUserSettings().ResetForTests();
    EXPECT_FALSE(CheckButton({}, u"check").IsChecked());
    // The unchecked state is written out as 0 rather than by removing the line.
    EXPECT_NE(m_temp.Read("usersetting.ini").find("check=0"), std::string::npos);
}

TEST_F(ButtonTest, ACheckButtonPaintsItsCheckBoxByState)
{
    // Three different fills tell the parts apart: 20,20 lies in the check box and 100,50 on the
    // button around it.
    Settings({ u"checkbutton.c.box=0,0,200,60", u"checkbutton.c.background=fill(#FFFFFF)",
        u"checkbutton.c.check.box=10,10,30,30", u"checkbutton.c.check.background=fill(#00FF00)",
        u"checkbutton.c.check.background.checked=fill(#FF0000)" });
    CheckButton check({}, u"c");
    check.Layout({ 0, 0, 480, 640 });
    Surface frame(480, 640);
    PaintContext context(frame);
    check.Paint(context, { 0, 0, 480, 640 });
    EXPECT_EQ(frame.PixelAt(20, 20), 0x07E0);
    // A new state needs no layout; the next paint picks the checked background.
    check.SetChecked(true);
    check.Paint(context, { 0, 0, 480, 640 });
    EXPECT_EQ(frame.PixelAt(20, 20), 0xF800);
    EXPECT_EQ(frame.PixelAt(100, 50), 0xFFFF);
}

TEST_F(ButtonTest, AMenuButtonFollowsItsAnchorAtEveryPaint)
{
    Settings({ u"menubutton.m.text=Menu %s" });
    // The button works from a pointer to this control. Being declared first, it is destroyed after
    // the button.
    FakeControl anchor({}, "anchor", nullptr);
    anchor.SetFixedBounds({ 100, 300, 400, 600 });
    RelativeButton button(&anchor, {}, u"m", { 120, 320, 220, 360 });
    EXPECT_EQ(button.Type(), u"menubutton");
    // The absolute rectangle is kept as an offset from the anchor's corner: 120 less 100 and 320
    // less 300 give 20,20, with the size unchanged.
    EXPECT_EQ(button.RelativeRect(), (Rect { 20, 20, 120, 60 }));
    EXPECT_EQ(button.Text(), u"Menu %s");
    button.SetValue(u"one");
    EXPECT_EQ(button.Text(), u"Menu one");
    // The menu slides: the next paint places the button and input follows it.
    anchor.SetFixedBounds({ 100, 200, 400, 500 });
    Surface frame(480, 640);
    PaintContext context(frame);
    button.Paint(context, { 0, 0, 480, 640 });
    // The offset of 20,20 is added to the anchor's new corner at 100,200. The point 150,240
    // pressed next would have missed the old place, which began at 320.
    EXPECT_EQ(button.Bounds(), (Rect { 120, 220, 220, 260 }));
    EXPECT_EQ(button.OnPointerDown(150, 240), button.Bounds());
}

}
}
