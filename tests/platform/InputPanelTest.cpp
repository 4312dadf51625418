/*
 * Checks the shell's input panel, its button, the list of input methods and the bars drawn around
 * a program, on a headless screen of 480 by 640. Tests that count messages create a window with a
 * recorder, pump until idle and clear the recorder, so that later counts belong to the step under
 * test. Results are read back through the shell's query functions or as pixels of the composed
 * screen.
 */
#include "WindowTestSupport.h"

#include "platform/drawing/DrawTarget.h"
#include "platform/files/Screen.h"
#include "platform/window/InputPanel.h"
#include "platform/window/Shell.h"

namespace nimbrel {
namespace {

using namespace nimbrel::testing;

using InputPanelTest = HeadlessTest;

TEST_F(InputPanelTest, ShowingThePanelDockedPutsItBackAboveTheMenuBar)
{
    EXPECT_EQ(MenuBarHeight(), 52);
    // Worked up from the bottom edge: the menu bar starts at 640 - 52 = 588, and a panel 160 high
    // above it starts at 428.
    const Rect docked { 0, 640 - 52 - 160, 480, 640 - 52 };
    // Moved over the menu bar first, so that the docked position seen later can only come from the
    // second argument of ShowInputPanel.
    ASSERT_TRUE(MoveInputPanel({ 0, 480, 480, 640 }));
    ASSERT_TRUE(ShowInputPanel(true));
    EXPECT_EQ(InputPanelRect(), (Rect { 0, 480, 480, 640 }));
    ASSERT_TRUE(ShowInputPanel(true, true));
    EXPECT_EQ(GetInputPanelRect(), docked);
    // An empty rectangle is refused, and the panel keeps the place it had.
    EXPECT_FALSE(MoveInputPanel({}));
    EXPECT_EQ(InputPanelRect(), docked);
}

TEST_F(InputPanelTest, AShellWithoutPanelOrButtonDoesNothingForThem)
{
    Recorder recorder;
    MakeWindow(recorder, { 0, 0, 480, 640 });
    PumpUntilIdle();
    recorder.messages.clear();
    SetInputPanelPresentForTests(false, false);
    EXPECT_FALSE(HasInputPanel());
    EXPECT_FALSE(GetInputPanelRect());
    // The two getters differ without a panel: GetInputPanelRect gives a result that tests false,
    // this one an empty rectangle.
    EXPECT_EQ(InputPanelRect(), Rect {});
    EXPECT_FALSE(ShowInputPanel(true, true));
    EXPECT_FALSE(IsInputPanelVisible());
    EXPECT_FALSE(MoveInputPanel({ 0, 0, 10, 10 }));
    EXPECT_FALSE(ShowInputPanelButton(true));
    EXPECT_FALSE(IsInputPanelButtonVisible());
    // A notification still waiting in the queue would make the zero below meaningless.
    PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_SETTINGCHANGE), 0u);
}

TEST_F(InputPanelTest, InputMethodsHaveFixedBracedUpperCaseIds)
{
    const auto& methods = InputMethods();
    ASSERT_EQ(methods.size(), 2u);
    EXPECT_EQ(methods[0].name, u"Keyboard");
    EXPECT_EQ(methods[1].name, u"Handwriting");
    EXPECT_EQ(CurrentInputMethod(), methods[0].id);
    for (const InputMethod& method : methods) {
        const std::u16string text = FormatGuid(method.id);
        // 32 hex digits, 4 hyphens and 2 braces make 38.
        ASSERT_EQ(text.size(), 38u);
        EXPECT_EQ(text.front(), u'{');
        EXPECT_EQ(text.back(), u'}');
        for (char16_t c : text)
            EXPECT_FALSE(c >= u'a' && c <= u'z');
        EXPECT_EQ(ParseGuid(text), method.id);
    }
    EXPECT_TRUE(SetCurrentInputMethod(methods[1].id));
    EXPECT_EQ(CurrentInputMethod(), methods[1].id);
    // An id outside the list is refused and the earlier choice stays.
    EXPECT_FALSE(SetCurrentInputMethod(Guid { 1, 2, 3, {} }));
    EXPECT_EQ(CurrentInputMethod(), methods[1].id);

    // The eight trailing bytes are split after the second: 12 34 becomes the fourth group, the
    // other six the last.
    const Guid sample { 0x12345678, 0x9ABC, 0xDEF0, { 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0 } };
    EXPECT_EQ(FormatGuid(sample), u"{12345678-9ABC-DEF0-1234-56789ABCDEF0}");
    EXPECT_EQ(ParseGuid(u"{12345678-9abc-def0-1234-56789abcdef0}"), sample);
    // In order: empty, no id at all, braces missing, one digit short, a plus in place of a hyphen,
    // and a G among the hex digits.
    for (std::u16string_view bad : { u"", u"nosip", u"12345678-9ABC-DEF0-1234-56789ABCDEF0", u"{12345678-9ABC-DEF0-1234-56789ABCDEF}",
             u"{12345678-9ABC-DEF0+1234-56789ABCDEF0}", u"{1234567G-9ABC-DEF0-1234-56789ABCDEF0}" })
        EXPECT_FALSE(ParseGuid(bad));
}

