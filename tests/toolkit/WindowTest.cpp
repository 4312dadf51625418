/*
 * Checks how a toolkit window is created, placed, painted, moved and destroyed, and how it is kept
 * to one instance per program folder. Typically a test builds a window through the fixture,
 * changes a setting or sends a message, pumps, and compares bounds, pixels or logged calls.
 * Painting runs in two stages, first into the window's back buffer and then onto the screen, so
 * several tests read both. The later tests let a second window object play a second start of the
 * program and watch the running one receive its command.
 */
#include "ToolkitFixture.h"

#include "platform/drawing/PngWriter.h"
#include "platform/window/Shell.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace nimbrel::test {
namespace {

TEST_F(ToolkitTest, MainWindowSizeReadsZeroWithoutAMainWindow)
{
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(GetMainWindowWidth(), 0);
    EXPECT_EQ(GetMainWindowHeight(), 0);
    EXPECT_FALSE(GetMainWindowHandle());
}

TEST_F(ToolkitTest, FirstRegisteredWindowIsTheMainWindowUntilItGoes)
{
    std::unique_ptr<TestWindow> first(MakeWindow([](TestWindow&) { }));
    std::unique_ptr<TestWindow> second(MakeWindow([](TestWindow&) { }, u"second"));
    EXPECT_EQ(GetMainWindow(), first.get());
    EXPECT_EQ(FindWindowObject(second->Handle()), second.get());
    EXPECT_EQ(GetMainWindowWidth(), first->GetBounds().Width());
    // The handle is copied now because the object can no longer be asked for it after the reset.
    const WindowHandle handle = first->Handle();
    first.reset();
    EXPECT_EQ(FindWindowObject(handle), nullptr);
    // The second window still exists here but is not promoted: once the first one goes, there is
    // no main window.
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(GetMainWindowWidth(), 0);
}

TEST_F(ToolkitTest, CreationBuildsTheControlsOnceAndSetsTheTitle)
{
    Settings({ u"window.test.title.text=Hello" });
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->buildCount, 1);
    EXPECT_TRUE(window->IsUiBuilt());
    EXPECT_EQ(GetWindowText(window->Handle()), u"Hello");
    EXPECT_EQ(DisplayTitle(), u"Hello");
    // Handles the messages left over from creation, none of which may build the controls again.
    Pump();
    EXPECT_EQ(window->buildCount, 1);
}

