/*
 * Keeps the tree of windows and the shared active, focus and capture handles, and turns changes to
 * them into messages. A public call looks its handle up under the single state mutex, changes the
 * records and marks areas invalid there, then lets the mutex go before it sends messages, because
 * a window procedure may call straight back into this layer and the mutex is not recursive. Such a
 * procedure may also destroy windows or move the focus, so later steps look the state up again.
 * Functions with Locked in their name expect the caller to hold the mutex. Windows created by one
 * thread share that thread's queue, which is woken when work or an invalid area is added.
 */
#include "platform/window/WindowSystemInternal.h"
#include "platform/window/Trace.h"

#include "platform/files/Clock.h"
#include "platform/window/Display.h"

#include <algorithm>
#include <random>
#include <unistd.h>

namespace nimbrel {

using namespace detail;

namespace detail {

State& GlobalState()
{
    // Never destroyed: threads may still post while the process exits.
    static State* state = [] {
        auto* made = new State;
        std::random_device random;
        // The shift binds tighter than the exclusive or, so the process id is moved up eight bits
        // before it is mixed with the random number. The mask leaves 31 bits.
        uint64_t tag = (static_cast<uint64_t>(random()) ^ static_cast<uint64_t>(::getpid()) << 8) & 0x7FFFFFFF;
        // The tag fills the upper half of every handle and is never zero, so no handle made from
        // it equals the null handle. Tag 5 with serial 3 gives 0x0000000500000003.
        made->processTag = (tag == 0 ? 1 : tag) << 32;
        return made;
    }();
    return *state;
}

namespace {

// Marks the queue dead when its thread ends, so nobody waits for it forever.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        // The queue is made on first use, so a holder can end without one.
        if (!queue)
            return;
        std::lock_guard lock(GlobalState().mutex);
        queue->alive = false;
        // Calls still waiting are finished without having run: done is set while ran keeps its
        // value, and the sender is woken to see it.
        for (auto& call : queue->sent) {
            call->done = true;
            WakeQueueLocked(*call->sender);
        }
        queue->sent.clear();
    }
};

thread_local QueueHolder t_holder;

}

std::shared_ptr<ThreadQueue> CurrentQueue()
{
    std::shared_ptr<ThreadQueue>& queue = t_holder.queue;
    // A queue marked dead is replaced, not revived, because the calls waiting in it have already
    // been given up.
    if (!queue || !queue->alive) {
        queue = std::make_shared<ThreadQueue>();
        queue->thread = std::this_thread::get_id();
    }
    return queue;
}

// The raw pointer is good only while the lock is held; once it is released, the owner's thread may
// erase the window. Code that needs the record for longer takes FindShared, which keeps it alive
// after it has left the table.
WindowData* FindLocked(WindowHandle window)
{
    if (!window)
        return nullptr;
    State& state = GlobalState();
    auto found = state.windows.find(window.value);
    return found == state.windows.end() ? nullptr : found->second.get();
}

std::shared_ptr<WindowData> FindShared(WindowHandle window)
{
    if (!window)
        return nullptr;
    State& state = GlobalState();
    auto found = state.windows.find(window.value);
    return found == state.windows.end() ? nullptr : found->second;
}

// Adds the origin of each ancestor in turn. A child at (10, 20) in a top-level window at (100, 50)
// starts at (110, 70) on the screen.
Rect ScreenRectLocked(const WindowData& window)
{
    Rect rect = window.bounds;
    const WindowData* parent = FindLocked(window.parent);
    while (parent) {
        rect = rect.Offset(parent->bounds.left, parent->bounds.top);
        parent = FindLocked(parent->parent);
    }
    return rect;
}

// A window being destroyed, or with an ancestor being destroyed, counts as hidden. The minimised
// flag is not looked at, so a minimised window passes here and callers that care test it
// themselves.
bool IsVisibleLocked(const WindowData& window)
{
    const WindowData* current = &window;
    while (current) {
        if (!current->visible || current->destroying)
            return false;
        current = FindLocked(current->parent);
    }
    return true;
}

