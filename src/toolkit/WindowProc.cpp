#include "toolkit/WindowProc.h"

#include "platform/ipc/InstanceChannel.h"
#include "platform/window/EditBox.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowSystem.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/Window.h"

#include <algorithm>
#include <vector>

namespace nimbrel {

namespace {

// Registered during static initialisation, which the layer allows.
const MessageId DoFullScreenId = RegisterMessage(u"NimbrelDoFullScreen");
const MessageId UpdatePositionId = RegisterMessage(u"g_nblUpdatePosition");
const MessageId RepositionKeyboardId = RegisterMessage(u"g_nblRepositionKeyboard");
// What the single-instance channel posts when a second start asks for this window.
const MessageId ActivateInstanceId = RegisterMessage(InstanceChannel::ActivateMessageName);

// A window's first-taker rule: the visible children from index 0, the size
// read afresh at every step because an action may add or remove children.
template<typename Call>
void DispatchFirstTaker(Window& window, Call call)
{
    for (size_t i = 0; i < window.ChildCount(); ++i) {
        LightControl* child = window.ChildAt(i);
        if (!child || !child->IsVisible())
            continue;
        const Rect result = call(*child);
        if (result.right != 0) {
            InvalidateRect(window.Handle(), &result);
            return;
        }
    }
}

// Brackets one message of a registered window, so objects it retires are
// freed after the outermost handler returns.
class MessageScope {
public:
    explicit MessageScope(WindowHandle hwnd)
        : m_hwnd(hwnd)
    {
        if (Window* window = FindWindowObject(hwnd))
            window->BeginMessage();
    }
    ~MessageScope()
    {
        // Looked up again: the handler may have closed the window.
        if (Window* window = FindWindowObject(m_hwnd))
            window->EndMessage();
    }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

private:
    WindowHandle m_hwnd;
};

// The end of a press, released or lost: a cancel to every visible child and
// to every child that was visible at the press (a dialog or another page may
// have hidden it since, so the release never reached it). The press is closed
// first, so the capture change that follows finds nothing left to cancel.
void EndPress(Window& window, int x, int y)
{
    const WindowHandle hwnd = window.Handle();
    const std::vector<LightControl*> pressed = window.ClosePress();
    // The children are read afresh at every step: a cancel may change them.
    for (size_t i = 0; i < window.ChildCount(); ++i) {
        LightControl* child = window.ChildAt(i);
        if (!child)
            continue;
        if (!child->IsVisible() && std::find(pressed.begin(), pressed.end(), child) == pressed.end())
            continue;
        const Rect result = child->OnPointerCancel(x, y);
        if (result.right != 0 && child->IsVisible())
            InvalidateRect(hwnd, &result);
    }
}

void RestoreSip(Window& window)
{
    if (auto& hook = GetInputPanelHooks().restoreSip)
        hook(window);
}


LResult HandleMessage(const Message& message, Window* window)
{
    const WindowHandle hwnd = message.window;
    const MessageId id = message.id;

    if (window) {
        const intptr_t result = window->OnMessage(id, message.wParam, message.lParam);
        if (result != -1)
            return result;
    }

    if (id == RepositionKeyboardId) {
        if (window) {
            if (auto& hook = GetInputPanelHooks().dockSip)
                hook(*window);
        }
        return 0;
    }
    if (id == UpdatePositionId) {
        if (window)
            RestoreSip(*window);
        return 0;
    }
    if (id == ActivateInstanceId) {
        // A second start: this window comes to the front, restored when
        // minimised, before the command line it hands over arrives behind this.
        SetForegroundWindow(hwnd);
        return 0;
    }
    if (id == DoFullScreenId) {
        // The second test: the window is still a live window of ours.
        if (window && IsWindowVisible(hwnd) && IsWindow(hwnd)) {
            SetForegroundWindow(hwnd);
            const bool fullScreen = GetUserSettings().IsFullScreen();
            for (Window* each : RegisteredWindows())
                ApplyFullScreen(*each, fullScreen);
            GetSettingsStore().SetLandscape(IsLandscape());
            return 0;
        }
        return DefaultWindowProcedure(message);
    }

    switch (id) {
    case WM_CREATE: {
        const auto* creation = reinterpret_cast<const WindowCreation*>(message.lParam);
        auto* created = creation ? static_cast<Window*>(creation->creationParameter) : nullptr;
        if (!created)
            return 0;
        created->AttachHandle(hwnd);
        RegisterWindow(created);
        if (!created->IsUiBuilt()) {
            // Marked first, so a second creation message could never build twice.
            created->SetUiBuilt();
            created->BuildUi();
            SetWindowText(hwnd, created->GetTitle());
            PostMessage(hwnd, DoFullScreenId, 0, 0);
        }
        return 0;
    }
    case WM_MOVE:
        InvalidateRect(hwnd, nullptr);
        return 0;
    case RepaintRequestMessage:
        // The rectangle travels in the queue entry; wParam is only ever a value.
        InvalidateRect(hwnd, message.hasRect ? &message.rect : nullptr);
        return 0;
    default:
        break;
    }

    if (!window)
        return DefaultWindowProcedure(message);

    switch (id) {
    case WM_DESTROY:
        if (!window->GetParentWindow())
            PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        window->Relayout(false);
        return 0;
    case WM_CANCELMODE:
        CancelPointerPress(hwnd);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the pointer: its release will not come here.
        if (HandleFromParam(message.lParam) != hwnd)
            CancelPointerPress(hwnd);
        return 0;
    case WM_ACTIVATE:
        if (LowWord(message.wParam) == WA_INACTIVE)
            CancelPointerPress(hwnd);
        if (window == GetMainWindow()) {
            const unsigned state = LowWord(message.wParam);
            if (state == WA_INACTIVE) {
                RestoreSip(*window);
                ApplyFullScreen(*window, false);
            } else if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
                ApplyFullScreen(*window, GetUserSettings().IsFullScreen());
                window->Relayout(false);
            }
        }
        return DefaultWindowProcedure(message);
    case WM_SETFOCUS:
        PostMessage(hwnd, UpdatePositionId, 0, 0);
        return 0;
    case WM_PAINT: {
        const Rect dirty = BeginPaint(hwnd);
        window->OnPaint(dirty);
        EndPaint(hwnd);
        return 0;
    }
    case WM_CLOSE:
        // Deleted through the base: its destructor destroys the platform window.
        window->RequestClose();
        return 0;
    case WM_ERASEBKGND:
        return 0;
    case WM_SETTINGCHANGE:
        if (GetSettingsStore().SetLandscape(IsLandscape())) {
            RestoreSip(*window);
            if (WindowHandle main = GetMainWindowHandle())
                PostMessage(main, DoFullScreenId, 0, 0);
        } else if (message.wParam == SPI_SETSIPINFO) {
            auto& hiddenWhileShown = GetInputPanelHooks().sipHiddenWhileShown;
            if (hiddenWhileShown && hiddenWhileShown())
                PostMessage(hwnd, UpdatePositionId, 0, 0);
        }
        return 0;
    case WM_KEYDOWN:
        // Not while an edit box has the focus: it takes its own keys.
        if (GetFocus() == hwnd)
            DispatchKey(hwnd, static_cast<int>(message.wParam), 0);
        return 0;
    case WM_CHAR:
    case WM_IME_CHAR:
        DispatchKey(hwnd, 0, static_cast<char16_t>(LowWord(message.wParam)));
        return 0;
    case WM_COMMAND: {
        const unsigned notification = HighWord(message.wParam);
        const WindowHandle editBox = HandleFromParam(message.lParam);
        if (notification == EN_SETFOCUS) {
            if (IsChild(hwnd, editBox)) {
                ITextInputOwner* owner = window->FindEditBoxOwner(editBox);
                if (!owner || (owner->ShowsInputPanelOnFocus() && owner->IsEditing())) {
                    if (auto& hook = GetInputPanelHooks().showSip)
                        hook(*window);
                }
            }
            return 0;
        }
        if (notification == EN_KILLFOCUS) {
            if (IsChild(hwnd, editBox)) {
                if (ITextInputOwner* owner = window->FindEditBoxOwner(editBox))
                    owner->SetEditing(false);
            }
            return 0;
        }
        return DefaultWindowProcedure(message);
    }
    case WM_TIMER:
        if (IsWindowVisible(hwnd))
            DispatchTimer(hwnd, message.wParam);
        return 0;
    case WM_CTLCOLOREDIT: {
        // Only an edit box that a text input of this window registered; it
        // sends this with the record to fill in wParam.
        ITextInputOwner* owner = window->FindEditBoxOwner(HandleFromParam(message.lParam));
        auto* colors = reinterpret_cast<EditBoxColors*>(message.wParam);
        if (!owner || !colors)
            return 0;
        colors->textColor = owner->GetTextColor();
        colors->brush = owner->GetEditBrush();
        return 1;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        const int x = LowSigned(message.lParam);
        const int y = HighSigned(message.lParam);
        window->SetLastPointer(x, y);
        if (id == WM_MOUSEMOVE)
            DispatchPointerMove(hwnd, x, y);
        else if (id == WM_LBUTTONDOWN)
            DispatchPointerDown(hwnd, x, y);
        else
            DispatchPointerUp(hwnd, x, y);
        return 0;
    }
    default:
        return DefaultWindowProcedure(message);
    }
}

}