// Full screen, the window fills the screen; otherwise it spans the work area
// between the shell's task bar and its menu bar. Either way it ends where a
// shown input panel begins.
TEST_F(ToolkitTest, TheWindowSpansTheScreenOrTheWorkAreaAndEndsAboveAShownPanel)
{
    struct AreaCase {
        Size screen;
        bool fullScreen;
        bool panel;
        Rect bounds;
    };
    // The panel begins 212 pixels above the lower edge on the large screen (640 - 212 = 428, 480 -
    // 212 = 268) and 106 on the small one (320 - 106 = 214, 240 - 106 = 134). With bars and panel
    // together the window runs from 52 to 428 on 480 by 640, because the panel begins above the
    // menu bar's edge at 588.
    const AreaCase cases[] = {
        { { 480, 640 }, true, false, { 0, 0, 480, 640 } },
        { { 480, 640 }, true, true, { 0, 0, 480, 428 } },
        { { 480, 640 }, false, false, { 0, 52, 480, 588 } },
        { { 480, 640 }, false, true, { 0, 52, 480, 428 } },
        { { 640, 480 }, true, false, { 0, 0, 640, 480 } },
        { { 640, 480 }, true, true, { 0, 0, 640, 268 } },
        { { 640, 480 }, false, false, { 0, 52, 640, 428 } },
        { { 640, 480 }, false, true, { 0, 52, 640, 268 } },
        { { 240, 320 }, true, false, { 0, 0, 240, 320 } },
        { { 240, 320 }, true, true, { 0, 0, 240, 214 } },
        { { 240, 320 }, false, false, { 0, 26, 240, 294 } },
        { { 240, 320 }, false, true, { 0, 26, 240, 214 } },
        { { 320, 240 }, true, false, { 0, 0, 320, 240 } },
        { { 320, 240 }, true, true, { 0, 0, 320, 134 } },
        { { 320, 240 }, false, false, { 0, 26, 320, 214 } },
        { { 320, 240 }, false, true, { 0, 26, 320, 134 } },
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.width << "x" << c.screen.height << (c.fullScreen ? " full screen" : " with the bars")
                                        << (c.panel ? ", panel shown" : ""));
        // Screen, panel and setting are all in place before the window is made, since its bounds
        // are checked right after creation, without a pump.
        SetScreenSize(c.screen);
        ShowInputPanel(c.panel, true);
        GetUserSettings().Set(u"fullscreen", c.fullScreen ? u"1" : u"0");
        std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
        ASSERT_TRUE(window);
        EXPECT_EQ(window->GetBounds(), c.bounds);
        EXPECT_EQ(GetWindowRect(window->Handle()), c.bounds);
        // Both bars are 52 pixels high on the large screen, 26 on the small one.
        const int bar = c.screen.width * c.screen.height == 480 * 640 ? 52 : 26;
        // The bar height is chosen by area, so both orientations agree: 480 by 640 and 640 by 480
        // give 52, the other two sizes 26. The work area takes no notice of the panel and stays 52
        // to 588 on 480 by 640 even while the window ends at 428.
        EXPECT_EQ(WorkArea(), (Rect { 0, bar, c.screen.width, c.screen.height - bar }));
        // The window goes before the next case changes the screen under it, and the panel is
        // hidden so that it is not left showing after the last case.
        window.reset();
        ShowInputPanel(false);
    }
}

TEST_F(ToolkitTest, WindowEndsWhereAVisibleInputPanelBegins)
{
    ShowInputPanel(true);
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    EXPECT_EQ(window->ComputeBounds().bottom, InputPanelRect().top);
    ShowInputPanel(false);
}

TEST_F(ToolkitTest, AutoWindowWithOnlyHiddenChildrenGetsMinusOneBoundsMovedByTheOffsets)
{
    Settings({ u"window.test.box=auto(left,top)" });
    // This window is never created, so its children get an empty handle and ComputeBounds has to
    // work without one.
    TestWindow window;
    window.Add<FakeControl>(WindowHandle {}, "a", nullptr)->SetVisible(false);
    window.SetOffset(5, 7);
    // With no visible child the box is { 0, 0, -1, -1 }. Moving it by (5, 7) gives left 5, top 7,
    // right -1 + 5 = 4 and bottom -1 + 7 = 6.
    EXPECT_EQ(window.ComputeBounds(), (Rect { 5, 7, 4, 6 }));
}

TEST_F(ToolkitTest, AutoWindowUnitesItsVisibleChildren)
{
    Settings({ u"window.test.box=auto(left,top)" });
    TestWindow window;
    window.Add<FakeControl>(WindowHandle {}, "a", nullptr)->SetFixedBounds({ 10, 10, 20, 20 });
    window.Add<FakeControl>(WindowHandle {}, "b", nullptr)->SetFixedBounds({ 30, 5, 40, 15 });
    // The union takes the smallest left and top and the largest right and bottom: min(10, 30) =
    // 10, min(10, 5) = 5, max(20, 40) = 40 and max(20, 15) = 20.
    EXPECT_EQ(window.ComputeBounds(), (Rect { 10, 5, 40, 20 }));
}

TEST_F(ToolkitTest, RelayoutAtTheOriginWithUnchangedBoundsKeepsTheBackBuffer)
{
    GetUserSettings().Set(u"fullscreen", u"1");
    EventLog log;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) { w.Add<FakeControl>(w.Handle(), "a", &log); }));
    Pump();
    // The address of the pixels stands for the identity of the buffer, so it is compared again
    // after the relayout.
    const Pixel565* pixels = window->BackBuffer().Pixels();
    ASSERT_NE(pixels, nullptr);
    log.clear();
    window->Relayout(false);
    EXPECT_EQ(window->BackBuffer().Pixels(), pixels);
    // The control must not even be laid out again when the window stays at the origin with the
    // same bounds.
    EXPECT_TRUE(log.empty());
}

