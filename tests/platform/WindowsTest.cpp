/*
 * Pins down how windows behave: their lifetime, focus, activation, pointer input, painting,
 * presentation and the screen around them. A typical test makes windows with recorders, pumps the
 * queue and clears the recorders so that creation noise is gone, then acts and compares messages,
 * window state or pixels of the screen frame. Checks made before the next pump show what has to
 * happen inside the call itself; checks after it cover what may travel through the queue. Time
 * comes from a virtual clock that presenting moves on, so the results do not depend on the speed
 * of the machine.
 */
#include "WindowTestSupport.h"

#include "platform/files/Screen.h"
#include "platform/window/Shell.h"

#include <functional>
#include <optional>
#include <thread>

namespace nimbrel {
namespace {

using namespace nimbrel::testing;

using WindowsTest = HeadlessTest;

TEST_F(WindowsTest, CreationDeliversCreateSizeAndMoveBeforeReturning)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 10, 20, 110, 220 });
    ASSERT_TRUE(window);
    // Nothing has been pumped yet, so these messages were sent from inside the creation call. More
    // may follow, but the first three have a fixed order.
    ASSERT_GE(recorder.messages.size(), 3u);
    EXPECT_EQ(recorder.messages[0].id, WM_CREATE);
    EXPECT_EQ(recorder.messages[1].id, WM_SIZE);
    // WM_SIZE carries the width in the low half and the height in the high half: 110 - 10 = 100
    // and 220 - 20 = 200.
    EXPECT_EQ(LowSigned(recorder.messages[1].lParam), 100);
    EXPECT_EQ(HighSigned(recorder.messages[1].lParam), 200);
    EXPECT_EQ(recorder.messages[2].id, WM_MOVE);
    EXPECT_EQ(GetWindowRect(window), (Rect { 10, 20, 110, 220 }));
    EXPECT_EQ(GetClientRect(window), (Rect { 0, 0, 100, 200 }));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetActiveWindow(), window);
}

TEST_F(WindowsTest, ACreateHandlerThatRefusesCancelsTheWindow)
{
    Recorder recorder;
    recorder.hook = [](const Message& message) -> std::optional<LResult> {
        // Answering WM_CREATE with -1 refuses the window; the other messages go on to the default
        // procedure.
        return message.id == WM_CREATE ? std::optional<LResult>(-1) : std::nullopt;
    };
    EXPECT_FALSE(MakeWindow(recorder, { 0, 0, 10, 10 }));
    // The window had already seen WM_CREATE, so it still gets one WM_DESTROY in which to undo what
    // it set up.
    EXPECT_EQ(recorder.Count(WM_DESTROY), 1u);
}

TEST_F(WindowsTest, NullStaleAndForeignHandlesFailWithoutSideEffects)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    // Differs from a live handle in one bit, so it is not null and yet must not be taken for that
    // window.
    WindowHandle foreign { window.value ^ (uint64_t(1) << 40) };
    Recorder gone;
    WindowHandle stale = MakeWindow(gone, { 0, 0, 10, 10 });
    ASSERT_TRUE(DestroyWindow(stale));
    // Creation and destruction leave messages behind; they are handled and cleared here so that
    // whatever is recorded later comes from the calls with bad handles.
    PumpUntilIdle();
    recorder.messages.clear();

    for (WindowHandle bad : { WindowHandle {}, stale, foreign }) {
        SCOPED_TRACE(bad.value);
        EXPECT_FALSE(IsWindow(bad));
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_FALSE(PostMessage(bad, WM_USER, 0, 0));
        EXPECT_FALSE(PostRepaintRequest(bad, nullptr));
        EXPECT_EQ(SendMessage(bad, WM_USER, 0, 0), 0);
        EXPECT_EQ(SetTimer(bad, 1, 10), 0u);
        EXPECT_FALSE(InvalidateRect(bad, nullptr));
        EXPECT_FALSE(ShowWindow(bad, ShowCommand::Hide));
        EXPECT_FALSE(MoveWindow(bad, { 0, 0, 1, 1 }));
        EXPECT_FALSE(SetWindowUserData(bad, &recorder));
        EXPECT_EQ(GetWindowUserData(bad), nullptr);
        EXPECT_FALSE(SetCapture(bad));
        if (bad) { // a null handle is how focus is taken away from every window
            EXPECT_FALSE(SetFocus(bad));
        }
        Surface surface(4, 4);
        EXPECT_FALSE(PresentSurface(bad, surface, { 0, 0, 4, 4 }));
    }
    // A call that had queued something in spite of failing would show up here, in the recorder of
    // the window that is still alive.
    PumpUntilIdle();
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(WindowsTest, OnlyTheOwningThreadCanDestroyAWindow)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    // Starts as true so that only the refused call on the other thread can turn it false.
    bool destroyed = true;
    std::thread other([&] { destroyed = DestroyWindow(window); });
    other.join();
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(recorder.Count(WM_DESTROY), 0u);
}