// Climbs to the last ancestor that is still in the table. A top-level window gives itself, a null
// or unknown handle gives null.
WindowHandle TopLevelLocked(WindowHandle window)
{
    WindowData* current = FindLocked(window);
    while (current && current->parent) {
        WindowData* parent = FindLocked(current->parent);
        if (!parent)
            break;
        current = parent;
    }
    return current ? current->handle : WindowHandle {};
}

void PostLocked(WindowData& window, const Message& message)
{
    window.queue->posted.push_back(message);
    WakeQueueLocked(*window.queue);
}

void PostInputLocked(WindowData& window, const Message& message, bool toFocus)
{
    // Only the newest entry is compared, so a move is never merged across a press, release or key
    // queued after the earlier move, and the order of input stays as it was made.
    auto& input = window.queue->input;
    // A finger that moves faster than the program reads keeps only its latest position.
    if (message.id == WM_MOUSEMOVE && !input.empty() && input.back().message.id == WM_MOUSEMOVE
        && input.back().message.window == message.window)
        input.back().message = message;
    else
        input.push_back({ message, toFocus });
    WakeQueueLocked(*window.queue);
}

WindowHandle KeyboardTargetLocked(const ThreadQueue& queue, WindowHandle fallback)
{
    State& state = GlobalState();
    // A focus handle whose window is gone falls back to the active window.
    const WindowHandle focus = FindLocked(state.focus) ? state.focus : state.active;
    // The focus is shared by all threads, so a window owned by another thread is refused here: its
    // messages belong in that thread's queue.
    if (const WindowData* window = FindLocked(focus); window && window->queue.get() == &queue)
        return focus;
    return FindLocked(fallback) ? fallback : WindowHandle {};
}

namespace {

// A window is not its own descendant, so callers that mean the whole subtree also compare the
// handle itself. A null ancestor matches nothing.
bool IsDescendantLocked(WindowHandle ancestor, WindowHandle window)
{
    const WindowData* current = FindLocked(window);
    while (current && current->parent) {
        if (current->parent == ancestor)
            return true;
        current = FindLocked(current->parent);
    }
    return false;
}

bool RegionContains(const WindowData& window, Point windowPoint)
{
    if (window.region.empty())
        return true;
    for (const Rect& rect : window.region)
        if (rect.Contains(windowPoint))
            return true;
    return false;
}

// Children are stored top-most first, so the first one that holds the point wins and the search
// goes down into it. A child is reached only through its parent's hit, so parts of it outside the
// parent take no pointer.
WindowHandle HitLocked(const WindowData& window, Point screenPoint)
{
    for (WindowHandle handle : window.children) {
        const WindowData* child = FindLocked(handle);
        if (!child || !child->visible || child->destroying)
            continue;
        Rect rect = ScreenRectLocked(*child);
        if (rect.Contains(screenPoint) && RegionContains(*child, { screenPoint.x - rect.left, screenPoint.y - rect.top }))
            return HitLocked(*child, screenPoint);
    }
    return window.handle;
}

void InvalidateWholeLocked(WindowData& window)
{
    // Replaces the old invalid area instead of joining it, since the whole client area covers
    // whatever was pending inside it.
    window.update = Rect { 0, 0, window.bounds.Width(), window.bounds.Height() };
    WakeQueueLocked(*window.queue);
}

// Hidden children are skipped together with their subtrees, but the window passed in is not
// tested; its visibility is the caller's concern.
void InvalidateTreeLocked(WindowData& window)
{
    InvalidateWholeLocked(window);
    for (WindowHandle handle : window.children)
        if (WindowData* child = FindLocked(handle); child && child->visible)
            InvalidateTreeLocked(*child);
}

// The visible top-level window to activate when the active one goes away.
WindowHandle NextActivatableLocked(WindowHandle leaving)
{
    for (WindowHandle handle : GlobalState().topLevel) {
        const WindowData* window = FindLocked(handle);
        if (handle != leaving && window && window->visible && !window->minimized && !window->destroying)
            return handle;
    }
    return {};
}

// Makes the top-level window of the given one active, raises it, then tells the old and the new
// window. A null window leaves nothing active and clears the focus; an unknown handle changes
// nothing. The new state is stored before any message goes out, so a procedure that asks for the
// active window already sees the new one.
WindowHandle ActivateWith(WindowHandle window, WParam how)
{
    State& state = GlobalState();
    WindowHandle top;
    WindowHandle old;
    {
        std::lock_guard lock(state.mutex);
        if (window && !FindLocked(window))
            return {};
        top = TopLevelLocked(window);
        old = state.active;
        // Already active: no message is sent and the z-order is left alone, which is why
        // SetForegroundWindow raises the window itself.
        if (old == top)
            return old;
        state.active = top;
        if (top) {
            auto& order = state.topLevel;
            auto at = std::find(order.begin(), order.end(), top);
            if (at != order.end() && at != order.begin()) {
                order.erase(at);
                order.insert(order.begin(), top);
                InvalidateTreeLocked(*FindLocked(top));
            }
        }
    }
    CaptionMayHaveChanged();
    // The old window may have been destroyed since the lock was released.
    if (old && IsWindow(old))
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, HandleToParam(top));
    if (top)
        SendMessage(top, WM_ACTIVATE, how, HandleToParam(old));
    else
        SetFocus({});
    return old;
}

}

