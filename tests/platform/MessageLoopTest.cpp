/*
 * Drives the window message queue through the ways a message can arrive (sent, posted, injected
 * input, repaint, timer, quit) and checks what comes out and in which order. A typical test makes
 * a window whose Recorder logs what its procedure receives, pumps until idle to get creation out
 * of the way, acts, pumps again and compares the log. Timers run on a headless clock that the
 * tests advance by hand, so a tick falls due at an exact count. Tests with a second thread depend
 * on the receiving thread continuing to retrieve messages, because a send across threads completes
 * only there.
 */
#include "WindowTestSupport.h"

#include "platform/window/Keys.h"
#include "platform/window/Messages.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace nimbrel {
namespace {

using namespace nimbrel::testing;

// Registered while static objects are built, before any test or display exists.
const MessageId g_registeredDuringStartUp = RegisterMessage("NimbrelDoFullScreen");

using MessageLoopTest = HeadlessTest;

TEST_F(MessageLoopTest, RetrievalOrderIsSentPostedInputPaintThenTimers)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 100, 100 });
    PumpUntilIdle();
    // Messages caused by creating the window are dropped, so that the log compared below starts
    // empty.
    recorder.messages.clear();

    // The sources are set up in the reverse of the expected order, timer first and post last, so
    // order of arrival cannot explain the result.
    SetTimer(window, 7, 10);
    Clock().Advance(10);
    InvalidateRect(window, nullptr);
    InjectPointer(PointerAction::Press, { 5, 5 });
    PostMessage(window, WM_USER + 1, 0, 0);

    std::atomic<bool> sent { false };
    std::thread sender([&] {
        SendMessage(window, WM_USER + 5, 0, 0);
        sent = true;
    });
    // Only the sent message matches this filter, yet it is handled first whatever the filter says.
    Message message;
    // The send is handled inside PeekMessage, on this thread. The narrow filter together with
    // NoRemove leaves the posted message, the input, the paint and the timer waiting for
    // PumpUntilIdle.
    while (!sent) {
        PeekMessage(message, {}, WM_USER + 5, WM_USER + 5, PeekMode::NoRemove);
        std::this_thread::yield();
    }
    sender.join();
    PumpUntilIdle();

    std::vector<MessageId> expected { WM_USER + 5, WM_USER + 1, WM_LBUTTONDOWN, WM_PAINT, WM_TIMER };
    EXPECT_EQ(recorder.Ids(), expected);
}

TEST_F(MessageLoopTest, PostedMessagesKeepTheirOrderAndFiltersPickByWindowAndRange)
{
    Recorder first, second;
    WindowHandle a = MakeWindow(first, { 0, 0, 10, 10 });
    WindowHandle b = MakeWindow(second, { 20, 0, 30, 10 });
    PumpUntilIdle();
    PostMessage(a, WM_USER + 1, 1, 0);
    PostMessage(b, WM_USER + 2, 2, 0);
    PostMessage(a, WM_USER + 3, 3, 0);

    Message message;
    // The window filter reaches past the older message for a, and the range filter below takes
    // WM_USER + 3 ahead of WM_USER + 1. A range of 0 to 0 means no filter.
    ASSERT_TRUE(PeekMessage(message, b));
    EXPECT_EQ(message.id, WM_USER + 2u);
    ASSERT_TRUE(PeekMessage(message, {}, WM_USER + 3, WM_USER + 3));
    EXPECT_EQ(message.wParam, 3u);
    // NoRemove only looks, so the next call returns the same message again and takes it; after
    // that the queue is empty.
    ASSERT_TRUE(PeekMessage(message, {}, 0, 0, PeekMode::NoRemove));
    EXPECT_EQ(message.id, WM_USER + 1u);
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.id, WM_USER + 1u);
    EXPECT_FALSE(PeekMessage(message));
}

TEST_F(MessageLoopTest, QuitEndsGetMessageWithTheExitCodeAfterPostedMessages)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    PumpUntilIdle();
    PostMessage(window, WM_USER, 0, 0);
    PostQuitMessage(7);
    Message message;
    EXPECT_TRUE(GetMessage(message));
    EXPECT_EQ(message.id, WM_USER);
    // The quit request waits until the posted message has been retrieved. GetMessage then returns
    // false, with the exit code in wParam.
    EXPECT_FALSE(GetMessage(message));
    EXPECT_EQ(message.wParam, 7u);
}

