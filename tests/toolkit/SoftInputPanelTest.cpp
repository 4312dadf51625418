/*
 * Follows the on-screen input panel as it is measured, shown, docked and put back, and checks the
 * window laid out around it on a headless display. The panel's state and the registry outlive a
 * test object, so the fixture resets them. Most tests call Start, which measures the panel before
 * it creates the window, then use ShowSip, RestoreSip or the actions and compare rectangles. Work
 * that falls due later is reached by moving the display clock and pumping messages.
 */
#include "ToolkitFixture.h"

#include "platform/files/Clock.h"
#include "platform/registry/Registry.h"
#include "platform/window/InputPanel.h"
#include "toolkit/SoftInputPanel.h"
#include "toolkit/TextInputControl.h"

namespace nimbrel::test {
namespace {

// A window that may refuse to manage the panel.
class PanelWindow : public TestWindow {
public:
    bool manages { true };
    int relayouts { 0 };
    bool ManagesInputPanel() override { return manages; }
    void Relayout(bool show) override
    {
        // A test sets the counter to zero and then reads how many layouts the calls after that
        // caused.
        ++relayouts;
        TestWindow::Relayout(show);
    }
};

class SoftInputPanelTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        // A stored choice of input method changes what ShowSip does, so the registry is emptied
        // before the fixture starts and again after it ends.
        ResetRegistryForTests();
        ToolkitTest::SetUp();
    }

    void TearDown() override
    {
        ResetSipForTests();
        // The window was created on top of the base fixture's set-up, so it is destroyed before
        // that set-up is taken down.
        m_window.reset();
        ToolkitTest::TearDown();
        ResetRegistryForTests();
    }

    // Starts as the program does: the panel measured, the main window created and full screen applied.
    PanelWindow& Start()
    {
        InitSip();
        m_window = std::make_unique<PanelWindow>();
        m_window->Create(u"");
        Pump();
        return *m_window;
    }

    static std::optional<std::u16string> StoredChoice()
    {
        return RegistryGetString(RegistryRoot::CurrentUser, SipChoiceKey, SipChoiceValue);
    }

    static void Wait(uint32_t milliseconds)
    {
        // Moving the clock makes timers due; the pump then delivers them.
        DisplayClock()->Advance(milliseconds);
        Pump();
    }

    std::unique_ptr<PanelWindow> m_window;
};

TEST_F(SoftInputPanelTest, TheMenuBarIsMeasuredUnderThePanelOrTakenFromTheScreenSize)
{
    struct Case {
        Size screen;
        bool panelAtBottom;
        int menuBar;
    };
    // In its usual place on the 480 by 640 screen the panel ends at 588, and the 52 pixels below
    // it are the menu bar. Moved to the bottom it leaves no strip to measure, so 52 or 26 follows
    // from the screen size.
    const Case cases[] = {
        { { 480, 640 }, false, 52 },
        { { 240, 320 }, false, 26 },
        { { 480, 640 }, true, 52 },
        { { 240, 320 }, true, 26 },
    };
    for (const Case& c : cases) {
        // The display is stopped before its size changes, and the remembered panel and screen
        // states are reset so that InitSip measures afresh for each case.
        StopDisplay();
        ResetSipForTests();
        SetScreenSize(c.screen);
        ResetVgaScreenForTests();
        DisplayOptions options;
        options.backend = BackendKind::Headless;
        ASSERT_TRUE(StartDisplay(options));
        if (c.panelAtBottom) {
            const Rect panel = InputPanelRect();
            MoveInputPanel(panel.Offset(0, c.screen.height - panel.bottom));
        }
        InitSip();
        EXPECT_EQ(GetSipState().menuBarHeight, c.menuBar) << c.screen.width;
    }
    // Without a panel nothing is measured.
    ResetSipForTests();
    SetInputPanelPresentForTests(false, false);
    InitSip();
    EXPECT_EQ(GetSipState().menuBarHeight, 0);
}