std::vector<WindowHandle> TopLevelWindows()
{
    std::lock_guard lock(GlobalState().mutex);
    std::vector<WindowHandle> result;
    for (WindowHandle handle : GlobalState().topLevel)
        if (const WindowData* window = FindLocked(handle); window && !window->destroying)
            result.push_back(handle);
    return result;
}

WindowHandle WindowFromPointLocked(Point screenPoint)
{
    for (WindowHandle handle : GlobalState().topLevel) {
        const WindowData* window = FindLocked(handle);
        if (!window || !window->visible || window->minimized || window->destroying)
            continue;
        // Bounds of a top-level window are screen coordinates already; only the region test needs
        // the point moved to the window's corner.
        if (window->bounds.Contains(screenPoint) && RegionContains(*window, { screenPoint.x - window->bounds.left, screenPoint.y - window->bounds.top }))
            return HitLocked(*window, screenPoint);
    }
    return {};
}

void ActivateForClick(WindowHandle window)
{
    WindowHandle top;
    {
        std::lock_guard lock(GlobalState().mutex);
        top = TopLevelLocked(window);
        if (!top || GlobalState().active == top)
            return;
    }
    // ActivateWith takes the same mutex, so the lock above has to end first.
    ActivateWith(top, WA_CLICKACTIVE);
}

// Used when a window uncovers what lies beneath it. The excepted window and its descendants are
// left out; with a null exception every visible window is considered, whatever its place in the
// z-order.
void InvalidateScreenAreaLocked(const Rect& screenRect, WindowHandle except)
{
    if (screenRect.IsEmpty())
        return;
    for (auto& [value, window] : GlobalState().windows) {
        if (window->handle == except || window->destroying || !IsVisibleLocked(*window) || IsDescendantLocked(except, window->handle))
            continue;
        Rect screen = ScreenRectLocked(*window);
        Rect common = screen.Intersect(screenRect);
        if (common.IsEmpty())
            continue;
        // The overlap is moved into the window's own coordinates. For a window at (100, 50), an
        // overlap from (120, 60) to (140, 80) becomes (20, 10) to (40, 30). The union is a single
        // rectangle, so two distant areas also take in what lies between them.
        window->update = window->update.Union(common.Offset(-screen.left, -screen.top));
        WakeQueueLocked(*window->queue);
    }
}

