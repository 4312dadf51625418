// Animations and their runners, timed by the layer's clock.

#include "../list/ListTestSupport.h"

#include "graphics/Raster.h"
#include "platform/files/Clock.h"
#include "toolkit/animation/AnimationRunner.h"
#include "toolkit/animation/ItemHeightAnimation.h"
#include "toolkit/animation/ListAnimation.h"
#include "toolkit/animation/VerticalSlideAnimation.h"

namespace nimbrel::test {
namespace {

// Checks animations in two ways: by calling Step with chosen times, and by letting the runners
// drive whole runs on a headless window. The direct tests read back what a step changed: a scroll
// offset, a row height or a control's bounds. The runner tests use RecordingAnimation to log the
// times a run hands out, and FakeControl to write start, paint and end lines into an event log.
// RunnerTest paints its window once and empties that log before the test body, so later lines
// belong to the run under test.
class AnimationTest : public ToolkitTest { };

// Records every step and reports a fixed rectangle.
class RecordingAnimation : public Animation {
public:
    // Both pointers are borrowed and must outlive the animation. steps is written on each step and
    // may not be null; destroyed may be.
    RecordingAnimation(int duration, Rect dirty, std::vector<int>* steps, bool* destroyed = nullptr)
        : Animation(duration)
        , m_dirty(dirty)
        , m_steps(steps)
        , m_destroyed(destroyed)
    {
    }
    ~RecordingAnimation() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    Rect Step(bool& done, int elapsed) override
    {
        // Logged before CapElapsed sees it, so tests read the time exactly as the runner passed
        // it. CapElapsed is also the only thing here that can set done.
        m_steps->push_back(elapsed);
        CapElapsed(done, elapsed);
        return m_dirty;
    }

private:
    Rect m_dirty;
    std::vector<int>* m_steps;
    bool* m_destroyed;
};

// A clock that moves on by a fixed step at every reading.
class SteppingClock : public ClockSource {
public:
    explicit SteppingClock(uint32_t step) : m_step(step) { }
    // Moves first and returns after, so with a step of 20 the first reading is 5020 and two
    // readings in a row differ by 20. Sleep moves the same counter without waiting.
    uint32_t Now() override { return m_now += m_step; }
    void Sleep(uint32_t milliseconds) override { m_now += milliseconds; }

private:
    uint32_t m_step;
    uint32_t m_now { 5000 };
};

TEST_F(AnimationTest, TheEasingTableSlowsTowardItsTarget)
{
    // Both ends are hit exactly. The steps are 4 or 5 until the table reaches 80, then 2 to 4.
    EXPECT_EQ(BuildEasingTable(0, 100, 25), (std::vector<int> { 0, 4, 9, 14, 19, 23, 28, 33, 38, 43, 47, 52, 57, 62, 67, 71, 76, 80, 83, 86, 90, 92, 95, 98, 100 }));
}

TEST_F(AnimationTest, AListScrollTakesAMillisecondAPixelUpToItsMaximum)
{
    RecordingList list({}, { 0, 0, 240, 300 });
    // Thirty rows of 40 make 1200 pixels in a view of 300, so offsets run from 0 to 900.
    AddRows(list, 30, 40);
    list.SetScrollOffset(300);
    ListAnimation up(list, 0, 400);
    EXPECT_EQ(up.Duration(), 300);
    // One offset every 10 ms plus the starting one: 300 / 10 + 1 = 31.
    ASSERT_EQ(up.Offsets().size(), 31u);
    EXPECT_EQ(up.Offsets()[1], 288);
    EXPECT_EQ(up.Offsets().back(), 0);
    // The distance is measured to the target as asked, 300 to -50, which gives 350 ms. The offsets
    // themselves still stop at 0.
    ListAnimation past(list, -50, 400);
    EXPECT_EQ(past.Duration(), 350);
    ASSERT_EQ(past.Offsets().size(), 36u);
    EXPECT_EQ(past.Offsets().back(), 0);
    // 600 pixels would take 600 ms; the maximum cuts that to 400.
    ListAnimation far(list, 900, 400);
    EXPECT_EQ(far.Duration(), 400);

    bool done = false;
    // 155 / 10 selects entry 15 of the table.
    EXPECT_EQ(up.Step(done, 155), list.Bounds());
    EXPECT_FALSE(done);
    EXPECT_EQ(list.ScrollOffset(), up.Offsets()[15]);
    // One millisecond past the duration ends the animation and lands on the last offset.
    up.Step(done, 301);
    EXPECT_TRUE(done);
    EXPECT_EQ(list.ScrollOffset(), 0);
}

TEST_F(AnimationTest, NegativeDurationsAreZeroAndStillReachTheTarget)
{
    EventLog log;
    FakeControl control({}, "c", &log);
    control.SetBounds({ 0, 100, 50, 150 });
    VerticalSlideAnimation slide(control, 10, -40, { 0, 0, 240, 320 });
    EXPECT_EQ(slide.Duration(), 0);
    // With no time to run, the table holds just the target, so the first step already lands on it.
    EXPECT_EQ(slide.Tops(), (std::vector<int> { 10 }));
    RecordingList list({}, { 0, 0, 240, 300 });
    AddRows(list, 30, 40);
    ListAnimation scroll(list, 500, -1);
    EXPECT_EQ(scroll.Duration(), 0);
    bool done = false;
    scroll.Step(done, 0);
    EXPECT_EQ(list.ScrollOffset(), 500);
}

TEST_F(AnimationTest, ASlideMovesTheControlAndRepaintsBothPlacesWithinItsClip)
{
    EventLog log;
    FakeControl control({}, "c", &log);
    control.SetBounds({ 0, 200, 50, 250 });
    VerticalSlideAnimation slide(control, 100, 50, { 0, 0, 240, 240 });
    // A slide samples every 5 ms: 50 / 5 + 1 = 11 positions.
    ASSERT_EQ(slide.Tops().size(), 11u);
    bool done = false;
    const Rect dirty = slide.Step(done, 60);
    EXPECT_TRUE(done);
    EXPECT_EQ(control.Bounds(), (Rect { 0, 100, 50, 150 }));
    // The union of the old place, 200 to 250, and the new one, 100 to 150, is 100 to 250; the clip
    // cuts it at 240.
    EXPECT_EQ(dirty, (Rect { 0, 100, 50, 240 }));
}

TEST_F(AnimationTest, ARowOutOfViewTakesItsNewHeightAtOnce)
{
    RecordingList list({}, { 0, 0, 240, 300 });
    auto rows = AddRows(list, 30, 42);
    // Row 20 starts at 20 * 42 = 840, far below the 300-pixel view. The constructor itself sets
    // the height, so no Step is needed.
    ItemHeightAnimation hidden(*rows[20], list, 80);
    EXPECT_EQ(hidden.Duration(), 0);
    EXPECT_EQ(rows[20]->Height(), 80);
    EXPECT_EQ(list.GetContentHeight(), 29 * 42 + 80);
}

TEST_F(AnimationTest, ARowInViewGrowsLinearlyAndTheListAddsItUpAgain)
{
    RecordingList list({}, { 0, 0, 240, 300 });
    auto rows = AddRows(list, 30, 42);
    // Row 1 spans 42 to 84 and is visible, so it shrinks over time: at 200 of 400 ms, half of 42
    // is left.
    ItemHeightAnimation shrink(*rows[1], list, 0);
    EXPECT_EQ(shrink.Duration(), 400);
    bool done = false;
    shrink.Step(done, 200);
    EXPECT_EQ(rows[1]->Height(), 21);
    EXPECT_EQ(list.GetContentHeight(), 29 * 42 + 21);
    shrink.Step(done, 401);
    EXPECT_TRUE(done);
    EXPECT_EQ(rows[1]->Height(), 0);
    EXPECT_EQ(list.GetContentHeight(), 29 * 42);
}

// A window with one plain control covering it, for the runners.
class RunnerTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        m_window = MakeWindow([&](TestWindow& w) {
            m_control = w.Add<FakeControl>(w.Handle(), "screen", &m_log);
            m_control->SetFixedBounds({ 0, 0, 240, 320 });
            m_control->SetColor(0x001F);
        });
        ASSERT_NE(m_window, nullptr);
        // The first paint happens here, and its log lines are dropped, so tests count only their
        // own.
        Pump();
        m_log.clear();
    }
    void TearDown() override
    {
        // Deleted while the base fixture is still up. If SetUp failed to make a window, this
        // deletes null, which does nothing.
        delete m_window;
        ToolkitTest::TearDown();
    }