TEST_F(WindowsTest, AWindowCanDestroyItselfInsideItsOwnHandler)
{
    Recorder parentRecorder, childRecorder;
    WindowHandle window = MakeWindow(parentRecorder, { 0, 0, 50, 50 });
    WindowHandle child = MakeWindow(childRecorder, { 0, 0, 10, 10 }, WS_VISIBLE | WS_CHILD, window);
    // Answers WM_USER itself, so the default procedure is not run for a handle that has just been
    // destroyed.
    parentRecorder.hook = [&](const Message& message) -> std::optional<LResult> {
        if (message.id == WM_USER) {
            EXPECT_TRUE(DestroyWindow(message.window));
            EXPECT_FALSE(DestroyWindow(message.window)); // a second time does nothing
            // The handle is dead as soon as DestroyWindow returns, although the window's procedure
            // is still on the stack.
            EXPECT_FALSE(IsWindow(message.window));
            return 0;
        }
        return std::nullopt;
    };
    PostMessage(window, WM_USER, 0, 0);
    // Queued before the first message is handled, so it is waiting when the window goes away.
    PostMessage(window, WM_USER + 1, 0, 0);
    PumpUntilIdle();
    EXPECT_FALSE(IsWindow(window));
    // The child goes with its parent, and the counts below show that each of the two is told once.
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(parentRecorder.Count(WM_DESTROY), 1u);
    EXPECT_EQ(parentRecorder.Count(WM_NCDESTROY), 1u);
    EXPECT_EQ(childRecorder.Count(WM_DESTROY), 1u);
    EXPECT_EQ(parentRecorder.Count(WM_USER + 1), 0u); // what was queued for it is dropped
}

TEST_F(WindowsTest, CloseDestroysByDefault)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    // There is no hook, so the recording procedure hands WM_CLOSE to the default one, and that
    // destroys the window.
    PostMessage(window, WM_CLOSE, 0, 0);
    PumpUntilIdle();
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowsTest, FocusChangesSendKillFocusThenSetFocus)
{
    Recorder parentRecorder, firstRecorder, secondRecorder;
    WindowHandle window = MakeWindow(parentRecorder, { 0, 0, 100, 100 });
    WindowHandle first = MakeWindow(firstRecorder, { 0, 0, 10, 10 }, WS_VISIBLE | WS_CHILD, window);
    WindowHandle second = MakeWindow(secondRecorder, { 10, 0, 20, 10 }, WS_VISIBLE | WS_CHILD, window);
    // The top-level window took the focus when it was created; making the children did not move
    // it.
    EXPECT_EQ(GetFocus(), window);

    // SetFocus returns the window that had the focus before the call.
    EXPECT_EQ(SetFocus(first), window);
    EXPECT_EQ(SetFocus(second), first);
    ASSERT_NE(firstRecorder.Last(WM_KILLFOCUS), nullptr);
    // Each notification names the other side: WM_KILLFOCUS the window that gains the focus,
    // WM_SETFOCUS the one that lost it.
    EXPECT_EQ(firstRecorder.Last(WM_KILLFOCUS)->wParam, second.value);
    ASSERT_NE(secondRecorder.Last(WM_SETFOCUS), nullptr);
    EXPECT_EQ(secondRecorder.Last(WM_SETFOCUS)->wParam, first.value);
    // The parent lost the focus once, to the first child. The move from one child to the other
    // does not concern it.
    EXPECT_EQ(parentRecorder.Count(WM_KILLFOCUS), 1u);
    EXPECT_EQ(GetFocus(), second);

    // A hidden window keeps no focus: its parent takes it, with both notifications.
    ShowWindow(second, ShowCommand::Hide);
    EXPECT_EQ(GetFocus(), window);
    EXPECT_EQ(secondRecorder.Count(WM_KILLFOCUS), 1u);
    ASSERT_NE(parentRecorder.Last(WM_SETFOCUS), nullptr);
    EXPECT_EQ(parentRecorder.Last(WM_SETFOCUS)->wParam, second.value);

    // A hidden top-level window leaves the focus to nobody.
    ShowWindow(window, ShowCommand::Hide);
    EXPECT_FALSE(GetFocus());
}