TEST_F(MessageLoopTest, AWaitingGetMessageWakesForAPostFromAnotherThread)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    PumpUntilIdle();
    std::thread poster([&] {
        // The pause gives the main thread time to be waiting inside GetMessage already. Should the
        // post come first all the same, the expected result does not change.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessage(window, WM_USER + 4, 0, 0);
    });
    Message message;
    EXPECT_TRUE(GetMessage(message));
    EXPECT_EQ(message.id, WM_USER + 4u);
    poster.join();
}

TEST_F(MessageLoopTest, WithoutAScriptAWaitForATimerMovesTheHeadlessClockAsFarAsItWaited)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    PumpUntilIdle();
    uint32_t start = GetTickCount();
    SetTimer(window, 8, 30);
    Message message;
    // Nothing advances the clock here: the wait itself has to move it to the timer's due time. The
    // unsigned difference below stays right even if the tick count wraps.
    EXPECT_TRUE(GetMessage(message));
    EXPECT_EQ(message.id, WM_TIMER);
    EXPECT_GE(GetTickCount() - start, 30u);
}

TEST_F(MessageLoopTest, ConsecutivePointerMovesCoalesceIntoTheLatest)
{
    Recorder recorder;
    MakeWindow(recorder, { 0, 0, 100, 100 });
    PumpUntilIdle();
    recorder.messages.clear();

    InjectPointer(PointerAction::Move, { 1, 1 }); // a finger that does not touch moves nothing
    InjectPointer(PointerAction::Press, { 10, 10 });
    InjectPointer(PointerAction::Move, { 11, 12 });
    InjectPointer(PointerAction::Move, { 20, 22 });
    // The three moves after the press merge into this last one, so the window sees a single move
    // to (30, 32). The release is a different action and ends the run, and the move after it is
    // dropped because nothing is touching any more.
    InjectPointer(PointerAction::Move, { 30, 32 });
    InjectPointer(PointerAction::Release, { 31, 33 });
    InjectPointer(PointerAction::Move, { 40, 40 });
    PumpUntilIdle();

    std::vector<MessageId> expected { WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP };
    ASSERT_EQ(recorder.Ids(), expected);
    EXPECT_EQ(LowSigned(recorder.messages[1].lParam), 30);
    EXPECT_EQ(HighSigned(recorder.messages[1].lParam), 32);
    // The button counts as held during the move and no longer at the release, whose wParam is
    // therefore 0.
    EXPECT_EQ(recorder.messages[1].wParam, MK_LBUTTON);
    EXPECT_EQ(recorder.messages[2].wParam, 0u);
}

TEST_F(MessageLoopTest, MovesSeparatedByAnotherInputDoNotCoalesce)
{
    Recorder recorder;
    MakeWindow(recorder, { 0, 0, 100, 100 });
    PumpUntilIdle();
    recorder.messages.clear();
    InjectPointer(PointerAction::Press, { 10, 10 });
    InjectPointer(PointerAction::Move, { 11, 11 });
    // The key has to keep its place between the two moves. Merging them would carry the second
    // move ahead of the key or the first one behind it.
    InjectKey(VK_UP, false);
    InjectPointer(PointerAction::Move, { 12, 12 });
    PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_MOUSEMOVE), 2u);
}

TEST_F(MessageLoopTest, ResettingATimerRestartsItsInterval)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    PumpUntilIdle();
    recorder.messages.clear();

    EXPECT_EQ(SetTimer(window, 42, 100), 42u);
    Clock().Advance(60);
    // Setting the same id again at 60 moves the due time from 100 to 160. At 120 nothing has
    // fired, although the first interval would be over, and at 160 the single tick arrives.
    SetTimer(window, 42, 100);
    Clock().Advance(60);
    PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_TIMER), 0u);
    Clock().Advance(40);
    PumpUntilIdle();
    ASSERT_EQ(recorder.Count(WM_TIMER), 1u);
    EXPECT_EQ(recorder.Last(WM_TIMER)->wParam, 42u);
}