void ResetWindowsLocked()
{
    State& state = GlobalState();
    for (auto& [value, window] : state.windows) {
        // Others may still hold a shared pointer to the record after the table is cleared; the
        // flag tells them that the window is gone.
        window->destroying = true;
        window->timers.clear();
        std::shared_ptr<ThreadQueue>& queue = window->queue;
        queue->posted.clear();
        queue->input.clear();
        // Senders blocked on these windows are let go, as when the owner's thread ends.
        for (auto& call : queue->sent) {
            call->done = true;
            WakeQueueLocked(*call->sender);
        }
        queue->sent.clear();
    }
    state.windows.clear();
    state.topLevel.clear();
    state.active = {};
    state.focus = {};
    state.capture = {};
    state.pointerDown = false;
    // The calling thread may have a queue without owning a window, which the loop above would
    // miss. Its pending quit is dropped too, so that a later message loop does not end at once.
    if (auto queue = CurrentQueue()) {
        queue->posted.clear();
        queue->input.clear();
        queue->quit = false;
    }
}

}

// Enters the window into the tables hidden, then runs its creation messages, and shows it last.
// The procedure can therefore use the handle from WM_CREATE on, and each message may end with the
// window destroyed, which is checked before the handle is returned.
WindowHandle CreateWindow(const WindowCreation& creation)
{
    if (!IsDisplayStarted())
        StartDisplay();
    State& state = GlobalState();
    auto queue = CurrentQueue();
    WindowHandle handle;
    {
        std::lock_guard lock(state.mutex);
        WindowData* parent = nullptr;
        if (creation.parent) {
            parent = FindLocked(creation.parent);
            // A child must live on its parent's thread: DestroyWindow destroys children from the
            // parent's thread and refuses windows of another one.
            if (!parent || parent->destroying || parent->queue != queue)
                return {};
        }
        auto window = std::make_shared<WindowData>();
        // The serial is cut to the lower 32 bits so that it cannot run into the process tag above
        // it.
        handle = WindowHandle { state.processTag | (state.nextSerial++ & 0xFFFFFFFF) };
        window->handle = handle;
        window->queue = queue;
        window->className = creation.className;
        window->title = creation.title;
        window->style = creation.style;
        window->parent = parent ? creation.parent : WindowHandle {};
        window->bounds = creation.bounds;
        window->procedure = creation.procedure;
        window->userData = creation.userData;
        state.windows.emplace(handle.value, window);
        // A new window goes in front of its siblings, as both lists are kept front first.
        if (parent)
            parent->children.insert(parent->children.begin(), handle);
        else
            state.topLevel.insert(state.topLevel.begin(), handle);
    }
    if (SendMessage(handle, WM_CREATE, 0, reinterpret_cast<LParam>(&creation)) == -1) {
        // A cancelled window takes the normal way out, so its procedure still receives WM_DESTROY
        // and WM_NCDESTROY and can free what it made in WM_CREATE.
        DestroyWindow(handle);
        return {};
    }
    if (!IsWindow(handle))
        return {};
    SendMessage(handle, WM_SIZE, SIZE_RESTORED, MakeLParam(creation.bounds.Width(), creation.bounds.Height()));
    SendMessage(handle, WM_MOVE, 0, MakeLParam(creation.bounds.left, creation.bounds.top));
    if (creation.style & WS_VISIBLE)
        ShowWindow(handle, ShowCommand::Show);
    return IsWindow(handle) ? handle : WindowHandle {};
}