TEST_F(WindowsTest, ActivationMovesBetweenTopLevelWindowsAndAPressActivates)
{
    Recorder firstRecorder, secondRecorder;
    WindowHandle first = MakeWindow(firstRecorder, { 0, 0, 100, 100 });
    WindowHandle second = MakeWindow(secondRecorder, { 200, 0, 300, 100 });
    // Creating a visible top-level window activates it at once, and the one active before has been
    // told so without any pumping.
    EXPECT_EQ(GetActiveWindow(), second);
    ASSERT_NE(firstRecorder.Last(WM_ACTIVATE), nullptr);
    EXPECT_EQ(LowWord(firstRecorder.Last(WM_ACTIVATE)->wParam), WA_INACTIVE);
    PumpUntilIdle();

    // The point 50,50 lies in the first window only, as the second starts at x = 200.
    InjectPointer(PointerAction::Press, { 50, 50 });
    InjectPointer(PointerAction::Release, { 50, 50 });
    PumpUntilIdle();
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetFocus(), first);
    // The low word of wParam tells a press (WA_CLICKACTIVE) from an activation made by code
    // (WA_ACTIVE).
    EXPECT_EQ(LowWord(firstRecorder.Last(WM_ACTIVATE)->wParam), WA_CLICKACTIVE);
    EXPECT_EQ(LowWord(secondRecorder.Last(WM_ACTIVATE)->wParam), WA_INACTIVE);

    DestroyWindow(first);
    // Activation passes to the remaining window when the active one is destroyed.
    EXPECT_EQ(GetActiveWindow(), second);
}

TEST_F(WindowsTest, CaptureSendsEveryPointerMessageToTheCapturingWindow)
{
    Recorder leftRecorder, rightRecorder;
    WindowHandle left = MakeWindow(leftRecorder, { 0, 0, 100, 100 });
    WindowHandle right = MakeWindow(rightRecorder, { 100, 0, 200, 100 });
    PumpUntilIdle();
    leftRecorder.messages.clear();
    rightRecorder.messages.clear();

    // SetCapture returns the previous holder, and there was none.
    EXPECT_FALSE(SetCapture(left));
    // The three points lie over the right window, whose x runs from 100 to 200, yet the left one
    // must get them.
    InjectPointer(PointerAction::Press, { 150, 10 });
    InjectPointer(PointerAction::Move, { 160, 20 });
    InjectPointer(PointerAction::Release, { 170, 30 });
    PumpUntilIdle();
    EXPECT_EQ(rightRecorder.Count(WM_LBUTTONDOWN) + rightRecorder.Count(WM_MOUSEMOVE) + rightRecorder.Count(WM_LBUTTONUP), 0u);
    ASSERT_NE(leftRecorder.Last(WM_LBUTTONUP), nullptr);
    // The left window starts at 0,0, so x stays 170 although the window is only 100 wide;
    // positions outside it are not clamped.
    EXPECT_EQ(LowSigned(leftRecorder.Last(WM_LBUTTONUP)->lParam), 170); // client coordinates of the capturing window

    EXPECT_EQ(SetCapture(right), left);
    // The window that loses the capture is told during the call, whether another window takes it
    // or it is released.
    EXPECT_EQ(leftRecorder.Count(WM_CAPTURECHANGED), 1u);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(rightRecorder.Count(WM_CAPTURECHANGED), 1u);
    EXPECT_FALSE(GetCapture());
}

TEST_F(WindowsTest, InvalidationUnitesIntoOnePaintOfTheCommonRectangle)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 100, 100 });
    // The first paint has to be over, or the whole window would still be invalid and hide the
    // union checked below.
    PumpUntilIdle();
    recorder.messages.clear();

    Rect first { 10, 10, 20, 20 };
    Rect second { 50, 40, 60, 200 };
    InvalidateRect(window, &first);
    // Invalidating is allowed from a thread that does not own the window.
    std::thread worker([&] { InvalidateRect(window, &second); });
    worker.join();
    Rect update;
    ASSERT_TRUE(GetUpdateRect(window, update));
    // The union runs from the smaller left and top (10, 10) to the larger right and bottom (60,
    // 200), and the bottom is then cut to the window's height of 100.
    EXPECT_EQ(update, (Rect { 10, 10, 60, 100 }));

    Rect painted;
    recorder.hook = [&](const Message& message) -> std::optional<LResult> {
        if (message.id != WM_PAINT)
            return std::nullopt;
        // BeginPaint hands over the collected rectangle. Two invalidations led to one WM_PAINT,
        // and after the paint no update rectangle is left.
        painted = BeginPaint(message.window);
        EndPaint(message.window);
        return 0;
    };
    PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_PAINT), 1u);
    EXPECT_EQ(painted, (Rect { 10, 10, 60, 100 }));
    EXPECT_FALSE(GetUpdateRect(window, update));
}

