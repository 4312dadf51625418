/*
 * Sends window messages straight to WindowProc and checks which input-panel hooks they reach, and
 * in what order. HookRecorder swaps the process-wide hooks for ones that log a word per call, and
 * FakeTextInput plays the input that owns an edit box. The tests create and pump their window
 * before installing the recorder, so start-up traffic stays out of the log. A test that creates a
 * second window clears the log afterwards for the same reason.
 */
#include "ToolkitFixture.h"

namespace nimbrel::test {
namespace {

// Records what the window procedure asks of the input-panel code.
class HookRecorder {
public:
    // The hooks capture this, so the recorder has to stay where it was built for as long as they
    // are installed.
    HookRecorder()
    {
        InputPanelHooks& hooks = GetInputPanelHooks();
        hooks.dockSip = [this](Window&) { calls.push_back("dock"); };
        hooks.restoreSip = [this](Window&) { calls.push_back("restore"); };
        hooks.showSip = [this](Window&) { calls.push_back("show"); };
        hooks.applyFullScreen = [this](Window& window, bool on) {
            calls.push_back(on ? "fullscreen on" : "fullscreen off");
            // Lays the window out again from inside the hook, so the window procedure has to cope
            // with a layout during activation.
            window.Relayout(false);
        };
        // Reads the flag at call time, so a test can change it after the hooks are in place.
        hooks.sipHiddenWhileShown = [this] { return hiddenWhileShown; };
    }
    // Puts back default hooks, not the ones found earlier; left in place, the lambdas would point
    // at a dead recorder.
    ~HookRecorder() { GetInputPanelHooks() = InputPanelHooks(); }

    std::vector<std::string> calls;
    bool hiddenWhileShown { false };
};

class FakeTextInput : public ITextInputOwner {
public:
    ColorRef GetTextColor() override { return 0; }
    const Surface* GetEditBrush() override { return nullptr; }
    bool ShowsInputPanelOnFocus() override { return showOnFocus; }
    bool IsEditing() override { return editing; }
    // Stores the value, which lets a test see that losing the focus ended the editing.
    void SetEditing(bool value) override { editing = value; }
    bool showOnFocus { true };
    bool editing { true };
};

WindowHandle MakeEditBox(WindowHandle parent)
{
    WindowCreation creation;
    creation.className = u"EDIT";
    // WS_CHILD is essential: a focus notice from a window that is not a child is ignored.
    creation.style = WS_VISIBLE | WS_CHILD;
    creation.bounds = { 0, 0, 100, 30 };
    creation.parent = parent;
    creation.procedure = &DefaultWindowProcedure;
    return CreateWindow(creation);
}

TEST_F(ToolkitTest, EditBoxFocusShowsThePanelOnlyForAnEditingInputThatAsksForIt)
{
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    Pump();
    HookRecorder hooks;
    const WindowHandle edit = MakeEditBox(window->Handle());
    ASSERT_TRUE(edit);
    // WM_COMMAND carries the notification code in the high word of wParam and the control's handle
    // in lParam.
    const WParam setFocus = static_cast<WParam>(EN_SETFOCUS) << 16;
    const WParam killFocus = static_cast<WParam>(EN_KILLFOCUS) << 16;

    // An edit box that no input owns shows the panel.
    WindowProc(Msg(window->Handle(), WM_COMMAND, setFocus, HandleToParam(edit)));
    EXPECT_EQ(hooks.calls, (std::vector<std::string> { "show" }));

    FakeTextInput input;
    window->RegisterEditBox(edit, &input);
    // Only the editing flag differs between the two notices that follow; showOnFocus stays true in
    // both.
    input.editing = false;
    hooks.calls.clear();
    WindowProc(Msg(window->Handle(), WM_COMMAND, setFocus, HandleToParam(edit)));
    EXPECT_TRUE(hooks.calls.empty());
    input.editing = true;
    WindowProc(Msg(window->Handle(), WM_COMMAND, setFocus, HandleToParam(edit)));
    EXPECT_EQ(hooks.calls, (std::vector<std::string> { "show" }));

    WindowProc(Msg(window->Handle(), WM_COMMAND, killFocus, HandleToParam(edit)));
    EXPECT_FALSE(input.editing);

    // A window that is not a child of this one is ignored.
    std::unique_ptr<TestWindow> other(MakeWindow([](TestWindow&) { }, u"other"));
    hooks.calls.clear();
    WindowProc(Msg(window->Handle(), WM_COMMAND, setFocus, HandleToParam(other->Handle())));
    EXPECT_TRUE(hooks.calls.empty());
}

TEST_F(ToolkitTest, FocusPutsThePanelBackAndTheRegisteredMessagesReachTheirHooks)
{
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    Pump();
    HookRecorder hooks;
    WindowProc(Msg(window->Handle(), WM_SETFOCUS, 0, 0));
    // Handles whatever the focus message queued before the next message goes in, so that "restore"
    // is logged ahead of "dock".
    Pump();
    WindowProc(Msg(window->Handle(), RepositionKeyboardMessageId(), 0, 0));
    EXPECT_EQ(hooks.calls, (std::vector<std::string> { "restore", "dock" }));

    // A panel the platform hid while the program had shown it is put back.
    hooks.calls.clear();
    hooks.hiddenWhileShown = true;
    WindowProc(Msg(window->Handle(), WM_SETTINGCHANGE, SPI_SETSIPINFO, 0));
    Pump();
    EXPECT_EQ(hooks.calls, (std::vector<std::string> { "restore" }));
}

TEST_F(ToolkitTest, MainWindowActivationAppliesAndDeactivationLeavesFullScreen)
{
    // Set before the window is created, so that it starts out in full screen mode.
    GetUserSettings().Set(u"fullscreen", u"1");
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    Pump();
    HookRecorder hooks;
    WindowProc(Msg(window->Handle(), WM_ACTIVATE, WA_INACTIVE, 0));
    WindowProc(Msg(window->Handle(), WM_ACTIVATE, WA_CLICKACTIVE, 0));
    // Deactivation logs the first two entries, the panel put back before full screen is left;
    // activation by a click adds the last.
    EXPECT_EQ(hooks.calls, (std::vector<std::string> { "restore", "fullscreen off", "fullscreen on" }));

    // Only the main window does this.
    std::unique_ptr<TestWindow> second(MakeWindow([](TestWindow&) { }, u"second"));
    hooks.calls.clear();
    WindowProc(Msg(second->Handle(), WM_ACTIVATE, WA_INACTIVE, 0));
    EXPECT_TRUE(hooks.calls.empty());
}

}
}