// Works in three stages: mark the window under the lock, send the messages while its handle is
// still valid, then remove it from every table. The shared pointer keeps the record usable until
// the end. The flag set in the first stage makes a nested call from the window's own procedure
// return false instead of starting again.
bool DestroyWindow(WindowHandle handle)
{
    State& state = GlobalState();
    std::shared_ptr<WindowData> window;
    std::vector<WindowHandle> children;
    bool hadCapture = false;
    bool wasActive = false;
    bool hadFocus = false;
    {
        std::lock_guard lock(state.mutex);
        window = FindShared(handle);
        // Only the thread that owns a window may destroy it, and only once.
        if (!window || window->destroying || window->queue->thread != std::this_thread::get_id())
            return false;
        // This must come before the destroying flag is set, because a window with that flag no
        // longer counts as visible and nothing beneath it would be repainted.
        if (IsVisibleLocked(*window))
            InvalidateScreenAreaLocked(ScreenRectLocked(*window), handle);
        window->destroying = true;
        // A copy, because each child removes itself from the parent's list as it is destroyed.
        children = window->children;
        hadCapture = state.capture == handle || IsDescendantLocked(handle, state.capture);
        wasActive = state.active == handle;
        hadFocus = state.focus == handle || IsDescendantLocked(handle, state.focus);
    }
    if (hadCapture)
        ReleaseCapture();
    // Activation moves on before WM_DESTROY, so the leaving window still gets its WM_ACTIVATE
    // while it is whole.
    if (wasActive) {
        WindowHandle next;
        {
            std::lock_guard lock(state.mutex);
            next = NextActivatableLocked(handle);
        }
        ActivateWith(next, WA_ACTIVE);
    }
    // Asked again because the activation above may already have given the focus to another window,
    // which must keep it.
    if (hadFocus && (GetFocus() == handle || IsChild(handle, GetFocus())))
        SetFocus({});
    SendMessage(handle, WM_DESTROY, 0, 0);
    // Between the two messages, so a parent hears WM_DESTROY before its children go and
    // WM_NCDESTROY after them.
    for (WindowHandle child : children)
        DestroyWindow(child);
    SendMessage(handle, WM_NCDESTROY, 0, 0);
    {
        std::lock_guard lock(state.mutex);
        if (WindowData* parent = FindLocked(window->parent))
            std::erase(parent->children, handle);
        std::erase(state.topLevel, handle);
        state.windows.erase(handle.value);
        window->timers.clear();
        auto forThis = [&](const Message& message) { return message.window == handle; };
        std::erase_if(window->queue->posted, forThis);
        // Keyboard input that follows the focus stays: the next focus owner takes it.
        std::erase_if(window->queue->input, [&](const QueuedInput& queued) { return !queued.toFocus && forThis(queued.message); });
        // The procedure may have activated the window or captured the pointer again during the
        // messages above, so the shared handles are cleared once more and no dead handle stays
        // behind.
        if (state.active == handle)
            state.active = {};
        if (state.focus == handle)
            state.focus = {};
        if (state.capture == handle)
            state.capture = {};
    }
    return true;
}

// A window in the middle of its destruction still counts, until DestroyWindow takes it out of the
// table.
bool IsWindow(WindowHandle window)
{
    std::lock_guard lock(GlobalState().mutex);
    return FindLocked(window) != nullptr;
}

bool IsWindowVisible(WindowHandle window)
{
    std::lock_guard lock(GlobalState().mutex);
    const WindowData* data = FindLocked(window);
    return data && IsVisibleLocked(*data);
}

bool IsChild(WindowHandle parent, WindowHandle window)
{
    if (!parent || !window)
        return false;
    std::lock_guard lock(GlobalState().mutex);
    return IsDescendantLocked(parent, window);
}

WindowHandle GetParent(WindowHandle window)
{
    std::lock_guard lock(GlobalState().mutex);
    const WindowData* data = FindLocked(window);
    return data ? data->parent : WindowHandle {};
}

WindowHandle FindWindow(std::u16string_view className, std::u16string_view title)
{
    State& state = GlobalState();
    std::lock_guard lock(state.mutex);
    for (WindowHandle handle : state.topLevel) {
        const WindowData* window = FindLocked(handle);
        // An empty title matches any title, so a window cannot be searched for by having none.
        if (window && !window->destroying && window->className == className && (title.empty() || window->title == title))
            return handle;
    }
    return {};
}