TEST_F(WindowsTest, RepaintRequestCarriesItsRectangleByValue)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 100, 100 });
    PumpUntilIdle();

    // Allocated on the heap so that it can be changed and freed while the request is still queued.
    Rect* request = new Rect { 5, 6, 7, 8 };
    std::thread worker([&] { PostRepaintRequest(window, request); });
    worker.join();
    *request = { 90, 90, 100, 100 }; // the worker's rectangle changes and goes away before the message is handled
    delete request;
    Message message;
    // Takes out just this one message. A full pump would go on to the paint and use up the update
    // rectangle that is read below.
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.id, RepaintRequestMessage);
    EXPECT_TRUE(message.hasRect);
    // The rectangle travels in the message itself, marked by hasRect; wParam does not carry its
    // address.
    EXPECT_EQ(message.wParam, 0u);
    DispatchMessage(message);
    Rect update;
    ASSERT_TRUE(GetUpdateRect(window, update));
    EXPECT_EQ(update, (Rect { 5, 6, 7, 8 }));
}

TEST_F(WindowsTest, ARepaintRequestWithAValueInWParamRepaintsTheWholeWindow)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 100, 100 });
    PumpUntilIdle();
    // What a registry watch posts: the signal strength, never a rectangle.
    PostMessage(window, RepaintRequestMessage, 0x12345678, 0);
    Message message;
    ASSERT_TRUE(PeekMessage(message));
    // Whether a rectangle came along is told by hasRect and not by wParam, so a nonzero number
    // there is not read as an address. Without a rectangle the whole 100x100 client area becomes
    // invalid.
    EXPECT_FALSE(message.hasRect);
    DispatchMessage(message);
    Rect update;
    ASSERT_TRUE(GetUpdateRect(window, update));
    EXPECT_EQ(update, (Rect { 0, 0, 100, 100 }));
}

TEST_F(WindowsTest, PresentingCopiesOnlyTheGivenRegionAndAdvancesTheClockOneFrame)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 10, 20, 110, 120 });
    PumpUntilIdle();
    Surface surface(100, 100);
    // Gives each pixel a value of its own, from 1 at 0,0 to 99 * 100 + 99 + 1 = 10000 in the last
    // corner. None is 0, so a 0 on the screen means that nothing was copied there.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            surface.SetPixel(x, y, static_cast<Pixel565>(y * 100 + x + 1));
    uint32_t before = GetTickCount();
    ASSERT_TRUE(PresentSurface(window, surface, { 5, 5, 15, 10 }));
    // One presented frame moves the virtual clock on by 16 ticks.
    EXPECT_EQ(GetTickCount() - before, 16u);

    const Surface& frame = ScreenFrame();
    // The window starts at 10,20, so the region 5,5 to 15,10 lands on screen x 15 to 24 and y 25
    // to 29. Right and bottom are exclusive: the first two checks take opposite corners, the other
    // three the pixels just outside.
    EXPECT_EQ(frame.PixelAt(15, 25), surface.PixelAt(5, 5));
    EXPECT_EQ(frame.PixelAt(24, 29), surface.PixelAt(14, 9));
    EXPECT_EQ(frame.PixelAt(25, 29), 0);
    EXPECT_EQ(frame.PixelAt(15, 30), 0);
    EXPECT_EQ(frame.PixelAt(14, 25), 0);
}

TEST_F(WindowsTest, ShapeLimitsPresentationAndHitTesting)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 100, 100 });
    PumpUntilIdle();
    recorder.messages.clear();
    // Keeps only the left half of the window, x 0 to 49, and the checks at 49 and 50 sit on either
    // side of that edge.
    ASSERT_TRUE(SetWindowRegion(window, { { 0, 0, 50, 100 } }));
    Surface surface(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            surface.SetPixel(x, y, 0xFFFF);
    PresentSurface(window, surface, { 0, 0, 100, 100 });
    EXPECT_EQ(ScreenFrame().PixelAt(49, 50), 0xFFFF);
    EXPECT_EQ(ScreenFrame().PixelAt(50, 50), 0);
    EXPECT_EQ(WindowFromPoint({ 49, 50 }), window);
    EXPECT_FALSE(WindowFromPoint({ 60, 50 }));
    // This point is inside the window's bounds but outside its shape, so the press passes it by.
    InjectPointer(PointerAction::Press, { 60, 50 });
    InjectPointer(PointerAction::Release, { 60, 50 });
    PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_LBUTTONDOWN), 0u);
}