    size_t Count(const std::string& prefix) const
    {
        return static_cast<size_t>(std::count_if(m_log.begin(), m_log.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
    }

    EventLog m_log;
    TestWindow* m_window { nullptr };
    FakeControl* m_control { nullptr };
};

TEST_F(RunnerTest, ARunIsBracketedByTheTransitionBroadcastsAndDestroysItsAnimation)
{
    std::vector<int> steps;
    bool destroyed = false;
    // The runner takes ownership, so destroyed has to be true by the time the call returns.
    RunAnimation(m_window->Handle(), std::make_unique<RecordingAnimation>(100, Rect { 0, 0, 10, 10 }, &steps, &destroyed));
    EXPECT_TRUE(destroyed);
    ASSERT_FALSE(m_log.empty());
    EXPECT_EQ(m_log.front(), "start screen 0,0");
    EXPECT_EQ(m_log.back(), "end screen 0,0");
    // Frames come 16 ms apart on the headless clock: 0, 16, ... 112.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.front(), 0);
    EXPECT_GT(steps.back(), 100);
}

TEST_F(RunnerTest, AFirstStepPastTheDurationDrawsOneFrameInTheFinalState)
{
    SteppingClock clock(20);
    // At 20 ms a reading, the first step already lies beyond the 10 ms duration, so it is the only
    // one.
    SetClockSource(&clock);
    std::vector<int> steps;
    RunAnimation(m_window->Handle(), std::make_unique<RecordingAnimation>(10, Rect { 0, 0, 10, 10 }, &steps));
    // The clock lives on this stack frame, so the display's clock must be back before the test
    // returns.
    SetClockSource(DisplayClock());
    EXPECT_EQ(steps, (std::vector<int> { 20 }));
}

TEST_F(RunnerTest, AWindowWithoutBackBufferTakesEveryAnimationToItsEnd)
{
    std::vector<int> steps;
    bool destroyed = false;
    // An empty handle gives no frames to draw, so the animation gets a single step at the final
    // time and is still destroyed.
    RunAnimation(WindowHandle {}, std::make_unique<RecordingAnimation>(100, Rect { 0, 0, 10, 10 }, &steps, &destroyed));
    EXPECT_EQ(steps, (std::vector<int> { FinalStateMilliseconds }));
    EXPECT_TRUE(destroyed);
}

TEST_F(RunnerTest, TwoAnimationsStopWhenTheShorterEnds)
{
    std::vector<int> shortSteps;
    std::vector<int> longSteps;
    std::vector<std::unique_ptr<Animation>> animations;
    animations.push_back(std::make_unique<RecordingAnimation>(50, Rect { 0, 0, 10, 10 }, &shortSteps));
    animations.push_back(std::make_unique<RecordingAnimation>(500, Rect { 0, 0, 10, 10 }, &longSteps));
    RunAnimations(m_window->Handle(), std::move(animations));
    ASSERT_FALSE(longSteps.empty());
    // With frames 16 ms apart the shorter one ends at 64. The longer one stops there too and is
    // not taken to its final state.
    EXPECT_LT(longSteps.back(), 100);
    EXPECT_EQ(shortSteps.size(), longSteps.size());
}

TEST_F(RunnerTest, AnAnimationWithNothingToRepaintStillEndsInItsFinalState)
{
    std::vector<int> steps;
    RunAnimation(m_window->Handle(), std::make_unique<RecordingAnimation>(300, Rect {}, &steps));
    // The empty rectangle from the first step ends the run early: the runner jumps straight to the
    // final time instead of waiting out 300 ms.
    EXPECT_EQ(steps, (std::vector<int> { 0, FinalStateMilliseconds }));
}

TEST_F(RunnerTest, NoAnimationsIsNoRun)
{
    RunAnimations(m_window->Handle(), {});
    // Not even the start and end broadcasts go out.
    EXPECT_TRUE(m_log.empty());
}

TEST_F(RunnerTest, AControlAnimationRepaintsOnlyTheMovingControl)
{
    auto* moving = m_window->InsertChildFront(std::make_unique<FakeControl>(m_window->Handle(), "menu", &m_log));
    auto* menu = static_cast<FakeControl*>(moving);
    menu->SetFixedBounds({ 20, 200, 120, 260 });
    menu->SetColor(0xF800);
    // Paints the menu at its first place, then the log is cleared so that this paint isn't
    // counted.
    Pump();
    m_log.clear();
    RunControlAnimation(m_window->Handle(), *menu, std::make_unique<VerticalSlideAnimation>(*menu, 40, 100, Rect { 0, 0, 240, 320 }));
    EXPECT_EQ(menu->Bounds(), (Rect { 20, 40, 120, 100 }));
    // The still part was painted twice (snapshot and the final repaint); the menu once a frame.
    EXPECT_EQ(Count("paint screen"), 2u);
    EXPECT_GT(Count("paint menu"), 3u);
    Surface* back = GetBackBuffer(m_window->Handle());
    ASSERT_NE(back, nullptr);
    // (50, 50) lies in the menu's new place and (50, 230) in the one it left, where the screen's
    // colour must be back.
    EXPECT_EQ(back->PixelAt(50, 50), 0xF800);
    EXPECT_EQ(back->PixelAt(50, 230), 0x001F);
}

}
}