// Changes the flags and invalid areas under the lock, then sends the messages that follow from the
// change. The earlier flags are kept so that repeating a command does not repeat its messages.
// Minimising active window A with B behind it sends A WM_SIZE with SIZE_MINIMIZED, releases a
// capture inside A, activates B, and last takes the focus away if it is still inside A.
bool ShowWindow(WindowHandle handle, ShowCommand command)
{
    State& state = GlobalState();
    bool wasVisible = false;
    bool wasMinimized = false;
    bool topLevel = false;
    {
        std::lock_guard lock(state.mutex);
        WindowData* window = FindLocked(handle);
        if (!window || window->destroying)
            return false;
        wasVisible = window->visible;
        wasMinimized = window->minimized;
        topLevel = !window->parent;
        Rect screen = ScreenRectLocked(*window);
        switch (command) {
        case ShowCommand::Hide:
            // Done while the window still counts as visible; afterwards the test would fail and
            // the windows beneath would not repaint.
            if (IsVisibleLocked(*window))
                InvalidateScreenAreaLocked(screen, handle);
            window->visible = false;
            break;
        case ShowCommand::Minimize:
        case ShowCommand::ShowMinimized:
            if (IsVisibleLocked(*window))
                InvalidateScreenAreaLocked(screen, handle);
            // A minimised window keeps its visible flag, so restoring it later reports that it was
            // visible and sends no WM_SHOWWINDOW. Only top-level windows are marked minimised.
            window->visible = true;
            window->minimized = topLevel;
            break;
        default:
            window->visible = true;
            window->minimized = false;
            // The flag alone is not enough: a child shown inside a hidden parent has nothing to
            // paint yet. Showing the parent later invalidates it along with the rest of the tree.
            if (IsVisibleLocked(*window))
                InvalidateTreeLocked(*window);
            break;
        }
    }
    bool hiding = command == ShowCommand::Hide || command == ShowCommand::Minimize || command == ShowCommand::ShowMinimized;
    if (topLevel && hiding && command != ShowCommand::Hide && !wasMinimized) {
        TraceLine("minimize");
        DisplayWindowMinimized();
    }
    if (topLevel && !hiding && wasMinimized) {
        TraceLine("restore");
        DisplayWindowToFront();
    }
    if (hiding) {
        if (command == ShowCommand::Hide && wasVisible)
            SendMessage(handle, WM_SHOWWINDOW, 0, 0);
        if (command != ShowCommand::Hide && !wasMinimized && topLevel)
            SendMessage(handle, WM_SIZE, SIZE_MINIMIZED, 0);
        WindowHandle capture = GetCapture();
        if (capture == handle || IsChild(handle, capture))
            ReleaseCapture();
        WindowHandle next;
        bool wasActive = false;
        {
            std::lock_guard lock(state.mutex);
            wasActive = state.active == handle;
            // The window is hidden or minimised by now, so the choice falls on another one, or on
            // none.
            next = NextActivatableLocked(handle);
        }
        if (wasActive)
            ActivateWith(next, WA_ACTIVE);
        // Keys never go to a hidden window: a hidden child hands the focus to its
        // parent (with the notifications), a hidden top-level window to nobody.
        WindowHandle focus = GetFocus();
        if (focus == handle || IsChild(handle, focus)) {
            WindowHandle parent = GetParent(handle);
            SetFocus(parent && IsWindowVisible(parent) ? parent : WindowHandle {});
        }
        return wasVisible;
    }
    if (!wasVisible)
        SendMessage(handle, WM_SHOWWINDOW, 1, 0);
    // Minimising reported a size of zero, so the window is told its real size again, though its
    // bounds did not change.
    if (wasMinimized) {
        Rect rect = GetClientRect(handle);
        SendMessage(handle, WM_SIZE, SIZE_RESTORED, MakeLParam(rect.Width(), rect.Height()));
    }
    if (topLevel && command != ShowCommand::ShowNoActivate)
        ActivateWith(handle, WA_ACTIVE);
    return wasVisible;
}

bool IsMinimized(WindowHandle window)
{
    std::lock_guard lock(GlobalState().mutex);
    const WindowData* data = FindLocked(window);
    return data && data->minimized;
}