TEST_F(MessageLoopTest, ALongBlockingHandlerLeavesOneTickPending)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    PumpUntilIdle();
    recorder.messages.clear();
    SetTimer(window, 1, 10);
    recorder.hook = [&](const Message& message) -> std::optional<LResult> {
        // A hundred periods of 10 pass inside the handler, yet only one tick is waiting
        // afterwards: missed ticks are not queued up.
        if (message.id == WM_USER)
            Clock().Advance(1000); // a handler that blocks for a second
        return std::nullopt;
    };
    PostMessage(window, WM_USER, 0, 0);
    PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_TIMER), 1u);
    // After that tick a full period has to pass again: nothing at 9, the second tick at 10.
    Clock().Advance(9);
    PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_TIMER), 1u);
    Clock().Advance(1);
    PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_TIMER), 2u);
}

TEST_F(MessageLoopTest, TimerPeriodsAreClampedAndIdsArePointerSized)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    PumpUntilIdle();
    recorder.messages.clear();
    // A control's own address as its id; a period of 0 would keep the queue busy.
    const uintptr_t id = reinterpret_cast<uintptr_t>(&recorder);
    // A period of 0 is raised to 10, as the checks show: no tick at once or after 9, one after 10.
    // The id comes back whole, so a pointer can serve as one.
    EXPECT_EQ(SetTimer(window, id, 0), id);
    PumpUntilIdle();
    Clock().Advance(9);
    PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_TIMER), 0u);
    Clock().Advance(1);
    PumpUntilIdle();
    ASSERT_EQ(recorder.Count(WM_TIMER), 1u);
    EXPECT_EQ(recorder.Last(WM_TIMER)->wParam, id);
    // A negative count passed in is the longest period there is, not a busy one.
    SetTimer(window, id, static_cast<uint32_t>(-5));
    // Converted to unsigned, -5 is 4294967291. The new period replaces the old one under the same
    // id, so even 100000 brings no further tick.
    Clock().Advance(100000);
    PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_TIMER), 1u);
    KillTimer(window, id);
}

TEST_F(MessageLoopTest, KilledTimersStopAndTimersAreKeptPerWindow)
{
    Recorder first, second;
    WindowHandle a = MakeWindow(first, { 0, 0, 10, 10 });
    WindowHandle b = MakeWindow(second, { 0, 0, 10, 10 });
    PumpUntilIdle();
    SetTimer(a, 5, 10);
    SetTimer(b, 5, 10);
    EXPECT_TRUE(KillTimer(a, 5));
    // The first call already removed the timer, so there is nothing left to kill. The timer of b
    // has the same id and is unaffected.
    EXPECT_FALSE(KillTimer(a, 5));
    Clock().Advance(10);
    PumpUntilIdle();
    EXPECT_EQ(first.Count(WM_TIMER), 0u);
    EXPECT_EQ(second.Count(WM_TIMER), 1u);
}

TEST_F(MessageLoopTest, EquallyLateTicksComeInWindowOrderThenIdOrder)
{
    Recorder first, second;
    std::vector<std::pair<WindowHandle, WParam>> ticks;
    auto hook = [&](const Message& message) -> std::optional<LResult> {
        if (message.id == WM_TIMER)
            ticks.push_back({ message.window, message.wParam });
        return std::nullopt;
    };
    first.hook = hook;
    second.hook = hook;
    WindowHandle a = MakeWindow(first, { 0, 0, 10, 10 });
    WindowHandle b = MakeWindow(second, { 0, 0, 10, 10 });
    PumpUntilIdle();
    // The three timers are set in the order b 2, b 1, a 5 and all fall due at the same moment. The
    // expected list differs from that order, so it must come from sorting by window, then by id.
    SetTimer(b, 2, 10);
    SetTimer(b, 1, 10);
    SetTimer(a, 5, 10);
    Clock().Advance(10);
    PumpUntilIdle();
    std::vector<std::pair<WindowHandle, WParam>> expected { { a, 5 }, { b, 1 }, { b, 2 } };
    EXPECT_EQ(ticks, expected);
}

