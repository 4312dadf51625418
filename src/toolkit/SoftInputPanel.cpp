#include "toolkit/SoftInputPanel.h"

#include "platform/files/Clock.h"
#include "platform/files/Screen.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowSystem.h"
#include "theme/UserSettings.h"
#include "theme/ValueGrammar.h"
#include "toolkit/Window.h"
#include "toolkit/WindowProc.h"

namespace nimbrel {

namespace {

// Touched by the user interface thread only.
SipState g_sip;

// Put back where the platform keeps it: its bottom on the menu bar's top.
void PutPanelAboveMenuBar()
{
    std::optional<Rect> panel = GetInputPanelRect();
    if (!panel)
        return;
    const int bottom = ScreenSize().height - g_sip.menuBarHeight;
    if (panel->bottom != bottom)
        MoveInputPanel(panel->Offset(0, bottom - panel->bottom));
}

bool UserDoesNotWantPanel()
{
    std::optional<std::u16string> choice = RegistryGetString(RegistryRoot::CurrentUser, SipChoiceKey, SipChoiceValue);
    return choice && *choice == NoSipChoice;
}

void InstallHooks()
{
    InputPanelHooks& hooks = GetInputPanelHooks();
    hooks.dockSip = [](Window& window) { DockSip(&window); };
    hooks.restoreSip = [](Window& window) { RestoreSip(&window); };
    hooks.showSip = [](Window& window) { ShowSip(&window); };
    hooks.applyFullScreen = [](Window& window, bool on) { ApplyFullScreenWithPanel(&window, on); };
    hooks.sipHiddenWhileShown = [] { return !IsSipVisible() && IsSipShownByUs(); };
}

}

const SipState& GetSipState()
{
    return g_sip;
}

void InitSip()
{
    InstallHooks();
    std::optional<Rect> panel = GetInputPanelRect();
    if (!panel)
        return;
    g_sip.menuBarHeight = ScreenSize().height - panel->bottom;
    // A panel that sits at the bottom already tells nothing: take the usual height.
    if (g_sip.menuBarHeight < 5)
        g_sip.menuBarHeight = IsVgaScreen() ? 52 : 26;
}

void RestoreSip(Window* window)
{
    if (!window || !window->ManagesInputPanel())
        return;
    ShowInputPanelButton(false);
    PutPanelAboveMenuBar();
    if (!IsInputPanelVisible() && !g_sip.shownByUs)
        return;
    g_sip.shownByUs = false;
    ShowInputPanel(false);
    ShowInputPanelButton(false);
    // Lets the shell act before the window grows back over the freed area.
    Sleep(0);
    window->Relayout(false);
}

void DockSip(Window* window)
{
    // Without a panel, or when its place cannot be read, nothing moves.
    std::optional<Rect> panel = GetInputPanelRect();
    if (!panel || !window)
        return;
    // Down over the hidden menu bar, never past the screen's bottom.
    const int screenBottom = ScreenSize().height;
    const int top = std::min(panel->top + g_sip.menuBarHeight, screenBottom - panel->Height());
    MoveInputPanel(panel->Offset(0, top - panel->top));
    window->Relayout(false);
    ShowInputPanelButton(false);
    SetTimer(window->Handle(), SipRepositionTimerId, 250, &SipRepositionTimerProc);
}

Rect ShowSip(Window* window)
{
    if (GetUserSettings().GetBool(u"no_sip_in_landscape", true) && IsLandscape())
        return {};
    g_sip.shownByUs = true;
    if (UserDoesNotWantPanel())
        return {};
    const Rect docked = GetDockedSipRect();
    if (HasInputPanel() && InputPanelRect() == docked && IsSipVisible())
        return docked;
    ShowInputPanel(true, true);
    DockSip(window);
    return {};
}

Rect GetDockedSipRect()
{
    const Size screen = ScreenSize();
    return { 0, InputPanelRect().top, screen.width, screen.height };
}

void SaveSipChoice(const Guid* inputMethod)
{
    const std::u16string text = inputMethod ? FormatGuid(*inputMethod) : std::u16string(NoSipChoice);
    RegistrySetString(RegistryRoot::CurrentUser, SipChoiceKey, SipChoiceValue, text);
}

void SwitchInputMethod(const Guid& inputMethod)
{
    SetCurrentInputMethod(inputMethod);
    SaveSipChoice(&inputMethod);
    ShowSip(GetMainWindow());
}

bool IsSipVisible()
{
    return IsInputPanelVisible();
}

bool IsSipShownByUs()
{
    return g_sip.shownByUs;
}

void SipRepositionTimerProc(WindowHandle window, MessageId, uintptr_t timerId, uint32_t)
{
    if (timerId != SipRepositionTimerId)
        return;
    if (IsInputPanelVisible()) {
        ShowInputPanelButton(false);
    } else {
        // The platform hid the panel that was just docked: show it again.
        ShowInputPanel(true);
        ShowInputPanelButton(false);
        DockSip(GetMainWindow());
    }
    // The check runs once per docking.
    KillTimer(window, SipRepositionTimerId);
}

void ApplyFullScreenWithPanel(Window* window, bool on)
{
    if (!window)
        return;
    if (window->GetParentWindow() || !window->ManagesInputPanel()) {
        window->Relayout(false);
        return;
    }
    if (on) {
        SetForegroundWindow(window->Handle());
        RestoreSip(window);
        window->Relayout(false);
        SetFullScreen(window->Handle(), FullScreenFlags::HideTaskBar | FullScreenFlags::HideSipButton);
    } else {
        RestoreSip(window);
        window->Relayout(false);
        SetFullScreen(window->Handle(), FullScreenFlags::ShowTaskBar | FullScreenFlags::HideSipButton | FullScreenFlags::ShowStartIcon);
    }
}

void ResetSipForTests()
{
    g_sip = SipState();
    GetInputPanelHooks() = InputPanelHooks();
}

void DisableSipAction::Execute(intptr_t, intptr_t, intptr_t)
{
    RestoreSip(m_window);
    SaveSipChoice(nullptr);
}

void ShowSipAction::Execute(intptr_t, intptr_t, intptr_t)
{
    // The owner does not matter: the panel always docks for the main window.
    static_cast<void>(m_owner);
    ShowSip(GetMainWindow());
}

void SwitchSipAction::Execute(intptr_t, intptr_t, intptr_t)
{
    SwitchInputMethod(m_inputMethod);
}

}
