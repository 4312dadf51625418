#pragma once

// The shared state of the window layer, for its own sources only.

#include "platform/window/WindowSystem.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace nimbrel::detail {

// Set in the lParam of key messages from a real keyboard, whose characters
// arrive separately as text, so translation does not type them twice.
inline constexpr LParam KeyTextArrivesSeparately = LParam(1) << 28;
inline constexpr LParam KeyUpFlags = (LParam(1) << 31) | (LParam(1) << 30);

struct Timer {
    uint32_t interval { 0 };
    uint32_t due { 0 };
    TimerProcedure procedure { nullptr };
};

struct ThreadQueue;

// Input waiting in a thread's queue. Keyboard input goes to the window that
// has the focus when it is read, not when it was made: a character that moves
// the focus sends the next one of the same burst to the new owner.
struct QueuedInput {
    Message message;
    bool toFocus { false };
};

struct SentCall {
    Message message;
    // Work handed over by RunOnWindowThread, run in place of the procedure.
    std::function<void()> work;
    LResult result { 0 };
    bool ran { false };
    bool done { false };
    std::shared_ptr<ThreadQueue> sender;
};

struct ThreadQueue {
    std::thread::id thread;
    std::deque<std::shared_ptr<SentCall>> sent;
    std::deque<Message> posted;
    std::deque<QueuedInput> input;
    bool quit { false };
    int quitCode { 0 };
    bool alive { true };
    std::condition_variable wake;
    // The display thread waits in its back end, not on `wake`: it needs a back-end wake-up too.
    bool waitsOnDisplay { false };
    // Something woke the queue since its thread last looked (set by every wake).
    bool wakePending { false };
};

// Wakes the queue's thread, wherever it waits. Under the state's lock.
void WakeQueueLocked(ThreadQueue& queue);

struct WindowData {
    WindowHandle handle;
    std::shared_ptr<ThreadQueue> queue;
    std::u16string className;
    std::u16string title;
    uint32_t style { 0 };
    WindowHandle parent;
    std::vector<WindowHandle> children; // top-most first
    Rect bounds;                        // screen, or the parent's client coordinates
    bool visible { false };
    bool minimized { false };
    bool destroying { false };
    WindowProcedure procedure { nullptr };
    void* userData { nullptr };
    std::vector<Rect> region;           // window coordinates; empty: the whole rectangle
    Rect update;                        // invalid area, client coordinates
    std::map<uintptr_t, Timer> timers;
};

struct State {
    std::mutex mutex;
    std::unordered_map<uint64_t, std::shared_ptr<WindowData>> windows;
    std::vector<WindowHandle> topLevel; // z-order, front first
    uint64_t processTag { 0 };
    uint64_t nextSerial { 1 };
    WindowHandle active;
    WindowHandle focus;
    WindowHandle capture;
    bool pointerDown { false };
};

State& GlobalState();

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();

// Every live top-level window, front first.
std::vector<WindowHandle> TopLevelWindows();

// Lookups under the state's lock.
WindowData* FindLocked(WindowHandle window);
std::shared_ptr<WindowData> FindShared(WindowHandle window);
Rect ScreenRectLocked(const WindowData& window);
bool IsVisibleLocked(const WindowData& window);
WindowHandle TopLevelLocked(WindowHandle window);

// Queues under the state's lock and wakes the owner.
void PostLocked(WindowData& window, const Message& message);
// Input goes into the queue of the window's thread; with `toFocus` it goes
// to the focus of the moment it is read, the window standing in when the
// focus then belongs to no window of that thread.
void PostInputLocked(WindowData& window, const Message& message, bool toFocus = false);
// Where keyboard input read now by the queue's thread goes: the focused
// window, else the active one, when the thread owns it; else `fallback` while
// it lives; else nowhere.
WindowHandle KeyboardTargetLocked(const ThreadQueue& queue, WindowHandle fallback);

// Queues a pointer message for the window under the point (or the capture). Under the lock.
void PostPointerLocked(PointerAction action, Point screenPoint);

// Called when a pointer press is retrieved: activates the window's top-level window.
void ActivateForClick(WindowHandle window);

// Key injection from a real keyboard (text follows separately).
void InjectKeyboardKey(uint32_t virtualKey, bool keyUp);

// Invalidates, under the lock, every visible window that a screen rectangle touches.
void InvalidateScreenAreaLocked(const Rect& screenRect, WindowHandle except);

// The display's idle work for the thread that started it: back-end events,
// script steps, moving the virtual clock. Returns true when it did something,
// so the queue must be looked at again; false means wait. Called without the lock.
bool DisplayIdle();
// Whether the last script hold ended since the last call (the display thread
// then looks at its script again instead of waiting). Under the state's lock.
bool TakeScriptHoldEnded();
// Turns one pending back-end event into input; false when there was none (always headless).
bool DisplayPollEvents();
// How long the display thread may wait before its idle work must run again (UINT32_MAX: until woken).
uint32_t DisplayWaitLimit();
// Whether the display thread waits in its back end (a real window), which a wake must reach.
bool DisplayWaitsForEvents();
// Waits until the back end has an event, the queue is woken or the time passed
// (UINT32_MAX: no time limit). Display thread, without the lock.
void DisplayWaitForEvents(uint32_t milliseconds);
// Ends a back-end wait of the display thread. Any thread, under the state's lock.
void WakeDisplayWaitLocked();
// Wakes the display thread for idle work another thread left it. Without the lock.
void WakeDisplayThread();
// The program's last shown top-level window was minimised: so is the screen's window.
void DisplayWindowMinimized();
// A top-level window came to the front or back from minimised: the screen's
// window is restored and raised too.
void DisplayWindowToFront();
// Every shown top-level window of the program is minimised (and there is one).
bool ProgramMinimized();
// The desktop minimised the screen's window: so are the program's shown windows.
void FollowDesktopMinimized();
// The desktop showed, exposed or focused the screen's window, or it was
// clicked: the program's minimised windows come back and repaint. False when
// none was minimised. Display thread.
bool FollowDesktopRestored();
// The display thread waited this long for a timer with nothing else to do.
void DisplayWaited(uint32_t milliseconds);
bool IsDisplayThread();
// Presents the frame on the display thread (now, or at its next idle); one
// frame's time passes on the virtual clock.
void FrameChanged(const Rect& screenRect);
// One frame's time passes on the virtual clock (headless), nothing is shown. Safe under the lock.
void AdvanceFrameClock();
// What the screen's window is called while no window of ours gives it a caption.
inline constexpr std::u16string_view ProgramCaption = u"Nimbrel";
// The caption of the active window (else the front-most shown one) goes to
// the screen's window: now on the display thread, otherwise at its next idle.
// Called without the lock after a caption or the activation changed.
void CaptionMayHaveChanged();
// The window under a screen point (top-most first), or none.
WindowHandle WindowFromPointLocked(Point screenPoint);
// The earliest due time of the calling thread's timers (relative wrap-safe), or nothing.
bool NextTimerDue(uint32_t& due);

// The screen frame, guarded by the state's lock.
Surface& FrameLocked();

// A new screen size (rotation): a fresh frame and back end.
void ResizeFrame(Size size);
// The back end's message box, when it shows one; nothing headless or off the display thread.
std::optional<int> BackendMessageBox(std::u16string_view text, std::u16string_view caption, uint32_t flags);
void BackendWaitCursor(bool waiting);

// The task bar, input panel, boxes and cursor as at start.
void ResetShellForTests();

// Forgets every window and queue (display stop).
void ResetWindowsLocked();

}