TEST_F(ToolkitTest, RelayoutBelowTheTaskBarLaysOutAndRebuildsEveryTime)
{
    GetUserSettings().Set(u"fullscreen", u"0");
    EventLog log;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) { w.Add<FakeControl>(w.Handle(), "a", &log); }));
    Pump();
    // Guards the premise of the test: only with a top other than zero does an unchanged relayout
    // have to do its work again.
    ASSERT_GT(window->GetBounds().top, 0);
    log.clear();
    window->Relayout(false);
    // One layout and no paint are expected, as nothing has been pumped since the relayout.
    EXPECT_EQ(log, (EventLog { "layout a 0,0" }));
    EXPECT_TRUE(window->HasBackBuffer());
    EXPECT_EQ(window->BackBufferRect(), GetClientRect(window->Handle()));
}

TEST_F(ToolkitTest, PaintCountsAndPaintsVisibleChildrenBottomMostFirst)
{
    EventLog log;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        w.Add<FakeControl>(w.Handle(), "top", &log);
        w.Add<FakeControl>(w.Handle(), "hidden", &log)->SetVisible(false);
        w.Add<FakeControl>(w.Handle(), "bottom", &log);
    }));
    Surface surface(10, 10);
    PaintContext context(surface);
    // Starts from a wrong count on purpose. The expected 2 shows that painting sets the count
    // afresh, since adding to it would give 11.
    context.paintedCount = 9;
    log.clear();
    PaintWindowInto(window->Handle(), context, { 0, 0, 10, 10 });
    EXPECT_EQ(context.paintedCount, 2);
    // The child added first lies on top, so painting runs from the last child back to the first.
    // The hidden one appears neither in the log nor in the count.
    EXPECT_EQ(log, (EventLog { "paint bottom 0,0", "paint top 0,0" }));
}

TEST_F(ToolkitTest, PaintGoesThroughTheBackBufferToTheScreen)
{
    GetUserSettings().Set(u"fullscreen", u"1");
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        auto* a = w.Add<FakeControl>(w.Handle(), "a", nullptr);
        a->SetFixedBounds({ 10, 10, 50, 50 });
        a->SetColor(Red);
        auto* b = w.Add<FakeControl>(w.Handle(), "b", nullptr);
        b->SetFixedBounds({ 0, 0, 480, 640 });
        b->SetColor(Blue);
    }));
    Pump();
    // The point (20, 20) lies in both controls. Since a was added first it is painted last, and
    // its red covers the blue, while (100, 100) lies only in b.
    EXPECT_EQ(window->BackBuffer().PixelAt(20, 20), Red);
    EXPECT_EQ(window->BackBuffer().PixelAt(100, 100), Blue);
    EXPECT_EQ(ScreenFrame().PixelAt(20, 20), Red);
    EXPECT_EQ(ScreenFrame().PixelAt(100, 100), Blue);
    EXPECT_EQ(GetBackBufferContext(window->Handle()).width, 480);
    EXPECT_EQ(GetBackBuffer(window->Handle()), &window->BackBuffer());
}

