/*
 * Carries messages to windows: it posts and sends them, retrieves them for the calling thread,
 * dispatches them to procedures and runs the timers. One global mutex guards windows and queues,
 * and it is released while window procedures and handed-over work run, so these can call back in.
 * Retrieve is the centre: on each pass it looks at sent calls, posted messages, the quit flag,
 * input, paint and timers in that order, then waits and starts over. WakeQueueLocked ends such a
 * wait, whether the thread sleeps on its queue or in the display back end.
 */
#include "platform/window/WindowSystemInternal.h"

#include "platform/files/Clock.h"
#include "platform/window/Keys.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace nimbrel {

using namespace detail;

namespace {

LResult CallProcedure(const std::shared_ptr<WindowData>& window, const Message& message)
{
    // Call this without the global lock, since procedures use functions that take it. The copy
    // keeps the function alive should the window's procedure be replaced during the call.
    WindowProcedure procedure = window->procedure ? window->procedure : DefaultWindowProcedure;
    return procedure(message);
}

// Runs one call that another thread sent to this one, and lets the sender go on.
void RunSentCall(std::unique_lock<std::mutex>& lock, const std::shared_ptr<SentCall>& call)
{
    // Looked up only now, as the window may have gone while the call was queued. The result is
    // then 0, but the call still counts as done so that the sender goes on. The lock is held on
    // entry and again on return.
    std::shared_ptr<WindowData> window = FindShared(call->message.window);
    lock.unlock();
    LResult result = 0;
    if (call->work)
        call->work();
    else if (window)
        result = CallProcedure(window, call->message);
    lock.lock();
    call->result = result;
    // Separate from done, which also ends the wait when the thread ended without running the call.
    call->ran = true;
    call->done = true;
    WakeQueueLocked(*call->sender);
}

// Queues a call for another thread and waits, under the lock, until that thread ran it or ended.
void HandOverAndWait(std::unique_lock<std::mutex>& lock, const std::shared_ptr<ThreadQueue>& target, const std::shared_ptr<SentCall>& call)
{
    call->sender = CurrentQueue();
    target->sent.push_back(call);
    WakeQueueLocked(*target);
    std::shared_ptr<ThreadQueue> own = call->sender;
    while (!call->done) {
        // Calls sent to this thread meanwhile run here, so two threads sending to each other never lock up.
        if (!own->sent.empty()) {
            // Taken off the queue before it runs: the lock is free meanwhile, and a nested send
            // would otherwise find the same call again.
            auto incoming = own->sent.front();
            own->sent.pop_front();
            RunSentCall(lock, incoming);
            continue;
        }
        // A wake can be for something else, so the loop tests again. Posted messages and input
        // stay queued until the thread next retrieves.
        own->wake.wait(lock);
    }
}

bool InRange(MessageId id, MessageId min, MessageId max)
{
    // Both bounds 0 means no filter on the id.
    return (min == 0 && max == 0) || (id >= min && id <= max);
}

bool Matches(const Message& message, WindowHandle filter, MessageId min, MessageId max)
{
    return (!filter || message.window == filter) && InRange(message.id, min, max);
}

bool TimeReached(uint32_t now, uint32_t due)
{
    // The signed difference survives the wrap of the tick count: now 5 and due 0xFFFFFFFB differ
    // by 10, so the time is reached. It holds as long as the two lie less than 2^31 ms apart.
    return static_cast<int32_t>(now - due) >= 0;
}

// The first window of the queue, in z-order with parents before children, that waits for paint.
WindowData* FindInvalidLocked(WindowData& window, const ThreadQueue& queue, WindowHandle filter)
{
    // Leaves out the whole subtree, as the children of a hidden window are not shown either.
    if (!window.visible || window.destroying)
        return nullptr;
    // A window that fails the filter or belongs to another thread is not returned, but its
    // children are still searched.
    if (window.queue.get() == &queue && !window.update.IsEmpty() && (!filter || filter == window.handle))
        return &window;
    for (WindowHandle handle : window.children)
        if (WindowData* child = FindLocked(handle))
            if (WindowData* found = FindInvalidLocked(*child, queue, filter))
                return found;
    return nullptr;
}

// Fills in the next message for the calling thread. With wait it returns only once it has one;
// without, it answers false when nothing matches. WM_QUIT counts as a message and gives true.
bool Retrieve(Message& message, WindowHandle filter, MessageId min, MessageId max, bool remove, bool wait)
{
    State& state = GlobalState();
    std::shared_ptr<ThreadQueue> queue = CurrentQueue();
    std::unique_lock lock(state.mutex);
    for (;;) {
        // Runs before anything else and whatever the filter, even for a peek, because another
        // thread stands waiting for the answer.
        if (!queue->sent.empty()) {
            auto call = queue->sent.front();
            queue->sent.pop_front();
            RunSentCall(lock, call);
            continue;
        }
        auto& posted = queue->posted;
        if (auto at = std::find_if(posted.begin(), posted.end(), [&](const Message& m) { return Matches(m, filter, min, max); });
            at != posted.end()) {
            message = *at;
            if (remove)
                posted.erase(at);
            return true;
        }
        // Quitting is a flag and not a queued message, so matching posted messages are handed out
        // first. The window filter does not hold it back.
        if (queue->quit && InRange(WM_QUIT, min, max)) {
            message = Message {};
            message.id = WM_QUIT;
            message.wParam = static_cast<WParam>(queue->quitCode);
            if (remove)
                queue->quit = false;
            return true;
        }
        auto& input = queue->input;
        // A real window's events become input as soon as the program has none left,
        // so a program that keeps repainting still hears the finger.
        if (input.empty() && IsDisplayThread()) {
            lock.unlock();
            bool polled = DisplayPollEvents();
            lock.lock();
            // The lock was free meanwhile, so the search begins again with sent calls.
            if (polled)
                continue;
        }
        bool found = false;
        for (auto at = input.begin(); at != input.end();) {
            Message candidate = at->message;
            // The target is settled when the input is retrieved, so keys already waiting follow a
            // focus change made by an earlier message.
            if (at->toFocus) {
                candidate.window = KeyboardTargetLocked(*queue, candidate.window);
                // No window is left to take it.
                if (!candidate.window) {
                    at = input.erase(at);
                    continue;
                }
            }
            if (!Matches(candidate, filter, min, max)) {
                ++at;
                continue;
            }
            message = candidate;
            found = true;
            if (remove)
                input.erase(at);
            break;
        }
        if (found) {
            // Only taking the click activates, and it does so before the program sees the message;
            // a peek that leaves it queued changes nothing.
            if (remove && message.id == WM_LBUTTONDOWN) {
                lock.unlock();
                ActivateForClick(message.window);
            }
            return true;
        }
        // Paint messages are not queued but derived from the update areas. They come only when
        // nothing above matches, and keep coming, removed or not, until the area is empty.
        if (InRange(WM_PAINT, min, max)) {
            for (WindowHandle handle : state.topLevel) {
                WindowData* top = FindLocked(handle);
                if (!top || top->minimized)
                    continue;
                if (WindowData* invalid = FindInvalidLocked(*top, *queue, filter)) {
                    message = Message {};
                    message.window = invalid->handle;
                    message.id = WM_PAINT;
                    message.time = GetTickCount();
                    return true;
                }
            }
        }
        if (InRange(WM_TIMER, min, max)) {
            uint32_t now = GetTickCount();
            WindowData* bestWindow = nullptr;
            uintptr_t bestId = 0;
            // Below 0, so that a timer due at this very moment, 0 ms late, can still win.
            int32_t bestLate = -1;
            for (auto& [value, window] : state.windows) {
                if (window->queue != queue || window->destroying || (filter && filter != window->handle))
                    continue;
                for (auto& [id, timer] : window->timers) {
                    if (!TimeReached(now, timer.due))
                        continue;
                    // The longest overdue goes first: at 130, a timer due at 100 is 30 late and
                    // beats one due at 120.
                    int32_t late = static_cast<int32_t>(now - timer.due);
                    // Equally late ticks go by window age, then id, so runs repeat exactly.
                    bool better = late > bestLate
                        || (late == bestLate && bestWindow
                            && ((window->handle.value & 0xFFFFFFFF) < (bestWindow->handle.value & 0xFFFFFFFF)
                                || (window.get() == bestWindow && id < bestId)));
                    if (better) {
                        bestLate = late;
                        bestWindow = window.get();
                        bestId = id;
                    }
                }
            }
            if (bestWindow) {
                // The lock has been held since the search, so the entry exists and the brackets do
                // not create one.
                Timer& timer = bestWindow->timers[bestId];
                message = Message {};
                message.window = bestWindow->handle;
                message.id = WM_TIMER;
                message.wParam = bestId;
                // DispatchMessage compares this with the timer's procedure before it calls it.
                message.lParam = reinterpret_cast<LParam>(timer.procedure);
                message.time = now;
                // However late the tick, the next one is a whole interval away: one tick pending at most.
                if (remove)
                    timer.due = now + timer.interval;
                return true;
            }
        }
        if (!wait)
            return false;

        if (IsDisplayThread()) {
            // Whatever wakes the queue from here on is seen before the thread waits.
            queue->wakePending = false;
            lock.unlock();
            bool worked = DisplayIdle();
            lock.lock();
            if (worked || TakeScriptHoldEnded())
                continue;
            // Something may have arrived while the lock was free for the idle work.
            if (!queue->sent.empty() || !queue->posted.empty() || !queue->input.empty() || queue->quit)
                continue;
        }
        // UINT32_MAX stands for a wait without end.
        uint32_t limit = IsDisplayThread() ? DisplayWaitLimit() : UINT32_MAX;
        uint32_t due = 0;
        // NextTimerDue takes the same mutex, which a thread cannot lock twice.
        lock.unlock();
        bool hasTimer = NextTimerDue(due);
        lock.lock();
        if (hasTimer) {
            uint32_t now = GetTickCount();
            // Time may have moved on since the question: due 1000 at 1003 must give 0, as the
            // unsigned difference would be a wait of weeks.
            limit = std::min(limit, TimeReached(now, due) ? 0u : due - now);
        }
        if (IsDisplayThread() && DisplayWaitsForEvents()) {
            // A real window's events and this queue's wakes both end the wait.
            if (queue->wakePending)
                continue;
            // Tells WakeQueueLocked that this thread does not sleep on the condition variable and
            // has to be woken through the back end.
            queue->waitsOnDisplay = true;
            lock.unlock();
            DisplayWaitForEvents(limit);
            lock.lock();
            queue->waitsOnDisplay = false;
        } else if (limit == UINT32_MAX) {
            queue->wake.wait(lock);
        } else {
            auto status = queue->wake.wait_for(lock, std::chrono::milliseconds(limit));
            // Reported only when the wait ran its full length with a timer set, not when a wake
            // cut it short.
            if (status == std::cv_status::timeout && hasTimer && IsDisplayThread()) {
                lock.unlock();
                DisplayWaited(limit);
                lock.lock();
            }
        }
    }
}

}

