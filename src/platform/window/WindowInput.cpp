#include "platform/window/WindowSystemInternal.h"

#include "platform/files/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/ShellOverlays.h"

namespace nimbrel {

using namespace detail;

// Pointer and key input injected by the back ends and the script runner.

namespace {

// A touch that began on the shell's panel or button stays the shell's until it lifts.
bool g_touchOnShell = false;

}

void InjectPointer(PointerAction action, Point screenPoint)
{
    State& state = GlobalState();
    ShellPress shellPress = ShellPress::None;
    {
        std::lock_guard lock(state.mutex);
        // A finger: nothing moves or lifts that did not touch first.
        if (action == PointerAction::Press) {
            if (state.pointerDown) {
                action = PointerAction::Move;
            } else {
                shellPress = ShellPressAt(screenPoint);
                g_touchOnShell = shellPress != ShellPress::None && !FindLocked(state.capture);
            }
            state.pointerDown = true;
        } else if (!state.pointerDown) {
            return;
        } else if (action == PointerAction::Release) {
            state.pointerDown = false;
        }
        if (!g_touchOnShell) {
            PostPointerLocked(action, screenPoint);
            return;
        }
    }
    ShellPressed(shellPress);
}

void detail::PostPointerLocked(PointerAction action, Point screenPoint)
{
    State& state = GlobalState();
    WindowHandle target = FindLocked(state.capture) ? state.capture : WindowFromPointLocked(screenPoint);
    WindowData* window = FindLocked(target);
    if (!window)
        return;
    Rect screen = ScreenRectLocked(*window);
    Message message;
    message.window = target;
    message.id = action == PointerAction::Press ? WM_LBUTTONDOWN : action == PointerAction::Move ? WM_MOUSEMOVE : WM_LBUTTONUP;
    message.wParam = action == PointerAction::Release ? 0 : MK_LBUTTON;
    message.lParam = MakeLParam(screenPoint.x - screen.left, screenPoint.y - screen.top);
    message.time = GetTickCount();
    PostInputLocked(*window, message);
}

namespace {

void PostKey(uint32_t virtualKey, bool keyUp, LParam extra)
{
    State& state = GlobalState();
    std::lock_guard lock(state.mutex);
    WindowHandle target = FindLocked(state.focus) ? state.focus : state.active;
    WindowData* window = FindLocked(target);
    if (!window)
        return;
    Message message;
    message.window = target;
    message.id = keyUp ? WM_KEYUP : WM_KEYDOWN;
    message.wParam = virtualKey;
    message.lParam = 1 | extra | (keyUp ? KeyUpFlags : 0);
    message.time = GetTickCount();
    PostInputLocked(*window, message, true);
}

}

void InjectKey(uint32_t virtualKey, bool keyUp)
{
    PostKey(virtualKey, keyUp, 0);
}

void detail::InjectKeyboardKey(uint32_t virtualKey, bool keyUp)
{
    PostKey(virtualKey, keyUp, KeyTextArrivesSeparately);
}

void TypeText(std::u16string_view text)
{
    State& state = GlobalState();
    std::lock_guard lock(state.mutex);
    WindowHandle target = FindLocked(state.focus) ? state.focus : state.active;
    WindowData* window = FindLocked(target);
    if (!window)
        return;
    // One message per unit, each to the focus of the moment it is read: the
    // first character of a burst may move the focus (a compose box starting).
    for (char16_t unit : text) {
        Message message;
        message.window = target;
        message.id = WM_CHAR;
        message.wParam = unit;
        message.lParam = 1;
        message.time = GetTickCount();
        PostInputLocked(*window, message, true);
    }
}

void InjectChars(std::u16string_view text)
{
    TypeText(text);
}

}