TEST_F(WindowsTest, AWindowInFrontKeepsItsPixelsWhenOneBehindPresents)
{
    Recorder backRecorder, frontRecorder;
    WindowHandle back = MakeWindow(backRecorder, { 0, 0, 100, 100 });
    MakeWindow(frontRecorder, { 50, 0, 100, 100 });
    PumpUntilIdle();
    Surface surface(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            surface.SetPixel(x, y, 0x1234);
    PresentSurface(back, surface, { 0, 0, 100, 100 });
    EXPECT_EQ(ScreenFrame().PixelAt(10, 10), 0x1234);
    // The front window covers x 50 to 99 and has presented nothing itself, so 0 here means that
    // the pixels of the back window were held off.
    EXPECT_EQ(ScreenFrame().PixelAt(60, 10), 0);
}

TEST_F(WindowsTest, HidingAWindowAsksTheOnesBelowToRepaintAndStopsItsInput)
{
    Recorder backRecorder, frontRecorder;
    WindowHandle back = MakeWindow(backRecorder, { 0, 0, 100, 100 });
    WindowHandle front = MakeWindow(frontRecorder, { 20, 20, 40, 40 });
    PumpUntilIdle();
    EXPECT_TRUE(ShowWindow(front, ShowCommand::Hide));
    EXPECT_FALSE(IsWindowVisible(front));
    Rect update;
    ASSERT_TRUE(GetUpdateRect(back, update));
    // A union that equals the update rectangle means that the uncovered area lies within it; a
    // larger update would be fine too.
    EXPECT_EQ(update.Union({ 20, 20, 40, 40 }), update);
    EXPECT_EQ(GetActiveWindow(), back);
    EXPECT_EQ(WindowFromPoint({ 30, 30 }), back);
}

TEST_F(WindowsTest, ChildWindowsSitInTheirParentsClientArea)
{
    Recorder parentRecorder, childRecorder;
    WindowHandle parent = MakeWindow(parentRecorder, { 10, 10, 110, 110 });
    WindowHandle child = MakeWindow(childRecorder, { 5, 5, 25, 25 }, WS_VISIBLE | WS_CHILD, parent);
    EXPECT_TRUE(IsChild(parent, child));
    EXPECT_EQ(GetParent(child), parent);
    // The child's bounds count from its parent's client area: 10 + 5 = 15 and 10 + 25 = 35. Going
    // the other way, screen point 20,20 becomes 5,5 in the child.
    EXPECT_EQ(GetWindowRect(child), (Rect { 15, 15, 35, 35 }));
    EXPECT_EQ(WindowFromPoint({ 20, 20 }), child);
    EXPECT_EQ(WindowFromPoint({ 50, 50 }), parent);
    EXPECT_EQ(ScreenToClient(child, { 20, 20 }), (Point { 5, 5 }));
    ShowWindow(parent, ShowCommand::Hide);
    // The child was not hidden itself; a window counts as visible only while its parent is.
    EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(WindowsTest, MovingAndResizingSendsMoveAndSize)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 10, 10 });
    recorder.messages.clear();
    // Same 10x10 size at a new place, so only WM_MOVE is sent. The next call keeps the place and
    // widens the window to 20, which sends only WM_SIZE, and repeating it sends nothing.
    EXPECT_TRUE(MoveWindow(window, { 5, 5, 15, 15 }));
    EXPECT_EQ(recorder.Ids(), std::vector<MessageId> { WM_MOVE });
    recorder.messages.clear();
    EXPECT_TRUE(MoveWindow(window, { 5, 5, 25, 15 }));
    EXPECT_EQ(recorder.Ids(), std::vector<MessageId> { WM_SIZE });
    recorder.messages.clear();
    EXPECT_TRUE(MoveWindow(window, { 5, 5, 25, 15 }));
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(WindowsTest, FindWindowByClassAndTitle)
{
    Recorder first, second;
    WindowHandle a = MakeWindow(first, { 0, 0, 10, 10 }, WS_VISIBLE, {}, u"contact_NBL_CLASSNimbrel.exe");
    MakeWindow(second, { 0, 0, 10, 10 }, WS_VISIBLE, {}, u"other");
    SetWindowText(a, u"Contacts");
    EXPECT_EQ(FindWindow(u"contact_NBL_CLASSNimbrel.exe"), a);
    EXPECT_EQ(FindWindow(u"contact_NBL_CLASSNimbrel.exe", u"Contacts"), a);
    // When a title is given it has to match along with the class.
    EXPECT_FALSE(FindWindow(u"contact_NBL_CLASSNimbrel.exe", u"Other"));
    EXPECT_EQ(GetWindowText(a), u"Contacts");
}