namespace detail {

void WakeQueueLocked(ThreadQueue& queue)
{
    // Remembered for a display thread that is between its last look and its wait; the notification
    // alone would be lost on it.
    queue.wakePending = true;
    queue.wake.notify_all();
    if (queue.waitsOnDisplay) {
        // One back-end wake-up is enough until the thread waits again.
        queue.waitsOnDisplay = false;
        WakeDisplayWaitLocked();
    }
}

// Takes the global lock itself, so the caller must not hold it. Without timers it answers false
// and leaves the argument as it was.
bool NextTimerDue(uint32_t& due)
{
    State& state = GlobalState();
    std::shared_ptr<ThreadQueue> queue = CurrentQueue();
    std::lock_guard lock(state.mutex);
    uint32_t now = GetTickCount();
    bool found = false;
    int64_t best = 0;
    for (auto& [value, window] : state.windows) {
        if (window->queue != queue || window->destroying)
            continue;
        for (auto& [id, timer] : window->timers) {
            // Negative for a timer already late. At 1000, timers due at 990 and 1200 give -10 and
            // 200; the least is raised to 0 below, so the answer is 1000.
            int64_t wait = static_cast<int32_t>(timer.due - now);
            if (!found || wait < best) {
                best = wait;
                found = true;
            }
        }
    }
    if (found)
        due = now + static_cast<uint32_t>(std::max<int64_t>(best, 0));
    return found;
}

// A message stamped with the current time.
Message MakeMessage(WindowHandle handle, MessageId id, WParam wParam = 0, LParam lParam = 0)
{
    Message message;
    message.window = handle;
    message.id = id;
    message.wParam = wParam;
    message.lParam = lParam;
    message.time = GetTickCount();
    return message;
}

// The window, when it can still take posted messages: not being destroyed and
// its thread's queue still running.
WindowData* FindPostTargetLocked(WindowHandle handle)
{
    WindowData* window = FindLocked(handle);
    if (!window || window->destroying || !window->queue->alive)
        return nullptr;
    return window;
}

}

