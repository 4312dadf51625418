/*
 * Keeps the pixels of the phone's screen and brings them to a desktop window, or just holds them
 * in memory on a virtual clock when headless. Drawing changes the frame under the global state's
 * lock, and FrameChanged then presents it at once on the display thread, or marks it dirty and
 * wakes that thread. DisplayIdle does such postponed work, pumps events and steps the script,
 * whose end quits the program. StartDisplay makes its caller the display thread, and StopDisplay
 * puts the state back so that a new start is possible.
 */
#include "platform/window/Display.h"

#include "platform/files/Clock.h"
#include "platform/window/DisplayBackend.h"
#include "platform/drawing/PngWriter.h"
#include "platform/files/Screen.h"
#include "platform/window/ScriptRunner.h"
#include "platform/window/ShellOverlays.h"
#include "platform/files/SystemInfo.h"
#include "platform/window/WindowSystemInternal.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel {

namespace {

// Headless runs have a clock and no back end; SDL runs have a back end and no clock. Much of the
// code below tells the two apart by testing these pointers for null.
struct DisplayState {
    bool started { false };
    BackendKind kind { BackendKind::Headless };
    std::thread::id thread;
    std::unique_ptr<detail::DisplayBackend> backend;
    std::unique_ptr<VirtualClock> clock;
    std::unique_ptr<ScriptRunner> script;
    // Set once the quit message for the script's end is posted, so later idle calls do not post it
    // again.
    bool scriptEnded { false };
    std::string scriptError;
    std::atomic<bool> frameDirty { false };
    Surface frame;
    // Kept between presentations so its pixels need not be allocated anew while the size stays the
    // same.
    Surface composed;
    // The caption the screen's window should show, and whether it still has to.
    std::mutex captionMutex;
    std::u16string caption { detail::ProgramCaption };
    bool captionDirty { false };
    // The queue of the display's thread, under the state's lock, so the end
    // of a script hold can wake it from any thread.
    std::weak_ptr<detail::ThreadQueue> queue;
    // What another thread asked of the screen's window, done at the display thread's next idle moment.
    std::atomic<bool> minimizeAsked { false };
    std::atomic<bool> toFrontAsked { false };
    // Set while the program's windows follow what the desktop did to the
    // screen's window, which then need not be told back.
    bool followingDesktop { false };
};

// Counts the living ScriptHold objects of all threads; DisplayIdle steps no script while it is
// above zero.
std::atomic<int> g_scriptHolds { 0 };
std::atomic<bool> g_holdEnded { false };

DisplayState& Display()
{
    // Never deleted, so a thread still running while the program exits can still reach it.
    static DisplayState* state = new DisplayState;
    return *state;
}

// One frame of the phone's screen: what a presentation costs on the virtual clock.
constexpr uint32_t FrameMilliseconds = 16;

bool HasDisplayServer()
{
    // A variable that is set but empty counts as no display.
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// Gives nothing when the variable is unset, empty or unusable, which leaves the choice to
// StartDisplay; the warning names the back end that it will then try.
std::optional<BackendKind> BackendFromEnvironment()
{
    const char* text = std::getenv("NIMBREL_BACKEND");
    if (!text || !*text)
        return std::nullopt;
    if (std::strcmp(text, "sdl") == 0)
        return BackendKind::Sdl;
    if (std::strcmp(text, "headless") == 0)
        return BackendKind::Headless;
    WarnUnusableVariable("NIMBREL_BACKEND", text, "sdl or headless",
        HasDisplayServer() ? "sdl, as a display exists" : "headless, as there is no display");
    return std::nullopt;
}

int ScaleFromEnvironment(Size screen)
{
    // A screen 320 wide is doubled, while one 480 wide is shown at its own size.
    const int fallback = screen.width < 480 ? 2 : 1;
    const char* text = std::getenv("NIMBREL_SCALE");
    if (!text || !*text)
        return fallback;
    // Exactly one digit passes: "3" gives 3, while "5", "0" and "12" get the warning and the
    // fallback.
    if (text[0] >= '1' && text[0] <= '4' && text[1] == 0)
        return text[0] - '0';
    WarnUnusableVariable("NIMBREL_SCALE", text, "a scale from 1 to 4", std::to_string(fallback));
    return fallback;
}

// Hands a changed caption to the back end (display thread).
void ShowCaption()
{
    DisplayState& display = Display();
    std::u16string caption;
    {
        std::lock_guard lock(display.captionMutex);
        if (!display.captionDirty)
            return;
        // Cleared in the same locked step that copies the caption, so a change arriving during
        // SetTitle sets it again and is shown next time.
        display.captionDirty = false;
        caption = display.caption;
    }
    if (display.backend)
        display.backend->SetTitle(caption);
}

// The frame with the shell drawn over it, into `out` (reused when it has the size). Under the layer's lock.
void ComposeLocked(Surface& out)
{
    const Surface& frame = Display().frame;
    if (!frame.IsValid()) {
        out = Surface();
        return;
    }
    if (out.Dimensions() != frame.Dimensions())
        out = Surface::Uninitialised(frame.Width(), frame.Height());
    if (!out.IsValid())
        return;
    std::memcpy(out.Pixels(), frame.Pixels(), frame.PixelBytes());
    detail::DrawShellOverlays(out);
}

void PresentNow()
{
    DisplayState& display = Display();
    // Cleared before the pixels are read, so a drawing that lands after the upload marks the frame
    // again and gets its own presentation.
    display.frameDirty = false;
    if (!display.backend)
        return;
    {
        // Keeps other threads from drawing into the frame while it is copied or uploaded; Show
        // runs after the lock is released.
        std::lock_guard lock(detail::GlobalState().mutex);
        if (detail::HasShellOverlays()) {
            // The shell's bars and panel lie over the program's pixels, on a copy.
            ComposeLocked(display.composed);
            display.backend->Upload(display.composed);
        } else {
            display.backend->Upload(display.frame);
        }
    }
    display.backend->Show();
}

}

bool StartDisplay(const DisplayOptions& options)
{
    DisplayState& display = Display();
    if (display.started)
        return true;
    // The caller's option wins over the environment, and with neither a display server decides
    // between SDL and headless.
    std::optional<BackendKind> asked = options.backend ? options.backend : BackendFromEnvironment();
    BackendKind kind = asked.value_or(HasDisplayServer() ? BackendKind::Sdl : BackendKind::Headless);
    Size screen = ScreenSize();

    std::unique_ptr<detail::DisplayBackend> backend;
    if (kind == BackendKind::Sdl) {
        backend = detail::CreateSdlBackend(screen, options.scale > 0 ? options.scale : ScaleFromEnvironment(screen));
        if (!backend) {
            // An SDL back end that was asked for must open or the start fails, with nothing in the
            // state changed yet. One that was merely chosen because a display exists falls back to
            // headless.
            if (asked == BackendKind::Sdl)
                return false;
            DebugOutput(std::string_view("no SDL window could be opened; running headless"));
            kind = BackendKind::Headless;
        }
    }
    {
        std::lock_guard lock(detail::GlobalState().mutex);
        display.frame = Surface(screen.width, screen.height);
    }
    display.kind = kind;
    display.backend = std::move(backend);
    if (kind == BackendKind::Headless) {
        display.clock = std::make_unique<VirtualClock>();
        SetClockSource(display.clock.get());
    }
    display.scriptEnded = false;
    display.scriptError.clear();
    std::optional<std::string> scriptPath = options.scriptPath;
    // A path in the options, even an empty one, keeps the environment from being read; an empty
    // one therefore means no script.
    if (!scriptPath)
        if (const char* text = std::getenv("NIMBREL_SCRIPT"); text && *text)
            scriptPath = std::string(text);
    if (scriptPath && !scriptPath->empty()) {
        display.script = std::make_unique<ScriptRunner>();
        // A script that cannot be read ends the run at the first idle moment, with the reason.
        if (!display.script->LoadFile(*scriptPath))
            display.scriptError = display.script->Error();
    }
    // From here on the calling thread is the one that IsDisplayThread recognises, once started is
    // set too.
    display.thread = std::this_thread::get_id();
    {
        std::lock_guard lock(detail::GlobalState().mutex);
        display.queue = detail::CurrentQueue();
    }
    display.started = true;
    if (display.backend)
        PresentNow();
    return true;
}

void StopDisplay()
{
    DisplayState& display = Display();
    {
        std::lock_guard lock(detail::GlobalState().mutex);
        detail::ResetWindowsLocked();
        display.frame = Surface();
        display.composed = Surface();
    }
    display.backend.reset();
    // The source is withdrawn before its clock is destroyed, so no later reading of the time goes
    // through a dead pointer.
    SetClockSource(nullptr);
    display.clock.reset();
    display.script.reset();
    display.scriptEnded = false;
    display.scriptError.clear();
    display.started = false;
    display.thread = {};
    {
        std::lock_guard lock(display.captionMutex);
        display.caption = detail::ProgramCaption;
        display.captionDirty = false;
    }
    {
        std::lock_guard lock(detail::GlobalState().mutex);
        display.queue.reset();
    }
    ResetScreenForTests();
    detail::ResetShellForTests();
}

bool IsDisplayStarted()
{
    return Display().started;
}

BackendKind CurrentBackend()
{
    return Display().kind;
}

// The program's pixels alone, without the shell's overlays that ComposedScreen adds.
const Surface& ScreenFrame()
{
    return Display().frame;
}

// Composes into a surface of its own, so display.composed is left to PresentNow. It works without
// a back end too, and gives an invalid surface when there is no frame.
Surface ComposedScreen()
{
    Surface screen;
    std::lock_guard lock(detail::GlobalState().mutex);
    ComposeLocked(screen);
    return screen;
}

bool SaveScreenshot(const std::string& path)
{
    Surface screen = ComposedScreen();
    return SavePng(screen, path);
}

std::u16string DisplayTitle()
{
    DisplayState& display = Display();
    // Other threads get the stored caption instead of asking the back end; it may be newer than
    // what the window shows until the next idle moment.
    if (display.backend && detail::IsDisplayThread())
        return display.backend->Title();
    std::lock_guard lock(display.captionMutex);
    return display.caption;
}

VirtualClock* DisplayClock()
{
    return Display().clock.get();
}

ScriptHold::ScriptHold()
{
    g_scriptHolds.fetch_add(1, std::memory_order_acq_rel);
}

ScriptHold::~ScriptHold()
{
    // fetch_sub returns the count before the subtraction: of two holds, the first to end sees 2
    // and leaves, the last sees 1 and goes on to wake the display thread.
    if (g_scriptHolds.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Set before the wake, so a display thread about to wait sees it under the lock.
    g_holdEnded.store(true, std::memory_order_release);
    std::lock_guard lock(detail::GlobalState().mutex);
    if (std::shared_ptr<detail::ThreadQueue> queue = Display().queue.lock())
        detail::WakeQueueLocked(*queue);
}

// A load error, or a step's error once DisplayIdle has stored it, comes first; otherwise the
// runner is asked. Empty means no error so far.
std::string ScriptError()
{
    DisplayState& display = Display();
    if (!display.scriptError.empty())
        return display.scriptError;
    return display.script ? display.script->Error() : std::string();
}

namespace detail {

// The caller must hold the state's lock for as long as it uses the reference, as ResizeFrame and
// StopDisplay replace the surface under it.
Surface& FrameLocked()
{
    return Display().frame;
}

bool IsDisplayThread()
{
    DisplayState& display = Display();
    return display.started && display.thread == std::this_thread::get_id();
}

// Does nothing on an SDL run, where there is no virtual clock to move.
void AdvanceFrameClock()
{
    if (VirtualClock* clock = Display().clock.get())
        clock->Advance(FrameMilliseconds);
}

void FrameChanged(const Rect& screenRect)
{
    DisplayState& display = Display();
    // Comes before the early return, so a headless change costs its 16 ms, even one with an empty
    // rectangle.
    AdvanceFrameClock();
    if (!display.backend || screenRect.IsEmpty())
        return;
    if (IsDisplayThread()) {
        PresentNow();
    } else {
        display.frameDirty = true;
        WakeDisplayThread();
    }
}

// Works out the caption anew from the windows and passes it on only when it differs. The state's
// lock is released before the caption's lock is taken, so the two are never held together here.
void CaptionMayHaveChanged()
{
    std::u16string caption;
    {
        State& state = GlobalState();
        std::lock_guard lock(state.mutex);
        const WindowData* shown = FindLocked(state.active);
        // Without a usable active window the front-most one that is visible, not minimized and not
        // being destroyed gives the caption. An empty title, or no such window, gives the
        // program's own caption.
        if (!shown || shown->destroying) {
            shown = nullptr;
            for (WindowHandle handle : state.topLevel) {
                const WindowData* window = FindLocked(handle);
                if (window && window->visible && !window->minimized && !window->destroying) {
                    shown = window;
                    break;
                }
            }
        }
        caption = shown && !shown->title.empty() ? shown->title : std::u16string(ProgramCaption);
    }
    DisplayState& display = Display();
    {
        std::lock_guard lock(display.captionMutex);
        if (caption == display.caption)
            return;
        display.caption = std::move(caption);
        display.captionDirty = true;
    }
    if (IsDisplayThread())
        ShowCaption();
    else
        WakeDisplayThread();
}

// Reads and clears in one step, so an end of holds is reported to a single caller; several ends
// before the call count as one.
bool TakeScriptHoldEnded()
{
    return g_holdEnded.exchange(false, std::memory_order_acq_rel);
}

// Does what has gathered for the display thread, returning true when events were pumped, the
// script did something or the quit was posted. Captions, window requests and dirty frames come
// first, so they are handled even when a busy script or an event returns early.
bool DisplayIdle()
{
    DisplayState& display = Display();
    ShowCaption();
    if (display.minimizeAsked.exchange(false))
        DisplayWindowMinimized();
    if (display.toFrontAsked.exchange(false))
        DisplayWindowToFront();
    if (display.frameDirty)
        PresentNow();
    if (display.backend && display.backend->PumpEvents())
        return true;
    if (!display.script || display.scriptEnded)
        return false;
    // A hold pauses the script alone: the window above is still presented and its events are still
    // pumped.
    if (g_scriptHolds.load(std::memory_order_acquire) > 0)
        return false;
    if (display.scriptError.empty() && !display.script->Finished()) {
        bool worked = display.script->Step(display.clock.get());
        if (display.script->Error().empty()) {
            if (worked)
                return true;
            // A step that did nothing leaves the script waiting, unless that step found its end;
            // then the run ends in this same call.
            if (!display.script->Finished())
                return false;
        } else {
            display.scriptError = display.script->Error();
        }
    }
    // The program ends with its script: a script that could not run fails the run.
    display.scriptEnded = true;
    // A script that failed to load or to run gives 2, whatever exit code it may have set.
    int code = display.scriptError.empty() ? display.script->ExitCode() : 2;
    if (!display.scriptError.empty())
        DebugOutput(std::string_view(display.scriptError));
    PostQuitMessage(code);
    return true;
}

void ShellChanged()
{
    DisplayState& display = Display();
    if (!display.backend)
        return;
    // Marked even on the display thread, so several shell changes before the next idle moment
    // share one presentation. The virtual clock does not move for them, unlike in FrameChanged.
    display.frameDirty = true;
    if (!IsDisplayThread())
        WakeDisplayThread();
}

bool DisplayPollEvents()
{
    DisplayState& display = Display();
    return display.backend && display.backend->PumpEvents();
}

// UINT32_MAX stands for no limit from the script. Headless runs always get it, as a script there
// is stepped on the virtual clock.
uint32_t DisplayWaitLimit()
{
    DisplayState& display = Display();
    // A script's wait on the real clock ends by time alone.
    if (display.backend && display.script && !display.scriptEnded)
        if (std::optional<uint32_t> left = display.script->WaitLeft())
            return *left;
    return UINT32_MAX;
}

bool DisplayWaitsForEvents()
{
    return Display().backend != nullptr;
}

void DisplayWaitForEvents(uint32_t milliseconds)
{
    if (DisplayState& display = Display(); display.backend)
        display.backend->WaitForEvent(milliseconds);
}

void WakeDisplayWaitLocked()
{
    // The display thread is inside the wait: its back end cannot go meanwhile.
    if (DisplayState& display = Display(); display.backend)
        display.backend->Wake();
}

void WakeDisplayThread()
{
    // Takes the state's lock itself, so callers here release their own first. Once the queue is
    // gone there is nothing to wake.
    std::lock_guard lock(GlobalState().mutex);
    if (std::shared_ptr<ThreadQueue> queue = Display().queue.lock())
        WakeQueueLocked(*queue);
}

void DisplayWindowMinimized()
{
    DisplayState& display = Display();
    if (!display.backend || display.followingDesktop)
        return;
    if (!IsDisplayThread()) {
        // DisplayIdle takes this flag and calls the method again on the display thread, where it
        // gets past this check. Requests made before then merge into one.
        display.minimizeAsked = true;
        WakeDisplayThread();
        return;
    }
    // Another window of the program still shows: the screen stays.
    if (ProgramMinimized())
        display.backend->Minimize();
}

void DisplayWindowToFront()
{
    DisplayState& display = Display();
    // While the program follows the desktop, ShowWindow's effects must not be sent back to the
    // window they came from.
    if (!display.backend || display.followingDesktop)
        return;
    if (!IsDisplayThread()) {
        display.toFrontAsked = true;
        WakeDisplayThread();
        return;
    }
    display.backend->BringToFront();
}

// True when at least one top-level window is visible and all visible ones are minimized. Hidden
// windows and those being destroyed do not count, so one minimized and one hidden give true, and
// no windows at all give false.
bool ProgramMinimized()
{
    State& state = GlobalState();
    std::lock_guard lock(state.mutex);
    bool minimized = false;
    for (WindowHandle handle : state.topLevel) {
        const WindowData* window = FindLocked(handle);
        if (!window || !window->visible || window->destroying)
            continue;
        if (!window->minimized)
            return false;
        minimized = true;
    }
    return minimized;
}

void FollowDesktopMinimized()
{
    // Handles are gathered under the lock and shown after it is released, since ShowWindow may
    // change the list being walked.
    std::vector<WindowHandle> shown;
    {
        State& state = GlobalState();
        std::lock_guard lock(state.mutex);
        for (WindowHandle handle : state.topLevel)
            if (const WindowData* window = FindLocked(handle); window && window->visible && !window->minimized && !window->destroying)
                shown.push_back(handle);
    }
    DisplayState& display = Display();
    display.followingDesktop = true;
    for (WindowHandle window : shown)
        ShowWindow(window, ShowCommand::Minimize);
    display.followingDesktop = false;
}

bool FollowDesktopRestored()
{
    // With a window still showing, or none visible, there is nothing to bring back and the caller
    // gets false.
    if (!ProgramMinimized())
        return false;
    std::vector<WindowHandle> minimized;
    {
        State& state = GlobalState();
        std::lock_guard lock(state.mutex);
        for (WindowHandle handle : state.topLevel)
            if (const WindowData* window = FindLocked(handle); window && window->visible && window->minimized && !window->destroying)
                minimized.push_back(handle);
    }
    DisplayState& display = Display();
    display.followingDesktop = true;
    // Back to front, so the front-most ends active; each repaints whole.
    for (auto window = minimized.rbegin(); window != minimized.rend(); ++window)
        ShowWindow(*window, ShowCommand::ShowNormal);
    display.followingDesktop = false;
    return true;
}

void DisplayWaited(uint32_t milliseconds)
{
    // Without a script, headless time runs as fast as the real waits between timers.
    if (VirtualClock* clock = Display().clock.get())
        clock->Advance(milliseconds);
}

void ResizeFrame(Size size)
{
    DisplayState& display = Display();
    {
        std::lock_guard lock(GlobalState().mutex);
        // The old pixels are not carried over, so the windows have to be drawn again. The composed
        // copy takes the new size at the next presentation that has overlays.
        display.frame = Surface(size.width, size.height);
    }
    if (display.backend) {
        display.backend->ScreenResized(size);
        PresentNow();
    }
}

// No value means that no box was shown here and the answer has to come from elsewhere. That is so
// when headless, on other threads and in scripted runs.
std::optional<int> BackendMessageBox(std::u16string_view text, std::u16string_view caption, uint32_t flags)
{
    DisplayState& display = Display();
    // A scripted run answers boxes itself, so nobody has to sit by it.
    if (!display.backend || !IsDisplayThread() || display.script)
        return std::nullopt;
    return display.backend->ShowMessageBox(text, caption, flags);
}

void BackendWaitCursor(bool waiting)
{
    DisplayState& display = Display();
    // A request from another thread is dropped, not kept for the next idle moment as a minimize
    // request is.
    if (display.backend && IsDisplayThread())
        display.backend->SetWaitCursor(waiting);
}

}

}