TEST_F(InputPanelTest, FullScreenFlagsOnlyShowOrHideTheDrawnParts)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 480, 640 });
    PumpUntilIdle();
    recorder.messages.clear();
    EXPECT_TRUE(IsTaskBarVisible());
    EXPECT_TRUE(IsInputPanelButtonVisible());
    ASSERT_TRUE(SetFullScreen(window, FullScreenFlags::HideTaskBar | FullScreenFlags::HideSipButton));
    EXPECT_FALSE(IsTaskBarVisible());
    EXPECT_FALSE(IsInputPanelButtonVisible());
    EXPECT_TRUE(IsStartIconVisible());
    // The flags are bits: 10 is 8 + 2 and the 25 below is 16 + 8 + 1. HideSipButton is the 8 they
    // share, HideTaskBar the 2.
    EXPECT_EQ(LastFullScreenFlags(), 10u);
    ASSERT_TRUE(SetFullScreen(window, FullScreenFlags::ShowTaskBar | FullScreenFlags::HideSipButton | FullScreenFlags::ShowStartIcon));
    EXPECT_TRUE(IsTaskBarVisible());
    EXPECT_FALSE(IsInputPanelButtonVisible());
    EXPECT_EQ(LastFullScreenFlags(), 25u);
    // The window is neither resized nor told anything, since the flags change only what the shell
    // draws.
    EXPECT_EQ(GetWindowRect(window), (Rect { 0, 0, 480, 640 }));
    PumpUntilIdle();
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_FALSE(SetFullScreen({}, FullScreenFlags::HideTaskBar));
    EXPECT_TRUE(IsTaskBarVisible());
}

TEST_F(InputPanelTest, TheComposedScreenShowsTheBarsButtonAndPanelOverTheProgram)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 480, 640 });
    Surface surface(480, 640);
    // The fill colour marks the program: a pixel that still has it is not covered by the shell.
    DrawTarget(surface).FillRect({ 0, 0, 480, 640 }, 0x1234);
    PresentSurface(window, surface, { 0, 0, 480, 640 });

    Surface plain = ComposedScreen();
    // Task bar at the top, menu bar at the bottom, the button in its middle.
    EXPECT_NE(plain.PixelAt(200, 10), 0x1234);
    EXPECT_NE(plain.PixelAt(10, 630), 0x1234);
    EXPECT_NE(plain.PixelAt(240, 630), plain.PixelAt(10, 630));
    EXPECT_EQ(plain.PixelAt(240, 300), 0x1234);
    // The frame itself keeps the program's pixels; the bars exist only in the composed copy.
    EXPECT_EQ(ScreenFrame().PixelAt(200, 10), 0x1234);

    ShowInputPanel(true, true);
    Surface withPanel = ComposedScreen();
    // The docked panel covers rows 428 to 587, so row 500 lies in it and row 400 above it.
    EXPECT_NE(withPanel.PixelAt(5, 500), 0x1234);
    EXPECT_EQ(withPanel.PixelAt(5, 400), 0x1234);

    SetFullScreen(window, FullScreenFlags::HideTaskBar | FullScreenFlags::HideSipButton);
    ShowInputPanel(false);
    Surface full = ComposedScreen();
    for (Point p : { Point { 200, 10 }, Point { 10, 630 }, Point { 240, 630 }, Point { 5, 500 } })
        EXPECT_EQ(full.PixelAt(p.x, p.y), 0x1234) << p.x << "," << p.y;
}

TEST_F(InputPanelTest, APressOnTheButtonTogglesThePanelAndPressesOnThePanelReachNoWindow)
{
    Recorder recorder;
    MakeWindow(recorder, { 0, 0, 480, 640 });
    PumpUntilIdle();
    recorder.messages.clear();
    const Rect button = InputPanelButtonRect();
    const Point middle { (button.left + button.right) / 2, (button.top + button.bottom) / 2 };
    InjectPointer(PointerAction::Press, middle);
    InjectPointer(PointerAction::Release, middle);
    EXPECT_TRUE(IsInputPanelVisible());
    // The press starts on the panel and the pointer then leaves it. The move and the release at
    // row 300 must stay away from the window too, as they belong to that press.
    InjectPointer(PointerAction::Press, { 100, 500 });
    InjectPointer(PointerAction::Move, { 100, 300 });
    InjectPointer(PointerAction::Release, { 100, 300 });
    PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_LBUTTONDOWN) + recorder.Count(WM_MOUSEMOVE) + recorder.Count(WM_LBUTTONUP), 0u);
    ASSERT_NE(recorder.Last(WM_SETTINGCHANGE), nullptr);
    EXPECT_EQ(recorder.Last(WM_SETTINGCHANGE)->wParam, SPI_SETSIPINFO);
    InjectPointer(PointerAction::Press, middle);
    InjectPointer(PointerAction::Release, middle);
    EXPECT_FALSE(IsInputPanelVisible());
    InjectPointer(PointerAction::Press, { 100, 500 });
    InjectPointer(PointerAction::Release, { 100, 500 });
    PumpUntilIdle();
    // The recorder was not cleared in between, so a count of one also proves that neither press on
    // the button reached the window.
    EXPECT_EQ(recorder.Count(WM_LBUTTONDOWN), 1u);
}

}
}