bool PostMessage(WindowHandle handle, MessageId id, WParam wParam, LParam lParam)
{
    // One lock covers the check and the posting, so the window cannot go in between. True means
    // queued, not handled.
    std::lock_guard lock(GlobalState().mutex);
    WindowData* window = FindPostTargetLocked(handle);
    if (!window)
        return false;
    PostLocked(*window, MakeMessage(handle, id, wParam, lParam));
    return true;
}

bool PostRepaintRequest(WindowHandle handle, const Rect* rect)
{
    std::lock_guard lock(GlobalState().mutex);
    WindowData* window = FindPostTargetLocked(handle);
    if (!window)
        return false;
    Message message = MakeMessage(handle, RepaintRequestMessage);
    // The rectangle is copied into the message, so the caller's need not outlive the call.
    if (rect) {
        message.rect = *rect;
        message.hasRect = true;
    }
    PostLocked(*window, message);
    return true;
}

LResult SendMessage(WindowHandle handle, MessageId id, WParam wParam, LParam lParam)
{
    State& state = GlobalState();
    const Message message = MakeMessage(handle, id, wParam, lParam);
    std::unique_lock lock(state.mutex);
    std::shared_ptr<WindowData> window = FindShared(handle);
    if (!window)
        return 0;
    // A window of this thread is called directly, ahead of everything in its queue. Waiting for
    // the own queue would never end.
    if (window->queue->thread == std::this_thread::get_id()) {
        lock.unlock();
        return CallProcedure(window, message);
    }
    if (!window->queue->alive)
        return 0;
    auto call = std::make_shared<SentCall>();
    call->message = message;
    std::shared_ptr<ThreadQueue> target = window->queue;
    // The sender need not keep the window alive while it waits; it holds the target queue instead.
    window.reset();
    HandOverAndWait(lock, target, call);
    // Stays 0 when the window went before its turn.
    return call->result;
}