// A timer procedure is a plain function without captures, so the ids it receives are collected in
// a global, which the test clears before use.
std::vector<uintptr_t> g_callbackIds;
void RecordTick(WindowHandle, MessageId, uintptr_t id, uint32_t) { g_callbackIds.push_back(id); }
void MustNeverRun(WindowHandle, MessageId, uintptr_t, uint32_t) { ADD_FAILURE() << "a forged timer procedure ran"; }

TEST_F(MessageLoopTest, CallbackTimersRunTheirProcedureButNeverAnAddressFromAPostedMessage)
{
    g_callbackIds.clear();
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    PumpUntilIdle();
    recorder.messages.clear();
    SetTimer(window, 1235468, 250, RecordTick);
    // One forged message uses the id of the live timer with another procedure, the next an id that
    // has no timer. The procedure has to come from the timer that was set, not from lParam.
    PostMessage(window, WM_TIMER, 1235468, reinterpret_cast<LParam>(&MustNeverRun));
    PostMessage(window, WM_TIMER, 99, reinterpret_cast<LParam>(&MustNeverRun));
    Clock().Advance(250);
    PumpUntilIdle();
    // A single entry means that the forged message with the live id did not cause an extra run of
    // RecordTick either. The window's own procedure sees no WM_TIMER at all.
    EXPECT_EQ(g_callbackIds, std::vector<uintptr_t> { 1235468 });
    EXPECT_EQ(recorder.Count(WM_TIMER), 0u);
}

TEST_F(MessageLoopTest, SendFromAnotherThreadRunsOnTheWindowsThreadAndReturnsItsResult)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    PumpUntilIdle();
    std::thread::id handledOn;
    recorder.hook = [&](const Message& message) -> std::optional<LResult> {
        if (message.id != WM_USER + 9)
            return std::nullopt;
        handledOn = std::this_thread::get_id();
        return static_cast<LResult>(message.wParam * 2);
    };
    // Zero doubles as "no answer yet" for the loop below, which works because the handler's
    // answer, 21 * 2 = 42, is not zero.
    std::atomic<LResult> result { 0 };
    std::thread sender([&] { result = SendMessage(window, WM_USER + 9, 21, 0); });
    Message message;
    while (result == 0) {
        // Retrieving runs the waiting send on this thread. Blocking in join instead would leave
        // the sender waiting for an answer that never comes.
        PeekMessage(message);
        std::this_thread::yield();
    }
    sender.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST_F(MessageLoopTest, TwoThreadsSendingToEachOtherDoNotLockUp)
{
    Recorder mainRecorder;
    WindowHandle mainWindow = MakeWindow(mainRecorder, { 0, 0, 10, 10 });
    PumpUntilIdle();
    mainRecorder.hook = [](const Message& message) -> std::optional<LResult> {
        return message.id == WM_USER + 2 ? std::optional<LResult>(5) : std::nullopt;
    };

    // Carries the window's handle from the worker to the main thread; 0 means that the window does
    // not exist yet.
    std::atomic<uint64_t> workerWindow { 0 };
    std::atomic<bool> stop { false };
    Recorder workerRecorder;
    workerRecorder.hook = [&](const Message& message) -> std::optional<LResult> {
        if (message.id == WM_USER + 1)
            return SendMessage(mainWindow, WM_USER + 2, 0, 0) + 1; // sends back while the main thread waits
        return std::nullopt;
    };
    std::thread worker([&] {
        WindowCreation creation;
        creation.style = 0;
        creation.bounds = { 0, 0, 5, 5 };
        creation.procedure = RecordingProcedure;
        creation.userData = &workerRecorder;
        // Created on the worker thread, so the window's procedure runs there and sends to it have
        // to cross threads.
        workerWindow = CreateWindow(creation).value;
        Message message;
        while (!stop) {
            while (PeekMessage(message))
                DispatchMessage(message);
            std::this_thread::yield();
        }
        // The worker destroys its window itself before it ends, since a window belongs to the
        // thread that created it.
        DestroyWindow(WindowHandle { workerWindow });
    });
    while (workerWindow == 0)
        std::this_thread::yield();
    // While this call waits, the worker's handler sends back to the main window, and the main
    // thread must serve that send from inside its own wait. It answers 5, the worker adds 1, and 6
    // comes back.
    EXPECT_EQ(SendMessage(WindowHandle { workerWindow }, WM_USER + 1, 0, 0), 6);
    EXPECT_EQ(mainRecorder.Count(WM_USER + 2), 1u);
    stop = true;
    worker.join();
}