TEST_F(WindowsTest, RotationSwapsTheScreenAndTellsTheWindows)
{
    Recorder recorder;
    MakeWindow(recorder, { 0, 0, 480, 640 });
    PumpUntilIdle();
    recorder.messages.clear();
    // The work area leaves out a strip of 52 at the top and another at the bottom: 640 - 52 = 588.
    EXPECT_EQ(WorkArea(), (Rect { 0, 52, 480, 588 }));
    EXPECT_FALSE(IsScreenLandscape());
    RotateScreen();
    PumpUntilIdle();
    EXPECT_EQ(ScreenSize(), (Size { 640, 480 }));
    EXPECT_EQ(ScreenFrame().Dimensions(), (Size { 640, 480 }));
    EXPECT_TRUE(IsScreenLandscape());
    ASSERT_NE(recorder.Last(WM_SETTINGCHANGE), nullptr);
    EXPECT_EQ(recorder.Last(WM_SETTINGCHANGE)->wParam, SETTINGCHANGE_RESET);
    // The input panel is laid out again for the new width of 640.
    EXPECT_EQ(InputPanelRect().right, 640);
}

TEST_F(WindowsTest, TheTaskBarAndInputPanelFollowTheScreenSize)
{
    struct Case {
        Size screen;
        int taskBar;
        Rect panel;
    };
    // The bar is 52 high on the larger screens and 26 on 240x320. The panel ends where the lower
    // bar begins and is 160 or 80 high: 640 - 52 = 588 and 588 - 160 = 428, or 320 - 26 = 294 and
    // 294 - 80 = 214.
    const Case cases[] = {
        { { 480, 640 }, 52, { 0, 428, 480, 588 } },
        { { 240, 320 }, 26, { 0, 214, 240, 294 } },
        { { 640, 480 }, 52, { 0, 268, 640, 428 } },
    };
    for (const Case& c : cases) {
        // The fixture has started a display already. It is stopped and the new size set before the
        // next start, which builds the screen frame from that size.
        StopDisplay();
        SetScreenSize(c.screen);
        DisplayOptions options;
        options.backend = BackendKind::Headless;
        options.scriptPath = "";
        StartDisplay(options);
        EXPECT_EQ(TaskBarHeight(), c.taskBar);
        EXPECT_EQ(WorkArea(), (Rect { 0, c.taskBar, c.screen.width, c.screen.height - c.taskBar }));
        EXPECT_EQ(InputPanelRect(), c.panel);
        EXPECT_EQ(ScreenFrame().Dimensions(), c.screen);
    }
}

TEST_F(WindowsTest, AMinimizedWindowIsNotPaintedNorHitAndComesBackWhole)
{
    Recorder recorder;
    WindowHandle window = MakeWindow(recorder, { 0, 0, 50, 50 });
    PumpUntilIdle();
    recorder.messages.clear();
    ShowWindow(window, ShowCommand::Minimize);
    EXPECT_TRUE(IsMinimized(window));
    ASSERT_NE(recorder.Last(WM_SIZE), nullptr);
    EXPECT_EQ(recorder.Last(WM_SIZE)->wParam, SIZE_MINIMIZED);
    // There is no other window to take over, so none is active.
    EXPECT_FALSE(GetActiveWindow());
    // This invalidation is held back while the window is minimized; showing the window again leads
    // to a single paint.
    InvalidateRect(window, nullptr);
    EXPECT_FALSE(WindowFromPoint({ 10, 10 }));
    PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_PAINT), 0u);
    ShowWindow(window, ShowCommand::Show);
    EXPECT_EQ(recorder.Last(WM_SIZE)->wParam, SIZE_RESTORED);
    EXPECT_EQ(GetActiveWindow(), window);
    PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_PAINT), 1u);
}