TEST_F(ToolkitTest, PaintRepaintsAndPresentsOnlyTheDirtyRectangle)
{
    GetUserSettings().Set(u"fullscreen", u"1");
    FakeControl* face = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        face = w.Add<FakeControl>(w.Handle(), "face", nullptr);
        face->SetFixedBounds({ 0, 0, 480, 640 });
        face->SetColor(Red);
    }));
    Pump();
    ASSERT_EQ(ScreenFrame().PixelAt(200, 200), Red);
    // Setting the colour invalidates nothing by itself, so blue can reach only the area that is
    // invalidated below.
    face->SetColor(Blue);
    // A mark in the back buffer outside the dirty rectangle stays off the screen.
    window->BackBuffer().SetPixel(200, 200, Green);
    const Rect dirty { 10, 20, 30, 40 };
    InvalidateRect(window->Handle(), &dirty);
    Pump();
    // Right and bottom edges are exclusive. For { 10, 20, 30, 40 } the last pixel inside is (29,
    // 39), while x = 30 or y = 40 is already outside.
    for (Point inside : { Point { 10, 20 }, Point { 29, 39 } }) {
        EXPECT_EQ(window->BackBuffer().PixelAt(inside.x, inside.y), Blue);
        EXPECT_EQ(ScreenFrame().PixelAt(inside.x, inside.y), Blue);
    }
    for (Point outside : { Point { 9, 20 }, Point { 30, 39 }, Point { 10, 40 }, Point { 29, 19 } }) {
        EXPECT_EQ(window->BackBuffer().PixelAt(outside.x, outside.y), Red);
        EXPECT_EQ(ScreenFrame().PixelAt(outside.x, outside.y), Red);
    }
    EXPECT_EQ(window->BackBuffer().PixelAt(200, 200), Green);
    EXPECT_EQ(ScreenFrame().PixelAt(200, 200), Red);
}

// Fills its whole bounds whatever area it is asked to paint, as a control
// does that draws its text without regard to that area.
class FillsItsBounds final : public LightControl {
public:
    explicit FillsItsBounds(WindowHandle owner)
        : LightControl(owner, u"fake", u"fills")
    {
    }
    Pixel565 color { Red };
    int Paint(PaintContext& context, const Rect&) override
    {
        context.target.FillRect(Bounds(), color);
        return 1;
    }
};

TEST_F(ToolkitTest, NothingIsDrawnOutsideTheAreaBeingRepaintedWhateverAControlPaints)
{
    GetUserSettings().Set(u"fullscreen", u"1");
    FillsItsBounds* face = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        face = w.Add<FillsItsBounds>(w.Handle());
        face->SetBounds({ 0, 0, 480, 640 });
    }));
    Pump();
    ASSERT_EQ(window->BackBuffer().PixelAt(200, 200), Red);

    // A paint message for part of the window.
    face->color = Blue;
    const Rect dirty { 10, 20, 30, 40 };
    InvalidateRect(window->Handle(), &dirty);
    Pump();
    EXPECT_EQ(window->BackBuffer().PixelAt(10, 20), Blue);
    // The control filled its whole 480 by 640 bounds with blue, so red just past the right edge
    // shows that the window clipped the drawing to the dirty rectangle.
    EXPECT_EQ(window->BackBuffer().PixelAt(30, 39), Red);
    EXPECT_EQ(window->BackBuffer().PixelAt(200, 200), Red);

    // A paint into the back buffer for part of the window, as an animation makes.
    face->color = Green;
    // This context draws into the back buffer directly, so the result can be read there without a
    // message or a pump.
    PaintContext context = GetBackBufferContext(window->Handle());
    PaintWindowInto(window->Handle(), context, { 100, 100, 120, 120 });
    EXPECT_EQ(window->BackBuffer().PixelAt(100, 100), Green);
    EXPECT_EQ(window->BackBuffer().PixelAt(200, 200), Red);
    // The caller's target keeps its own clip.
    EXPECT_EQ(context.target.ClipRect(), (Rect { 0, 0, 480, 640 }));
}

TEST_F(ToolkitTest, RebuiltBackBufferKeepsTheOldPictureAndRepaintsTheWholeClient)
{
    GetUserSettings().Set(u"fullscreen", u"1");
    Settings({ u"window.test.box=0,0,200,200" });
    FakeControl* a = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        a = w.Add<FakeControl>(w.Handle(), "a", nullptr);
        a->SetFixedBounds({ 0, 0, 200, 200 });
        a->SetColor(Red);
    }));
    Pump();
    ASSERT_EQ(window->BackBuffer().PixelAt(150, 150), Red);
    // The new box is wider but shorter. Going from 200 by 200 to 300 by 100 leaves an overlap of
    // 200 by 100, which holds (150, 50) but not (250, 50).
    Settings({ u"window.test.box=0,0,300,100" });
    // No pump follows, so the checks see the buffer just as it was rebuilt, before the pending
    // paint changes it.
    window->Relayout(false);
    ASSERT_TRUE(window->HasBackBuffer());
    EXPECT_EQ(window->BackBuffer().Width(), 300);
    // The overlap carries the old picture, the rest starts black, and all of it repaints.
    EXPECT_EQ(window->BackBuffer().PixelAt(150, 50), Red);
    EXPECT_EQ(window->BackBuffer().PixelAt(250, 50), 0);
    EXPECT_EQ(UpdateRect(window->Handle()), (Rect { 0, 0, 300, 100 }));
}

