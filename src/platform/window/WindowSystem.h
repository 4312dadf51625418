#pragma once

#include "platform/window/Messages.h"
#include "platform/drawing/Region.h"
#include "platform/drawing/Surface.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The windows, the message queues, timers, input and painting.
//
// Every window belongs to the thread that created it; that thread retrieves
// its messages. Post, Send, InvalidateRect and the input injections may be
// called from any thread. A null, stale or foreign handle makes every call
// fail without side effects.

using WindowProcedure = LResult (*)(const Message& message);
using TimerProcedure = void (*)(WindowHandle window, MessageId message, uintptr_t timerId, uint32_t time);

// Window styles: a visible window, and a child placed in its parent's client area.
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;

// What WM_CREATE carries in lParam (a pointer to this record, valid during the message).
struct WindowCreation {
    std::u16string className;
    std::u16string title;
    uint32_t style { WS_VISIBLE };
    Rect bounds;                     // screen coordinates, or the parent's client coordinates for a child
    WindowHandle parent;
    WindowProcedure procedure { nullptr };
    void* userData { nullptr };      // available to the procedure from WM_CREATE on
    void* creationParameter { nullptr };
};

// Creates a window: WM_CREATE (a result of -1 cancels the creation), then WM_SIZE
// and WM_MOVE are delivered before this returns. A visible top-level window
// becomes the active one. Null on failure.
WindowHandle CreateWindow(const WindowCreation& creation);

// Destroys a window of the calling thread and its children (WM_DESTROY, then
// WM_NCDESTROY); safe from inside the window's own procedure. False for a
// handle that is not a live window of this thread.
bool DestroyWindow(WindowHandle window);

bool IsWindow(WindowHandle window);
// The window and all its parents are shown.
bool IsWindowVisible(WindowHandle window);
bool IsChild(WindowHandle parent, WindowHandle window);
WindowHandle GetParent(WindowHandle window);
// The first live top-level window whose class (and title, when given) matches.
WindowHandle FindWindow(std::u16string_view className, std::u16string_view title = {});

enum class ShowCommand { Hide = 0, ShowNormal = 1, ShowMinimized = 2, Show = 5, Minimize = 6, ShowNoActivate = 8 };
// True when the window was visible before.
bool ShowWindow(WindowHandle window, ShowCommand command);
bool IsMinimized(WindowHandle window);

// Moves and sizes a window (screen coordinates, or the parent's client
// coordinates for a child); sends WM_MOVE and WM_SIZE when they change.
bool MoveWindow(WindowHandle window, const Rect& bounds);
// The window rectangle in screen coordinates; empty for a bad handle.
Rect GetWindowRect(WindowHandle window);
// {0, 0, width, height}: windows have no frame.
Rect GetClientRect(WindowHandle window);
Point ClientToScreen(WindowHandle window, Point point);
Point ScreenToClient(WindowHandle window, Point point);

bool SetWindowText(WindowHandle window, std::u16string_view text);
std::u16string GetWindowText(WindowHandle window);

// One pointer per window for its owner's use.
bool SetWindowUserData(WindowHandle window, void* data);
void* GetWindowUserData(WindowHandle window);

// A window shape as rectangles in window coordinates; an empty list is the
// plain rectangle. Hit tests and presentation honour it.
bool SetWindowRegion(WindowHandle window, std::vector<Rect> region);
inline bool SetWindowRegion(WindowHandle window, const Region& region) { return SetWindowRegion(window, region.Rects()); }

// The visible window (child windows included) under a screen point.
WindowHandle WindowFromPoint(Point screenPoint);

// Activation (WM_ACTIVATE to the old and the new window, then the focus follows)
// and keyboard focus (WM_KILLFOCUS, then WM_SETFOCUS). Each returns the previous one.
WindowHandle SetActiveWindow(WindowHandle window);
WindowHandle GetActiveWindow();
// Brings the window's top-level window to the front: restored when minimised
// (shown, hit-tested and repainted again), raised above the others and
// activated (no message when it is active already).
bool SetForegroundWindow(WindowHandle window);
WindowHandle GetForegroundWindow();
WindowHandle SetFocus(WindowHandle window);
WindowHandle GetFocus();

// Pointer capture: every pointer message goes to this window until released
// (WM_CAPTURECHANGED tells the window that loses it).
WindowHandle SetCapture(WindowHandle window);
bool ReleaseCapture();
WindowHandle GetCapture();

// --- Messages -------------------------------------------------------------