void ApplyFullScreen(Window& window, bool fullScreen)
{
    if (auto& hook = GetInputPanelHooks().applyFullScreen) {
        hook(window, fullScreen);
        return;
    }
    // Without the input panel code: the window follows the user setting and
    // only a top-level window that manages the panel touches the task bar.
    if (window.GetParentWindow() || !window.ManagesInputPanel()) {
        window.Relayout(false);
        return;
    }
    if (fullScreen)
        SetForegroundWindow(window.Handle());
    window.Relayout(false);
    // The input panel's button stays hidden either way, as full screen leaves it.
    SetFullScreen(window.Handle(), fullScreen ? FullScreenFlags::HideTaskBar | FullScreenFlags::HideSipButton
                                              : FullScreenFlags::ShowTaskBar | FullScreenFlags::HideSipButton | FullScreenFlags::ShowStartIcon);
}

MessageId DoFullScreenMessageId() { return DoFullScreenId; }
MessageId UpdatePositionMessageId() { return UpdatePositionId; }
MessageId RepositionKeyboardMessageId() { return RepositionKeyboardId; }

InputPanelHooks& GetInputPanelHooks()
{
    static InputPanelHooks hooks;
    return hooks;
}

LResult WindowProc(const Message& message)
{
    Window* window = FindWindowObject(message.window);
    LResult result = 0;
    {
        MessageScope scope(message.window);
        result = HandleMessage(message, window);
    }
    // A close asked for during this message deletes the window once no
    // handler of it is running any more.
    if (window && FindWindowObject(message.window) == window && window->IsCloseRequested() && !window->IsInMessage())
        delete window;
    return result;
}