TEST_F(ToolkitTest, BackBufferThatCannotBeMadeIsNotKeptAndPaintingTriesAgain)
{
    GetUserSettings().Set(u"fullscreen", u"1");
    // The window itself is still created at this size and only its buffer fails. Callers then have
    // to see an empty rectangle and a null buffer, not one that is half made.
    Settings({ u"window.test.box=0,0,9000,9000" });
    EventLog log;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) { w.Add<FakeControl>(w.Handle(), "a", &log); }));
    Pump();
    EXPECT_FALSE(window->HasBackBuffer());
    EXPECT_EQ(window->BackBufferRect(), EmptyRect);
    EXPECT_EQ(GetBackBuffer(window->Handle()), nullptr);
    Settings({ u"window.test.box=0,0,100,100" });
    // The earlier failure must not stick: once the box is 100 by 100, the relayout and the pump
    // after it have to end with a usable buffer.
    window->Relayout(false);
    Pump();
    EXPECT_TRUE(window->HasBackBuffer());
    EXPECT_EQ(window->BackBuffer().Width(), 100);
}

TEST_F(ToolkitTest, MoveIfChangedOnlyShowsAnUnchangedWindowAndDropsTheBufferOfAMovedOne)
{
    GetUserSettings().Set(u"fullscreen", u"1");
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    Pump();
    window->Hide();
    const Rect r = GetWindowRect(window->Handle());
    // Passing the window its own current rectangle takes the unchanged path, where the window is
    // shown and the buffer has to survive.
    window->MoveIfChanged(r.left, r.top, r.Width(), r.Height(), true);
    EXPECT_TRUE(IsWindowVisible(window->Handle()));
    EXPECT_TRUE(window->HasBackBuffer());
    window->Hide();
    // The size message lays the window out again by its own box; the buffer
    // made meanwhile is dropped, and the next paint makes it again.
    window->MoveIfChanged(0, 10, 100, 100, true);
    EXPECT_TRUE(IsWindowVisible(window->Handle()));
    EXPECT_FALSE(window->HasBackBuffer());
    Pump();
    EXPECT_TRUE(window->HasBackBuffer());
    // The requested 100 by 100 at y = 10 does not last, because the layout puts the full-screen
    // box back.
    EXPECT_EQ(GetWindowRect(window->Handle()), (Rect { 0, 0, 480, 640 }));
}

TEST_F(ToolkitTest, RotationResetsCachesAndLaysTheWindowOutForTheNewScreen)
{
    GetUserSettings().Set(u"fullscreen", u"1");
    EventLog log;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) { w.Add<FakeControl>(w.Handle(), "a", &log); }));
    Pump();
    log.clear();
    RotateScreen();
    Pump();
    EXPECT_TRUE(GetSettingsStore().IsLandscape());
    // The entry is searched for instead of comparing the whole log, because the rotation may also
    // log layouts and paints that are not the point here.
    EXPECT_NE(std::find(log.begin(), log.end(), "reset a 0,0"), log.end());
    EXPECT_EQ(window->GetBounds(), (Rect { 0, 0, 640, 480 }));
    EXPECT_EQ(window->BackBuffer().Width(), 640);
    EXPECT_EQ(window->BackBuffer().Height(), 480);

    // A setting change without a rotation resets nothing.
    log.clear();
    // Calling the procedure directly means the message has been fully handled by the time the log
    // is counted.
    WindowProc(Msg(window->Handle(), WM_SETTINGCHANGE, 0, 0));
    EXPECT_EQ(std::count(log.begin(), log.end(), "reset a 0,0"), 0);
}