// Queues a message for the window's thread; false for a bad handle.
bool PostMessage(WindowHandle window, MessageId id, WParam wParam, LParam lParam);
// Asks for a repaint of a rectangle in client coordinates (null: the whole
// window). The rectangle is copied into the queue entry.
bool PostRepaintRequest(WindowHandle window, const Rect* rect);
// Calls the window's procedure and returns its result; from another thread the
// call is handed to the window's thread and waits for it. 0 for a bad handle.
LResult SendMessage(WindowHandle window, MessageId id, WParam wParam, LParam lParam);
// Runs the work on the thread that owns the window and waits until it ran (at
// once when called on that thread). The owner runs it while it waits for
// messages, as it runs a sent message. False, without running it, for a bad
// handle or when the owner's thread has ended.
bool RunOnWindowThread(WindowHandle window, const std::function<void()>& work);
// What arrives from outside the process: only the name of a message this
// process registered, with scalar parameters. False for anything else.
bool PostOutsideMessage(WindowHandle window, std::u16string_view registeredName, WParam wParam, LParam lParam);

// Retrieves the next message of the calling thread in the order: sent (handled
// inside, never returned), posted, input, paint when a window is invalid, due
// timers. A null filter window takes every window; min and max 0 take every id.
// GetMessage waits and returns false on WM_QUIT (the exit code in wParam).
bool GetMessage(Message& message, WindowHandle filter = {}, MessageId min = 0, MessageId max = 0);
enum class PeekMode { NoRemove = 0, Remove = 1 };
bool PeekMessage(Message& message, WindowHandle filter = {}, MessageId min = 0, MessageId max = 0, PeekMode mode = PeekMode::Remove);
// Calls the procedure of the message's window (a callback timer's procedure for its WM_TIMER).
LResult DispatchMessage(const Message& message);
// Posts WM_CHAR for a key-down that gives a character and whose text does not
// arrive separately (injected keys; back, return, escape and tab always).
bool TranslateMessage(const Message& message);
// Makes the calling thread's GetMessage return false once its queue is empty of posts.
void PostQuitMessage(int exitCode);
// What a window does with a message it leaves alone: WM_CLOSE destroys it,
// WM_PAINT validates it, a repaint request invalidates its rectangle (whole
// window when it has none), WM_ACTIVATE gives it the focus.
LResult DefaultWindowProcedure(const Message& message);
// Runs GetMessage, TranslateMessage and DispatchMessage until WM_QUIT; returns the exit code.
int RunMessageLoop();

// --- Timers ---------------------------------------------------------------

// The shortest and longest timer periods; SetTimer clamps to them.
inline constexpr uint32_t MinimumTimerPeriod = 10;
inline constexpr uint32_t MaximumTimerPeriod = 0x7FFFFFFF;

// Starts or restarts a timer; each id of a window has at most one tick
// pending, generated when the queue is otherwise empty. The id is
// pointer-sized (controls use their own address); the period is clamped to
// [MinimumTimerPeriod, MaximumTimerPeriod]. Returns the id, 0 on failure.
uintptr_t SetTimer(WindowHandle window, uintptr_t id, uint32_t milliseconds, TimerProcedure procedure = nullptr);
bool KillTimer(WindowHandle window, uintptr_t id);

// --- Painting ------------------------------------------------------------

// Adds a rectangle (client coordinates; null for all) to the window's invalid area. Any thread.
bool InvalidateRect(WindowHandle window, const Rect* rect);
bool ValidateRect(WindowHandle window, const Rect* rect);
// The invalid area as one rectangle (the union of everything invalidated); false when none.
bool GetUpdateRect(WindowHandle window, Rect& rect);
// Starts painting: returns the invalid rectangle clipped to the client area and validates it.
Rect BeginPaint(WindowHandle window);
void EndPaint(WindowHandle window);
// Sends WM_PAINT at once when the window has an invalid area.
bool UpdateWindow(WindowHandle window);

// Copies a region of a surface to the screen, at the same place in the window's
// client area (plus an offset into the surface). Clipped to the window, its
// shape and the screen. In headless runs every presentation, to a hidden or
// minimised window too, advances the virtual clock by one frame (16 ms).
bool PresentSurface(WindowHandle window, const Surface& surface, const Rect& clientRect, Point surfaceOrigin);
inline bool PresentSurface(WindowHandle window, const Surface& surface, const Rect& clientRect)
{
    return PresentSurface(window, surface, clientRect, { clientRect.left, clientRect.top });
}

// --- Input ---------------------------------------------------------------

// The pointer is a finger: it moves only while pressed. Screen coordinates.
enum class PointerAction { Press, Move, Release };
void InjectPointer(PointerAction action, Point screenPoint);
// A key going down or up at the focused window, as the phone's key injection does.
void InjectKey(uint32_t virtualKey, bool keyUp);
// Characters typed into the focused window (WM_CHAR, one per UTF-16 unit).
// Keys and characters reach the window that has the focus when each is read,
// so a burst follows the focus as its first characters move it.
void TypeText(std::u16string_view text);
// Keyboard injection as the phone's keyboard driver does it for a program:
// InjectKey above and these characters go into the same input queue as the
// user's own keys and touches, so everything arrives in the order it was made.
// Without a focused window they go to the active one; without either they are dropped.
void InjectChars(std::u16string_view text);

}