void DispatchPointerDown(WindowHandle hwnd, int x, int y)
{
    Window* window = FindWindowObject(hwnd);
    if (!window)
        return;
    SetCapture(hwnd);
    window->OpenPress();
    DispatchFirstTaker(*window, [&](LightControl& c) { return c.OnPointerDown(x, y); });
}

void DispatchPointerMove(WindowHandle hwnd, int x, int y)
{
    Window* window = FindWindowObject(hwnd);
    if (!window)
        return;
    DispatchFirstTaker(*window, [&](LightControl& c) { return c.OnPointerMove(x, y); });
}

void DispatchPointerUp(WindowHandle hwnd, int x, int y)
{
    Window* window = FindWindowObject(hwnd);
    if (!window)
        return;
    DispatchFirstTaker(*window, [&](LightControl& c) { return c.OnPointerUp(x, y); });
    // Every control that showed a pressed look drops it, whoever took the release.
    EndPress(*window, x, y);
    ReleaseCapture();
}

void CancelPointerPress(WindowHandle hwnd)
{
    Window* window = FindWindowObject(hwnd);
    if (!window || !window->IsPressOpen())
        return;
    EndPress(*window, window->LastPointerX(), window->LastPointerY());
    if (GetCapture() == hwnd)
        ReleaseCapture();
}

void DispatchKey(WindowHandle hwnd, int virtualKey, char16_t character)
{
    Window* window = FindWindowObject(hwnd);
    if (!window)
        return;
    DispatchFirstTaker(*window, [&](LightControl& c) { return c.OnKey(virtualKey, character); });
}

void DispatchTimer(WindowHandle hwnd, uintptr_t timerId)
{
    Window* window = FindWindowObject(hwnd);
    if (!window)
        return;
    for (size_t i = 0; i < window->ChildCount(); ++i) {
        LightControl* child = window->ChildAt(i);
        if (child && child->OnTimer(timerId) != 0)
            return;
    }
    KillTimer(hwnd, timerId);
}

void BroadcastTransitionStart(WindowHandle hwnd)
{
    Window* window = FindWindowObject(hwnd);
    if (!window)
        return;
    for (size_t i = window->ChildCount(); i-- > 0;) {
        if (LightControl* child = window->ChildAt(i))
            child->OnTransitionStart();
    }
}

void BroadcastTransitionEnd(WindowHandle hwnd)
{
    Window* window = FindWindowObject(hwnd);
    if (!window)
        return;
    for (size_t i = window->ChildCount(); i-- > 0;) {
        if (LightControl* child = window->ChildAt(i))
            child->OnTransitionEnd();
    }
    if (GetUserSettings().IsFullScreen())
        SetFullScreen(hwnd, FullScreenFlags::HideTaskBar | FullScreenFlags::HideSipButton);
}

void ResetAllSettingCaches()
{
    for (Window* window : RegisteredWindows()) {
        for (size_t i = 0; i < window->ChildCount(); ++i) {
            if (LightControl* child = window->ChildAt(i))
                child->ResetSettingCache();
        }
    }
}

void FlushKeyMessages(WindowHandle hwnd)
{
    if (!hwnd)
        return;
    Message message;
    while (PeekMessage(message, hwnd, WM_KEYFIRST, WM_KEYLAST, PeekMode::Remove)) {
    }
}

}