TEST_F(ToolkitTest, CloseMessageDeletesTheWindowAfterItsHandlerReturns)
{
    bool destroyed = false;
    // Held by a plain pointer, because the window deletes itself when it closes and a unique_ptr
    // would delete it a second time.
    auto* window = MakeWindow([&](TestWindow& w) {
        w.Add<FakeControl>(w.Handle(), "a", nullptr)->m_destroyed = &destroyed;
    });
    // Saved before the pump, since the window pointer must not be used after it.
    const WindowHandle handle = window->Handle();
    PostMessage(handle, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(FindWindowObject(handle), nullptr);
    EXPECT_FALSE(IsWindow(handle));
}

// A child whose destructor removes and destroys a sibling: the window takes
// its children off the live list one at a time, so nothing is deleted twice.
class SiblingRemover : public LightControl {
public:
    // The sibling is passed as a pointer to a pointer that is read only in the destructor. Null
    // there means that there is nothing to remove.
    SiblingRemover(WindowHandle owner, LightControl** sibling)
        : LightControl(owner, u"fake", u"remover")
        , m_sibling(sibling)
    {
    }
    ~SiblingRemover() override
    {
        if (*m_sibling)
            RemoveWindowChild(OwnerWindow(), *m_sibling);
    }

private:
    LightControl** m_sibling;
};

TEST_F(ToolkitTest, DestroyingTheWindowDeletesEachChildOnceEvenWhenOneRemovesAnother)
{
    bool destroyed = false;
    LightControl* sibling = nullptr;
    auto* window = MakeWindow([&](TestWindow& w) {
        auto* victim = w.Add<FakeControl>(w.Handle(), "victim", nullptr);
        victim->m_destroyed = &destroyed;
        sibling = victim;
        // The remover reaches the victim through the local variable sibling, so its destructor
        // changes the child list while the window is still emptying it.
        w.AddChild(std::make_unique<SiblingRemover>(w.Handle(), &sibling));
    });
    // Boxes recorded earlier are dropped, so the empty list expected below speaks for this
    // destruction alone.
    ClearRecordedMessageBoxes();
    delete window;
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST_F(ToolkitTest, MaskPictureCutsTheWindowAndAnAllBlackMaskLeavesItRectangular)
{
    GetUserSettings().Set(u"fullscreen", u"1");
    // Only columns 0 to 239 turn white, which splits the window at x = 240: the point at x = 100
    // stays part of it and the one at x = 300 does not.
    Surface mask(480, 640);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 240; ++x)
            mask.SetPixel(x, y, 0xFFFF);
    // SetUp made the temporary folder the program folder, so the settings below can name the
    // pictures without a path.
    ASSERT_TRUE(SavePng(mask, m_temp.Path() + "/mask.png"));
    Surface black(480, 640);
    ASSERT_TRUE(SavePng(black, m_temp.Path() + "/black.png"));

    Settings({ u"window.test.mask.image=mask.png", u"window.other.mask.image=black.png" });
    std::unique_ptr<TestWindow> masked(MakeWindow([](TestWindow&) { }));
    EXPECT_EQ(WindowFromPoint({ 100, 100 }), masked->Handle());
    EXPECT_NE(WindowFromPoint({ 300, 100 }), masked->Handle());
    // The masked window goes first, so it cannot be the one found under the point in the next
    // check.
    masked.reset();

    std::unique_ptr<TestWindow> plain(MakeWindow([](TestWindow&) { }, u"other"));
    EXPECT_EQ(WindowFromPoint({ 300, 100 }), plain->Handle());
}

// Plays both sides of a hand-over. As a second start it has no window handle, so HandleArguments
// posts a message to the running instance. As the running instance it receives that message in
// OnMessage and notes it in seen.
class HandOverWindow : public TestWindow {
public:
    using TestWindow::TestWindow;
    std::u16string handed;
    MessageId seen { 0 };
    void HandleArguments(std::u16string_view commandLine) override
    {
        handed = commandLine;
        if (!Handle())
            PostToRunningInstance(u"ToolkitTestGoTo", 7, 9);
    }
    intptr_t OnMessage(MessageId id, uintptr_t wParam, intptr_t) override
    {
        // The 7 works as a check value: the message counts only if wParam arrives as it was
        // posted. The 9 in lParam is not looked at.
        if (id == RegisterMessage(u"ToolkitTestGoTo") && wParam == 7) {
            seen = id;
            // Sampled while the message is being handled, because a check after the pump could not
            // tell whether the window came to the front before or after its command.
            inFrontWhenHandled = !IsMinimized(Handle()) && GetActiveWindow() == Handle() && WindowFromPoint({ 5, 5 }) == Handle();
        }
        return -1;
    }
    bool inFrontWhenHandled { false };
};

TEST_F(ToolkitTest, SecondStartHandsItsCommandToTheRunningInstanceAndKeepsNoForeignHandle)
{
    RegisterMessage(u"ToolkitTestGoTo");
    auto* running = new HandOverWindow(u"single");
    ASSERT_TRUE(running->Create(u"first"));
    std::unique_ptr<HandOverWindow> owner(running);

    HandOverWindow second(u"single");
    // False tells the caller not to go on starting, as another instance already runs and the
    // arguments have gone through HandleArguments.
    EXPECT_FALSE(second.ActivateRunningInstance(u"-sms"));
    EXPECT_EQ(second.handed, u"-sms");
    EXPECT_FALSE(second.Handle());
    // Create has to refuse as well, so a caller that ignores the first answer still gets no second
    // window.
    EXPECT_FALSE(second.Create(u"-sms"));
    EXPECT_FALSE(second.Handle());

    // The posted message arrives through the channel's own thread.
    for (int i = 0; i < 2000 && running->seen == 0; ++i) {
        // Each round handles what has arrived and then sleeps for 5 ms. The loop ends once
        // OnMessage has set seen, and 2000 rounds allow about 10 seconds before the check below
        // fails.
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(running->seen, 0u);
    EXPECT_EQ(FindWindowObject(running->Handle()), running);
}

// The window of another program: blue all over.
LResult PaintBlue(const Message& message)
{
    if (message.id != WM_PAINT)
        return DefaultWindowProcedure(message);
    // The whole surface is filled, but only the rectangle reported by BeginPaint is presented.
    const Rect dirty = BeginPaint(message.window);
    Surface surface(480, 640);
    PaintContext(surface).target.FillRect(surface.Bounds(), Blue);
    PresentSurface(message.window, surface, dirty);
    EndPaint(message.window);
    return 0;
}

TEST_F(ToolkitTest, SecondStartBringsTheMinimizedRunningWindowToTheFrontBeforeItsCommandIsHandled)
{
    GetUserSettings().Set(u"fullscreen", u"1");
    RegisterMessage(u"ToolkitTestGoTo");
    auto* running = new HandOverWindow(u"single");
    // The red face tells this window apart from the blue one when a single screen pixel is read.
    running->build = [](TestWindow& w) {
        auto* face = w.Add<FakeControl>(w.Handle(), "face", nullptr);
        face->SetFixedBounds({ 0, 0, 480, 640 });
        face->SetColor(Red);
    };
    ASSERT_TRUE(running->Create(u""));
    std::unique_ptr<HandOverWindow> owner(running);
    Pump();
    // The user minimised the program and works in another one.
    ShowWindow(running->Handle(), ShowCommand::Minimize);
    WindowCreation creation;
    creation.className = u"another program";
    creation.bounds = { 0, 0, 480, 640 };
    creation.procedure = &PaintBlue;
    // Made with the platform calls directly, so no toolkit object owns it and the test destroys it
    // at the end.
    const WindowHandle other = CreateWindow(creation);
    ASSERT_TRUE(other);
    Pump();
    // Makes sure that the other program really covers the screen. Without this, red at the end
    // would not show that anything had changed.
    ASSERT_EQ(ScreenFrame().PixelAt(5, 5), Blue);

    HandOverWindow second(u"single");
    EXPECT_FALSE(second.ActivateRunningInstance(u"-sms"));
    for (int i = 0; i < 2000 && running->seen == 0; ++i) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(running->seen, 0u);
    EXPECT_TRUE(running->inFrontWhenHandled);
    // The restored window needs another pump to repaint before the screen pixel is read.
    Pump();
    EXPECT_FALSE(IsMinimized(running->Handle()));
    EXPECT_EQ(GetActiveWindow(), running->Handle());
    EXPECT_EQ(ScreenFrame().PixelAt(5, 5), Red);
    DestroyWindow(other);
}

TEST_F(ToolkitTest, ClassNameIsTheWindowNameTheMarkerAndTheExecutableName)
{
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }, u"contact"));
    // The parts are "contact", "_NBL_CLASS" and "Nimbrel.exe", joined without separators. Finding
    // the window by this string shows that it was registered under the same name.
    EXPECT_EQ(window->ClassName(), u"contact_NBL_CLASSNimbrel.exe");
    EXPECT_EQ(FindWindow(u"contact_NBL_CLASSNimbrel.exe"), window->Handle());
}