bool RunOnWindowThread(WindowHandle handle, const std::function<void()>& work)
{
    State& state = GlobalState();
    std::unique_lock lock(state.mutex);
    WindowData* window = FindLocked(handle);
    // Stricter than SendMessage, which still delivers to a window that is being destroyed.
    if (!window || window->destroying)
        return false;
    if (window->queue->thread == std::this_thread::get_id()) {
        lock.unlock();
        work();
        return true;
    }
    if (!window->queue->alive)
        return false;
    auto call = std::make_shared<SentCall>();
    // The message only names the window: RunSentCall runs the work in its place, even if the
    // window has gone by then.
    call->message = MakeMessage(handle, WM_NULL);
    call->work = work;
    std::shared_ptr<ThreadQueue> target = window->queue;
    HandOverAndWait(lock, target, call);
    return call->ran;
}

bool PostOutsideMessage(WindowHandle window, std::u16string_view registeredName, WParam wParam, LParam lParam)
{
    std::optional<MessageId> id = FindRegisteredMessage(registeredName);
    if (!id)
        return false;
    return PostMessage(window, *id, wParam, lParam);
}

bool GetMessage(Message& message, WindowHandle filter, MessageId min, MessageId max)
{
    // The result needs no test, since a waiting Retrieve returns only with a message.
    Retrieve(message, filter, min, max, true, true);
    return message.id != WM_QUIT;
}

bool PeekMessage(Message& message, WindowHandle filter, MessageId min, MessageId max, PeekMode mode)
{
    // True for WM_QUIT as well, so a loop built on peeking has to test the id itself.
    return Retrieve(message, filter, min, max, mode == PeekMode::Remove, false);
}

LResult DispatchMessage(const Message& message)
{
    if (message.id == WM_TIMER && message.lParam != 0) {
        // Only a procedure that this window's timer really holds is called, never
        // an address that arrived in a posted message.
        TimerProcedure procedure = nullptr;
        {
            std::lock_guard lock(GlobalState().mutex);
            WindowData* window = FindLocked(message.window);
            if (window) {
                auto timer = window->timers.find(message.wParam);
                if (timer != window->timers.end() && reinterpret_cast<LParam>(timer->second.procedure) == message.lParam)
                    procedure = timer->second.procedure;
            }
        }
        // Called after the lock is released. If the timer was killed or given another procedure
        // since the message was made, nothing runs.
        if (procedure)
            procedure(message.window, WM_TIMER, message.wParam, message.time);
        return 0;
    }
    std::shared_ptr<WindowData> window;
    {
        std::lock_guard lock(GlobalState().mutex);
        // The shared pointer keeps the window's data alive through the call, even if its procedure
        // destroys the window.
        window = FindShared(message.window);
    }
    return window ? CallProcedure(window, message) : 0;
}