// A hook that paints the dirty part of its window in one colour and presents it.
std::function<std::optional<LResult>(const Message&)> PaintIn(Pixel565 color)
{
    // The colour is captured by value because the hook is used long after this call has returned.
    return [color](const Message& message) -> std::optional<LResult> {
        if (message.id != WM_PAINT)
            return std::nullopt;
        const Rect dirty = BeginPaint(message.window);
        const Rect client = GetClientRect(message.window);
        Surface surface(client.Width(), client.Height());
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x)
                surface.SetPixel(x, y, color);
        // The whole surface is filled, but only the dirty part reaches the screen, and that
        // happens before EndPaint closes the paint.
        PresentSurface(message.window, surface, dirty);
        EndPaint(message.window);
        return 0;
    };
}

TEST_F(WindowsTest, BringingAMinimizedWindowToTheFrontRestoresRaisesActivatesAndRepaintsIt)
{
    Recorder backRecorder, frontRecorder;
    backRecorder.hook = PaintIn(0x1111);
    frontRecorder.hook = PaintIn(0x2222);
    // Both windows cover the same area, so the colour at 10,10 tells which of them is in front.
    WindowHandle back = MakeWindow(backRecorder, { 0, 0, 50, 50 });
    WindowHandle front = MakeWindow(frontRecorder, { 0, 0, 50, 50 });
    PumpUntilIdle();
    ShowWindow(back, ShowCommand::Minimize);
    PumpUntilIdle();
    ASSERT_EQ(ScreenFrame().PixelAt(10, 10), 0x2222);
    backRecorder.messages.clear();

    // Restoring, raising and activating are finished when the call returns; only the new pixels
    // wait for the pump below, which delivers the paint.
    EXPECT_TRUE(SetForegroundWindow(back));
    EXPECT_FALSE(IsMinimized(back));
    EXPECT_TRUE(IsWindowVisible(back));
    EXPECT_EQ(GetActiveWindow(), back);
    EXPECT_EQ(WindowFromPoint({ 10, 10 }), back);
    ASSERT_NE(backRecorder.Last(WM_SIZE), nullptr);
    EXPECT_EQ(backRecorder.Last(WM_SIZE)->wParam, SIZE_RESTORED);
    ASSERT_NE(backRecorder.Last(WM_ACTIVATE), nullptr);
    EXPECT_EQ(LowWord(backRecorder.Last(WM_ACTIVATE)->wParam), WA_ACTIVE);
    PumpUntilIdle();
    EXPECT_EQ(ScreenFrame().PixelAt(10, 10), 0x1111);

    // Once in front and active, bringing it forward again says nothing.
    backRecorder.messages.clear();
    EXPECT_TRUE(SetForegroundWindow(back));
    PumpUntilIdle();
    EXPECT_TRUE(backRecorder.messages.empty());
    EXPECT_TRUE(SetForegroundWindow(front));
    EXPECT_EQ(WindowFromPoint({ 10, 10 }), front);
}

TEST_F(WindowsTest, PresentingToAHiddenOrMinimizedWindowStillAdvancesTheClock)
{
    for (ShowCommand command : { ShowCommand::Hide, ShowCommand::Minimize }) {
        SCOPED_TRACE(static_cast<int>(command));
        Recorder recorder;
        WindowHandle window = MakeWindow(recorder, { 0, 0, 20, 20 });
        PumpUntilIdle();
        ShowWindow(window, command);
        Surface surface(20, 20);
        surface.SetPixel(5, 5, 0x4321);
        // An animation loop that presents frames until 300 ms have passed.
        const uint32_t start = GetTickCount();
        int frames = 0;
        // The frame limit ends the loop if presenting ever stops moving the clock, so the test
        // fails instead of hanging.
        while (GetTickCount() - start < 300 && frames < 1000) {
            EXPECT_TRUE(PresentSurface(window, surface, { 0, 0, 20, 20 }));
            ++frames;
        }
        // At 16 ticks a frame, 18 frames make 288, still below 300, and the 19th reaches 304.
        EXPECT_EQ(frames, 19);
        // The present calls succeeded, but nothing of a window that is not shown may reach the
        // screen.
        EXPECT_EQ(ScreenFrame().PixelAt(5, 5), 0);
        // The recorder ends with this pass of the loop, so its window is destroyed and the queue
        // emptied while it still exists.
        DestroyWindow(window);
        PumpUntilIdle();
    }
}