TEST_F(ToolkitTest, TheSameProgramFolderReachedThroughDotOrALinkIsOneInstance)
{
    const std::string real = m_temp.Path() + "/home";
    m_temp.Write("home/sub/settings.ini", "");
    m_temp.Write("elsewhere/settings.ini", "");
    std::filesystem::create_directory_symlink(real, m_temp.Path() + "/link");
    HandOverWindow probe(u"folder");
    // The return value is built before the scoped folder object is destroyed, so the name is
    // worked out while the folder is still switched.
    auto nameIn = [&](const std::string& folder) {
        ScopedProgramFolder scoped(folder);
        return probe.InstanceName();
    };
    const std::string name = nameIn(real);
    // Each spelling leads back to home: "sub/.." goes down and up again, and the link points
    // there. The folder sub has to exist for this, which is why a file was written into it.
    for (const std::string& same : { real + "/.", real + "/", real + "/sub/..", m_temp.Path() + "/link", m_temp.Path() + "/link/./sub/.." }) {
        SCOPED_TRACE(same);
        EXPECT_EQ(nameIn(same), name);
    }
    // Rules out a name that simply ignores the folder.
    EXPECT_NE(nameIn(m_temp.Path() + "/elsewhere"), name);

    HandOverWindow first(u"folder");
    HandOverWindow second(u"folder");
    {
        ScopedProgramFolder scoped(real);
        // The claim has to outlast this block, even though the folder is switched only inside it,
        // or the second window would be let through below.
        ASSERT_TRUE(first.ActivateRunningInstance(u""));
    }
    ScopedProgramFolder scoped(m_temp.Path() + "/link/.");
    EXPECT_FALSE(second.ActivateRunningInstance(u""));
}

TEST_F(ToolkitTest, TwoStartsAtTheSameMomentEndWithOneInstance)
{
    HandOverWindow a(u"race");
    HandOverWindow b(u"race");
    std::atomic<int> winners { 0 };
    // Either thread may win, but the sum has to be 1: 0 would mean that both gave way and 2 that
    // both went on. Both are joined before the count is read and before the locals they refer to
    // go away.
    std::thread first([&] { winners += a.ActivateRunningInstance(u"") ? 1 : 0; });
    std::thread second([&] { winners += b.ActivateRunningInstance(u"") ? 1 : 0; });
    first.join();
    second.join();
    EXPECT_EQ(winners.load(), 1);
}

TEST_F(ToolkitTest, WaitCursorShowsForItsLifetime)
{
    {
        // The inner block ends the object's lifetime, so its destructor has run before the last
        // check.
        WaitCursor wait;
        EXPECT_TRUE(IsWaitCursorShown());
    }
    EXPECT_FALSE(IsWaitCursorShown());
}

}
}