bool MoveWindow(WindowHandle handle, const Rect& bounds)
{
    bool moved = false;
    bool resized = false;
    {
        std::lock_guard lock(GlobalState().mutex);
        WindowData* window = FindLocked(handle);
        if (!window || window->destroying)
            return false;
        Rect old = window->bounds;
        // Unchanged bounds count as success, without messages or repainting.
        if (old == bounds)
            return true;
        // Position and size are compared apart. Going from (0, 0, 100, 50) to (10, 0, 110, 50) is
        // a move alone, as the width stays 100.
        moved = old.left != bounds.left || old.top != bounds.top;
        resized = old.Width() != bounds.Width() || old.Height() != bounds.Height();
        bool visible = IsVisibleLocked(*window);
        // The old place is invalidated before the new bounds are stored, since the screen
        // rectangle is worked out from them.
        if (visible)
            InvalidateScreenAreaLocked(ScreenRectLocked(*window), handle);
        window->bounds = bounds;
        if (visible)
            InvalidateTreeLocked(*window);
        else
            InvalidateWholeLocked(*window);
    }
    if (moved)
        SendMessage(handle, WM_MOVE, 0, MakeLParam(bounds.left, bounds.top));
    if (resized)
        SendMessage(handle, WM_SIZE, SIZE_RESTORED, MakeLParam(bounds.Width(), bounds.Height()));
    return true;
}

Rect GetWindowRect(WindowHandle window)
{
    std::lock_guard lock(GlobalState().mutex);
    const WindowData* data = FindLocked(window);
    return data ? ScreenRectLocked(*data) : Rect {};
}

Rect GetClientRect(WindowHandle window)
{
    std::lock_guard lock(GlobalState().mutex);
    const WindowData* data = FindLocked(window);
    return data ? Rect { 0, 0, data->bounds.Width(), data->bounds.Height() } : Rect {};
}

Point ClientToScreen(WindowHandle window, Point point)
{
    // Windows have no frame, so the window's corner is also its client origin: for a window at
    // (100, 50), client point (5, 5) is (105, 55) on the screen.
    Rect rect = GetWindowRect(window);
    return { point.x + rect.left, point.y + rect.top };
}

Point ScreenToClient(WindowHandle window, Point point)
{
    Rect rect = GetWindowRect(window);
    return { point.x - rect.left, point.y - rect.top };
}

bool SetWindowText(WindowHandle window, std::u16string_view text)
{
    bool traced = false;
    {
        std::lock_guard lock(GlobalState().mutex);
        WindowData* data = FindLocked(window);
        if (!data)
            return false;
        // Compared before the title is overwritten; a child's text or an unchanged caption is not
        // traced.
        traced = !data->parent && data->title != text;
        data->title = text;
    }
    if (traced)
        TraceLine("caption", text);
    CaptionMayHaveChanged();
    return true;
}

std::u16string GetWindowText(WindowHandle window)
{
    std::lock_guard lock(GlobalState().mutex);
    const WindowData* data = FindLocked(window);
    return data ? data->title : std::u16string {};
}

bool SetWindowUserData(WindowHandle window, void* userData)
{
    std::lock_guard lock(GlobalState().mutex);
    WindowData* data = FindLocked(window);
    if (!data)
        return false;
    data->userData = userData;
    return true;
}

void* GetWindowUserData(WindowHandle window)
{
    std::lock_guard lock(GlobalState().mutex);
    const WindowData* data = FindLocked(window);
    return data ? data->userData : nullptr;
}

bool SetWindowRegion(WindowHandle handle, std::vector<Rect> region)
{
    std::lock_guard lock(GlobalState().mutex);
    WindowData* window = FindLocked(handle);
    if (!window || window->destroying)
        return false;
    // Empty rectangles are dropped first. If nothing else was in the list, the window ends up with
    // the plain rectangle, not with a shape that contains no point.
    std::erase_if(region, [](const Rect& rect) { return rect.IsEmpty(); });
    bool visible = IsVisibleLocked(*window);
    // The windows beneath are invalidated over the full rectangle, because a new shape can uncover
    // any part of it.
    if (visible)
        InvalidateScreenAreaLocked(ScreenRectLocked(*window), handle);
    window->region = std::move(region);
    if (visible)
        InvalidateTreeLocked(*window);
    return true;
}

WindowHandle WindowFromPoint(Point screenPoint)
{
    std::lock_guard lock(GlobalState().mutex);
    return WindowFromPointLocked(screenPoint);
}

WindowHandle SetActiveWindow(WindowHandle window)
{
    return ActivateWith(window, WA_ACTIVE);
}