// The screen's window shows the active window's caption, whichever window that is.
void CheckCaptionFollowsTheActiveWindow()
{
    // With no active window the title falls back to the default.
    EXPECT_EQ(DisplayTitle(), u"Nimbrel");
    Recorder first, second;
    WindowHandle contacts = MakeWindow(first, { 0, 0, 50, 50 });
    EXPECT_TRUE(SetWindowText(contacts, u"Contacts \u00e9\u4e2d"));
    EXPECT_EQ(DisplayTitle(), u"Contacts \u00e9\u4e2d");
    WindowHandle dialer = MakeWindow(second, { 0, 0, 50, 50 });
    // The new window is active but has no caption, so the default comes back and the old caption
    // does not linger.
    EXPECT_EQ(DisplayTitle(), u"Nimbrel");
    SetWindowText(dialer, u"Dial");
    EXPECT_EQ(DisplayTitle(), u"Dial");
    SetForegroundWindow(contacts);
    EXPECT_EQ(DisplayTitle(), u"Contacts \u00e9\u4e2d");
    // A caption that changes while the window is behind another one waits for its turn.
    SetWindowText(dialer, u"Dial 2");
    EXPECT_EQ(DisplayTitle(), u"Contacts \u00e9\u4e2d");
    DestroyWindow(contacts);
    // The caption set while the window was behind was kept, and it shows once destroying the other
    // one makes this window active.
    EXPECT_EQ(DisplayTitle(), u"Dial 2");
    PumpUntilIdle();
}

TEST_F(WindowsTest, TheActiveWindowsCaptionIsTheScreensTitle)
{
    CheckCaptionFollowsTheActiveWindow();
}

TEST(SdlDisplayTest, TheActiveWindowsCaptionIsTheSdlWindowsTitle)
{
    // This test does without the fixture, which would start a headless display, so it has to stop
    // and start the display itself.
    StopDisplay();
    // SDL's dummy video driver opens windows without a display server.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    DisplayOptions options;
    options.backend = BackendKind::Sdl;
    options.scriptPath = "";
    const bool started = StartDisplay(options);
    // The driver choice is needed only while the display starts. It is taken back before the skip
    // below, so that it does not outlast this test on either path.
    unsetenv("SDL_VIDEODRIVER");
    if (!started)
        GTEST_SKIP() << "SDL cannot open a window with its dummy video driver";
    CheckCaptionFollowsTheActiveWindow();
    StopDisplay();
}

TEST_F(WindowsTest, InputPanelChangesAreAnnounced)
{
    Recorder recorder;
    MakeWindow(recorder, { 0, 0, 480, 640 });
    PumpUntilIdle();
    recorder.messages.clear();
    EXPECT_EQ(InputPanelRect(), (Rect { 0, 640 - 52 - 160, 480, 640 - 52 }));
    ShowInputPanel(true);
    EXPECT_TRUE(IsInputPanelVisible());
    // Showing the panel and moving it are announced separately, which makes the two
    // WM_SETTINGCHANGE messages counted below.
    MoveInputPanel({ 0, 480, 480, 640 });
    PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_SETTINGCHANGE), 2u);
    EXPECT_EQ(recorder.Last(WM_SETTINGCHANGE)->wParam, SPI_SETSIPINFO);
    EXPECT_EQ(InputPanelRect(), (Rect { 0, 480, 480, 640 }));
}

TEST_F(WindowsTest, HeadlessMessageBoxesAndTheWaitCursorAreRecorded)
{
    // A headless message box returns at once: IDOK for a plain box and IDYES for a question,
    // unless a test sets another answer.
    EXPECT_EQ(MessageBox({}, u"error", u"errro", MB_OK), IDOK);
    EXPECT_EQ(MessageBox({}, u"Delete?", u"Confirm", MB_YESNO), IDYES);
    SetMessageBoxAnswerForTests(IDNO);
    EXPECT_EQ(MessageBox({}, u"Delete?", u"Confirm", MB_YESNO), IDNO);
    auto boxes = RecordedMessageBoxes();
    // The boxes are kept in the order they were asked for, with text and caption exactly as passed
    // in.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, u"error");
    EXPECT_EQ(boxes[0].caption, u"errro");

    SetWaitCursor(true);
    EXPECT_TRUE(IsWaitCursorShown());
    SetWaitCursor(false);
    EXPECT_FALSE(IsWaitCursorShown());
    // Counts how often the cursor was switched on; switching it off adds nothing.
    EXPECT_EQ(WaitCursorShowCount(), 1);
}

}
}