bool TranslateMessage(const Message& message)
{
    if (message.id != WM_KEYDOWN)
        return false;
    char16_t character = CharacterOfKey(static_cast<uint32_t>(message.wParam));
    if (character == 0)
        return false;
    // These four are always made here. For other keys the flag says that the text comes by itself,
    // and making it here too would type it twice.
    bool control = character == 8 || character == 9 || character == 13 || character == 27;
    if (!control && (message.lParam & KeyTextArrivesSeparately))
        return false;
    std::lock_guard lock(GlobalState().mutex);
    WindowData* window = FindLocked(message.window);
    if (!window)
        return false;
    Message typed;
    typed.window = message.window;
    typed.id = WM_CHAR;
    typed.wParam = character;
    typed.lParam = 1;
    typed.time = message.time;
    // The character comes next, ahead of anything else posted meanwhile.
    window->queue->posted.push_front(typed);
    return true;
}

void PostQuitMessage(int exitCode)
{
    std::shared_ptr<ThreadQueue> queue = CurrentQueue();
    std::lock_guard lock(GlobalState().mutex);
    // A second call before the first is retrieved only replaces the exit code; there is still one
    // WM_QUIT.
    queue->quit = true;
    queue->quitCode = exitCode;
    WakeQueueLocked(*queue);
}

LResult DefaultWindowProcedure(const Message& message)
{
    switch (message.id) {
    case WM_CLOSE:
        DestroyWindow(message.window);
        return 0;
    case WM_PAINT:
        // Empties the update area; otherwise Retrieve would find it again and return WM_PAINT
        // without end.
        ValidateRect(message.window, nullptr);
        return 0;
    case RepaintRequestMessage:
        InvalidateRect(message.window, message.hasRect ? &message.rect : nullptr);
        return 0;
    case WM_ACTIVATE:
        if (LowWord(message.wParam) != WA_INACTIVE && !IsMinimized(message.window)) {
            WindowHandle focus = GetFocus();
            // Focus already in the window or one of its children stays there, so activation does
            // not take it from a control.
            if (focus != message.window && !IsChild(message.window, focus))
                SetFocus(message.window);
        }
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return 0;
    }
}

int RunMessageLoop()
{
    Message message;
    while (GetMessage(message)) {
        // Before the dispatch, so the typed character is at the front of the queue when the key's
        // own handling begins.
        TranslateMessage(message);
        DispatchMessage(message);
    }
    return static_cast<int>(message.wParam);
}

uintptr_t SetTimer(WindowHandle handle, uintptr_t id, uint32_t milliseconds, TimerProcedure procedure)
{
    std::lock_guard lock(GlobalState().mutex);
    WindowData* window = FindLocked(handle);
    if (!window || window->destroying)
        return 0;
    // As on the phone: a period under 10 ms would keep the queue busy, one
    // over 0x7FFFFFFF (a negative count passed in) is the longest there is.
    milliseconds = std::clamp<uint32_t>(milliseconds, MinimumTimerPeriod, MaximumTimerPeriod);
    // Setting an id again restarts that timer with the new period and procedure.
    Timer& timer = window->timers[id];
    timer.interval = milliseconds;
    timer.due = GetTickCount() + milliseconds;
    timer.procedure = procedure;
    // A thread already waiting worked out its limit without this timer and has to do so again.
    WakeQueueLocked(*window->queue);
    // 0 means failure, so a timer with id 0 reports 1. It is still stored under 0, which is the id
    // KillTimer needs.
    return id == 0 ? 1 : id;
}

bool KillTimer(WindowHandle handle, uintptr_t id)
{
    std::lock_guard lock(GlobalState().mutex);
    WindowData* window = FindLocked(handle);
    // Ticks are never queued, so nothing else needs clearing; a waiting thread wakes at worst once
    // for nothing.
    return window && window->timers.erase(id) > 0;
}

}