WindowHandle GetActiveWindow()
{
    std::lock_guard lock(GlobalState().mutex);
    return GlobalState().active;
}

bool SetForegroundWindow(WindowHandle window)
{
    State& state = GlobalState();
    WindowHandle top;
    bool minimized = false;
    {
        std::lock_guard lock(state.mutex);
        const WindowData* data = FindLocked(window);
        if (!data || data->destroying)
            return false;
        top = TopLevelLocked(window);
        // The lookup cannot fail here: the window was found under this same lock, so its top-level
        // window is in the table too.
        minimized = FindLocked(top)->minimized;
    }
    // A minimised window comes back first: shown, hit-tested and repainted again.
    if (minimized)
        ShowWindow(top, ShowCommand::ShowNormal);
    {
        // Raising is done here because ActivateWith leaves the order alone for a window that is
        // already active, and an active window need not be in front after another was created or
        // shown without activation.
        std::lock_guard lock(state.mutex);
        auto& order = state.topLevel;
        auto at = std::find(order.begin(), order.end(), top);
        if (at != order.end() && at != order.begin()) {
            order.erase(at);
            order.insert(order.begin(), top);
            if (WindowData* data = FindLocked(top); data && IsVisibleLocked(*data))
                InvalidateTreeLocked(*data);
        }
    }
    // No message when it is active already.
    ActivateWith(top, WA_ACTIVE);
    // The screen's window comes to the desktop's front too (a restore above did that already).
    if (!minimized)
        DisplayWindowToFront();
    return true;
}

WindowHandle GetForegroundWindow()
{
    return GetActiveWindow();
}

// Activates the window's top-level window first when needed, then moves the focus in a second
// locked step. Say A is active and the focus is set to a child of B: B is activated and by default
// takes the focus itself, so the second step finds B as the old owner and passes the focus on to
// the child.
WindowHandle SetFocus(WindowHandle window)
{
    State& state = GlobalState();
    WindowHandle top;
    {
        std::lock_guard lock(state.mutex);
        if (window && (!FindLocked(window) || FindLocked(window)->destroying))
            return {};
        // Nothing changes hands, so neither focus message is sent.
        if (state.focus == window)
            return window;
        top = TopLevelLocked(window);
        if (top && state.active == top)
            top = {};
    }
    if (top)
        ActivateWith(top, WA_ACTIVE);
    WindowHandle old;
    {
        std::lock_guard lock(state.mutex);
        // Read again, because the activation messages may have moved the focus or destroyed the
        // window since the first check.
        old = state.focus;
        if (old == window)
            return old;
        if (window && !FindLocked(window))
            return {};
        state.focus = window;
    }
    // Each of the two messages carries the other window's handle in wParam, zero when there is
    // none.
    if (old && IsWindow(old))
        SendMessage(old, WM_KILLFOCUS, static_cast<WParam>(window.value), 0);
    if (window)
        SendMessage(window, WM_SETFOCUS, static_cast<WParam>(old.value), 0);
    return old;
}

WindowHandle GetFocus()
{
    std::lock_guard lock(GlobalState().mutex);
    return GlobalState().focus;
}

WindowHandle SetCapture(WindowHandle window)
{
    State& state = GlobalState();
    WindowHandle old;
    {
        std::lock_guard lock(state.mutex);
        // A null handle is refused as well and leaves the capture where it is; giving it up goes
        // through ReleaseCapture.
        if (!FindLocked(window))
            return {};
        old = state.capture;
        state.capture = window;
    }
    if (old && old != window)
        SendMessage(old, WM_CAPTURECHANGED, 0, HandleToParam(window));
    return old;
}

bool ReleaseCapture()
{
    State& state = GlobalState();
    WindowHandle old;
    {
        std::lock_guard lock(state.mutex);
        old = state.capture;
        // Cleared before the message is sent, so a procedure that calls ReleaseCapture again while
        // handling WM_CAPTURECHANGED finds nothing to release and does not loop.
        state.capture = {};
    }
    if (old)
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

WindowHandle GetCapture()
{
    std::lock_guard lock(GlobalState().mutex);
    return GlobalState().capture;
}

}