TEST_F(MessageLoopTest, KeysGoToTheFocusedWindowAndTranslateToCharacters)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    PumpUntilIdle();
    ASSERT_EQ(GetFocus(), window);
    recorder.messages.clear();

    InjectKey(VK_BACK, false);
    InjectKey(VK_BACK, true);
    InjectKey('A', false);
    TypeText(u"h\u00e9");
    PumpUntilIdle();

    // Backspace down gives a key and a character message, its release only a key message. The A
    // key gives a key message and a lower-case "a", as no shift is held. TypeText gives characters
    // alone, with no key messages.
    std::vector<MessageId> expected { WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_CHAR, WM_CHAR, WM_CHAR };
    ASSERT_EQ(recorder.Ids(), expected);
    EXPECT_EQ(recorder.messages[1].wParam, 8u);
    EXPECT_EQ(recorder.messages[4].wParam, static_cast<WParam>(u'a'));
    EXPECT_EQ(recorder.messages[5].wParam, static_cast<WParam>(u'h'));
    EXPECT_EQ(recorder.messages[6].wParam, 0xE9u);
}

TEST_F(MessageLoopTest, RegisteredMessagesAreStableAndAboveTheFixedRange)
{
    MessageId first = RegisterMessage(u"NimbrelNewSMS");
    EXPECT_GE(first, FirstRegisteredMessage);
    // A name has one id whether it is given as narrow or wide text and whatever its letter case.
    // An empty name gets 0, which is not a usable id.
    EXPECT_EQ(RegisterMessage("NimbrelNewSMS"), first);
    EXPECT_EQ(RegisterMessage(u"nimbrelnewsms"), first);
    EXPECT_NE(RegisterMessage(u"g_nblGoToSms"), first);
    EXPECT_EQ(RegisterMessage(u""), 0u);
    EXPECT_TRUE(IsRegisteredMessage(first));
    EXPECT_FALSE(IsRegisteredMessage(RepaintRequestMessage));
    EXPECT_GE(g_registeredDuringStartUp, FirstRegisteredMessage);
    // The id handed out while static objects were built is still valid here, so the table of names
    // must be usable that early and must survive the set-up of each test.
    EXPECT_EQ(RegisterMessage(u"NimbrelDoFullScreen"), g_registeredDuringStartUp);
    EXPECT_FALSE(FindRegisteredMessage(u"NeverRegisteredAnywhere").has_value());
}

TEST_F(MessageLoopTest, FromOutsideOnlyRegisteredNamesWithScalarsReachAWindow)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    PumpUntilIdle();
    recorder.messages.clear();
    // The name has to be registered before the post, because names that are not registered are
    // refused.
    MessageId goToSms = RegisterMessage(u"g_nblGoToSms");

    EXPECT_TRUE(PostOutsideMessage(window, u"g_nblGoToSms", 3, 4));
    EXPECT_FALSE(PostOutsideMessage(window, u"NotARegisteredName", 0, 0));
    EXPECT_FALSE(PostOutsideMessage(window, u"", 0, 0));
    // A handle that belongs to no window is refused even though the name is a registered one.
    EXPECT_FALSE(PostOutsideMessage(WindowHandle { window.value + 1000 }, u"g_nblGoToSms", 0, 0));
    PumpUntilIdle();
    // Exactly one message arrived, so the refused posts left nothing in the queue. It carries the
    // two numbers and no rectangle.
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].id, goToSms);
    EXPECT_EQ(recorder.messages[0].wParam, 3u);
    EXPECT_FALSE(recorder.messages[0].hasRect);
}

}
}