TEST_F(SoftInputPanelTest, AFocusedInputDocksThePanelAtTheBottomAndTheWindowEndsAboveIt)
{
    struct Case {
        Size screen;
        Rect panel;
    };
    const Case cases[] = {
        { { 480, 640 }, { 0, 480, 480, 640 } },
        { { 240, 320 }, { 0, 240, 240, 320 } },
    };
    for (const Case& c : cases) {
        // The window of the previous case lives on the display about to be stopped, so it has to
        // go first.
        m_window.reset();
        StopDisplay();
        ResetSipForTests();
        SetScreenSize(c.screen);
        ResetVgaScreenForTests();
        DisplayOptions options;
        options.backend = BackendKind::Headless;
        ASSERT_TRUE(StartDisplay(options));
        Settings({ u"textcontrol.name.box=0,0,100%,40" });
        PanelWindow& window = Start();
        TextInputControl* input = window.Add<TextInputControl>(window.Handle(), u"name");
        window.RelayoutChildren();
        EXPECT_FALSE(IsTaskBarVisible());
        EXPECT_FALSE(IsInputPanelButtonVisible());

        input->BeginEdit();
        Pump();
        EXPECT_TRUE(IsInputPanelVisible());
        EXPECT_TRUE(IsSipShownByUs());
        EXPECT_EQ(InputPanelRect(), c.panel) << c.screen.width;
        EXPECT_EQ(GetDockedSipRect(), c.panel);
        // The window gives up the panel's height: its bottom moves from 640 to 480, or from 320 to
        // 240.
        EXPECT_EQ(window.GetBounds(), (Rect { 0, 0, c.screen.width, c.panel.top }));
        EXPECT_FALSE(IsInputPanelButtonVisible());
        // Shown and docked already: the rectangle comes back and nothing moves.
        EXPECT_EQ(ShowSip(&window), c.panel);

        // Ending the editing puts the panel back above the menu bar and the window grows back.
        input->SetEditing(false);
        Pump();
        EXPECT_FALSE(IsInputPanelVisible());
        EXPECT_FALSE(IsSipShownByUs());
        // On the larger screen this is 640 - 52 = 588.
        EXPECT_EQ(InputPanelRect().bottom, c.screen.height - GetSipState().menuBarHeight);
        EXPECT_EQ(window.GetBounds(), (Rect { 0, 0, c.screen.width, c.screen.height }));
    }
}

TEST_F(SoftInputPanelTest, TheCheckAfterDockingShowsAPanelThePlatformHidOnceAndStaysOnScreen)
{
    PanelWindow& window = Start();
    ShowSip(&window);
    ShowInputPanel(false);
    Pump();
    // 260 ms is long enough for the delayed check to run and bring the panel back.
    Wait(260);
    EXPECT_TRUE(IsInputPanelVisible());
    EXPECT_EQ(InputPanelRect(), (Rect { 0, 480, 480, 640 }));
    // The check ran once: hiding the panel again is left alone.
    ShowInputPanel(false);
    Wait(600);
    EXPECT_FALSE(IsInputPanelVisible());
}

TEST_F(SoftInputPanelTest, InLandscapeThePanelStaysAwayUnlessTheUserWantsIt)
{
    PanelWindow& window = Start();
    RotateScreen();
    Pump();
    ASSERT_TRUE(IsLandscape());
    EXPECT_EQ(ShowSip(&window), Rect {});
    EXPECT_FALSE(IsInputPanelVisible());
    EXPECT_FALSE(IsSipShownByUs());

    GetUserSettings().Set(u"no_sip_in_landscape", u"0");
    ShowSip(&window);
    EXPECT_TRUE(IsInputPanelVisible());
    EXPECT_TRUE(IsSipShownByUs());
    // Turned on its side, the 480 by 640 screen is 480 high, so the panel is docked at the bottom
    // here too.
    EXPECT_EQ(InputPanelRect().bottom, 480);
}

