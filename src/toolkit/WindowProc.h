#pragma once

#include "platform/window/Messages.h"

#include <cstdint>
#include <functional>

namespace nimbrel {

class Window;

// The toolkit's registered messages, handled by every window.
MessageId DoFullScreenMessageId();
MessageId UpdatePositionMessageId();
MessageId RepositionKeyboardMessageId();

// The one procedure of every toolkit window.
LResult WindowProc(const Message& message);

// Input dispatch to a window's children, first-taker rule: the visible
// children from index 0, the first whose returned rectangle has a right edge
// other than 0 takes the event and that rectangle is invalidated. Nothing for
// a handle that is not registered.
void DispatchPointerDown(WindowHandle hwnd, int x, int y);
void DispatchPointerMove(WindowHandle hwnd, int x, int y);
// The release, then a cancel to every visible child and to every child that
// was visible at the press, then the capture ends.
void DispatchPointerUp(WindowHandle hwnd, int x, int y);
// Ends the press under way without a click, as DispatchPointerUp's cancel
// does, at the last pointer position; nothing when no press is open. The
// window calls it when it loses the pointer (WM_CANCELMODE, the capture taken
// by another window, deactivation), whose release will not come.
void CancelPointerPress(WindowHandle hwnd);
void DispatchKey(WindowHandle hwnd, int virtualKey, char16_t character);
// Offers the tick to every child until one claims it; an unclaimed timer is killed.
void DispatchTimer(WindowHandle hwnd, uintptr_t timerId);
void BroadcastTransitionStart(WindowHandle hwnd);
void BroadcastTransitionEnd(WindowHandle hwnd);
// Every control of every registered window forgets its cached settings.
void ResetAllSettingCaches();
// Drops every key message waiting for the window.
void FlushKeyMessages(WindowHandle hwnd);

// What the soft input panel and full-screen code does for the window
// procedure. Until that code installs its own, these do nothing.
struct InputPanelHooks {
    std::function<void(Window&)> dockSip;
    std::function<void(Window&)> restoreSip;
    std::function<void(Window&)> showSip;
    std::function<void(Window&, bool)> applyFullScreen;
    // The input panel window is hidden although the program had shown it.
    std::function<bool()> sipHiddenWhileShown;
};
InputPanelHooks& GetInputPanelHooks();
// Enters or leaves full screen through the installed hook; without one the
// window is laid out again and the task bar follows the argument.
void ApplyFullScreen(Window& window, bool fullScreen);

}