TEST_F(SoftInputPanelTest, TheUsersChoiceIsKeptAndNosipStillCountsAsShownByUs)
{
    PanelWindow& window = Start();
    // Takes the second entry, so the list must hold at least two input methods.
    const InputMethod& handwriting = InputMethods()[1];
    SwitchSipAction(handwriting.id).Execute(0, 0, 0);
    EXPECT_EQ(StoredChoice(), FormatGuid(handwriting.id));
    EXPECT_EQ(CurrentInputMethod(), handwriting.id);
    EXPECT_TRUE(IsInputPanelVisible());

    DisableSipAction(&window).Execute(0, 0, 0);
    EXPECT_EQ(StoredChoice(), std::u16string(NoSipChoice));
    EXPECT_FALSE(IsInputPanelVisible());

    // "nosip": nothing shows, yet the program counts the panel as its own, so
    // putting it back still turns it off and lays the window out.
    window.relayouts = 0;
    ShowSipAction(window.Handle()).Execute(0, 0, 0);
    EXPECT_FALSE(IsInputPanelVisible());
    EXPECT_TRUE(IsSipShownByUs());
    RestoreSip(&window);
    EXPECT_FALSE(IsSipShownByUs());
    // The counter was cleared before ShowSipAction ran, so one layout is the total for showing and
    // putting back together.
    EXPECT_EQ(window.relayouts, 1);

    // Any other stored text is a choice: the panel shows.
    RegistrySetString(RegistryRoot::CurrentUser, SipChoiceKey, SipChoiceValue, std::u16string(300, u'n'));
    // The stored 300 letters share the marker's first letter but are not the marker, so they do
    // not keep the panel away.
    ShowSip(&window);
    EXPECT_TRUE(IsInputPanelVisible());
}

TEST_F(SoftInputPanelTest, FullScreenHidesOrShowsTheTaskBarAndKeepsThePanelButtonHidden)
{
    PanelWindow& window = Start();
    EXPECT_EQ(LastFullScreenFlags(), 10u);
    ApplyFullScreen(window, false);
    EXPECT_EQ(LastFullScreenFlags(), 25u);
    EXPECT_TRUE(IsTaskBarVisible());
    EXPECT_FALSE(IsInputPanelButtonVisible());
    ApplyFullScreen(window, true);
    EXPECT_FALSE(IsTaskBarVisible());

    // A window that does not manage the panel is only laid out again.
    window.manages = false;
    window.relayouts = 0;
    ApplyFullScreen(window, false);
    EXPECT_EQ(window.relayouts, 1);
    // The call asked for the task bar, yet it stays hidden and the flags stay at 10: for such a
    // window nothing but the layout runs.
    EXPECT_FALSE(IsTaskBarVisible());
    EXPECT_EQ(LastFullScreenFlags(), 10u);
}

TEST_F(SoftInputPanelTest, WithoutAPanelOrButtonEveryCallDoesNothing)
{
    // Has to come before Start, because Start measures the panel.
    SetInputPanelPresentForTests(false, false);
    PanelWindow& window = Start();
    const Rect bounds = window.GetBounds();
    window.relayouts = 0;
    DockSip(&window);
    EXPECT_EQ(window.relayouts, 0);
    EXPECT_EQ(ShowSip(&window), Rect {});
    RestoreSip(&window);
    // Longer than the 260 ms within which the check ran in the docking test, so a check left
    // pending would show its effect here.
    Wait(300);
    EXPECT_EQ(window.GetBounds(), bounds);
    EXPECT_FALSE(IsSipVisible());
    DockSip(nullptr);
    RestoreSip(nullptr);
    ApplyFullScreenWithPanel(nullptr, true);

    // Given back, the panel is where the shell keeps it: docking did not move it to the menu bar's height.
    SetInputPanelPresentForTests(true, true);
    // 428 to 588 is a panel 160 high standing above the menu bar's 52; a docked one would end at
    // 640.
    EXPECT_EQ(InputPanelRect(), (Rect { 0, 428, 480, 588 }));
}

}
}
