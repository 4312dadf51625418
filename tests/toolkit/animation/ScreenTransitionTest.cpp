// Screen transitions: frames checked pixel by pixel on tiny surfaces, and the
// runner on a headless window.

#include "../ToolkitFixture.h"

#include "graphics/Image.h"
#include "platform/files/Clock.h"
#include "toolkit/animation/FlipScreenAnimation.h"
#include "toolkit/animation/GenieAnimation.h"
#include "toolkit/animation/ScreenTransitions.h"
#include "toolkit/animation/SlideFadeInOutAnimation.h"
#include "toolkit/animation/SlideScreenAnimation.h"
#include "toolkit/animation/SwitchScreenAnimation.h"

#include <functional>

namespace nimbrel::test {
namespace {

// Renders single frames of screen animations on 16 by 12 surfaces, then runs whole transitions on
// a window. FrameTest supplies an old screen, a new screen and an output surface; its tests call
// RenderFrame with chosen times and compare output pixels with the source pixels they should have
// come from. The output keeps its contents between frames, so a test that looks for untouched
// pixels refills it first. TransitionRunnerTest paints one coloured control, swaps in another,
// runs a transition and checks the result through the frame observer, the screen, the back buffer
// and the event log.
constexpr int W = 16;
constexpr int H = 12;
// Outside the values of both test screens, which are 0x0100 to 0x01BF and 0x8000 to 0x80BF, so a
// pixel that still holds it was not drawn.
constexpr Pixel565 Marker = 0x1234;

Surface Painted(int width, int height, const std::function<Pixel565(int, int)>& pixel)
{
    Surface surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface.SetPixel(x, y, pixel(x, y));
    return surface;
}

// Right and bottom are exclusive, and an empty area counts as equal. The area is not cut to the
// surfaces, so callers pass one that lies inside both.
bool SameArea(const Surface& a, const Surface& b, const Rect& area)
{
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (a.PixelAt(x, y) != b.PixelAt(x, y))
                return false;
    return true;
}

// Old and new screens whose every pixel tells where it came from.
class FrameTest : public ::testing::Test {
protected:
    // The value is a base plus y * 16 + x, unique within a screen. For example, 0x8012 can only be
    // the new screen's column 2 of row 1.
    Surface m_old = Painted(W, H, [](int x, int y) { return static_cast<Pixel565>(0x0100 + y * W + x); });
    Surface m_new = Painted(W, H, [](int x, int y) { return static_cast<Pixel565>(0x8000 + y * W + x); });
    Surface m_out = Painted(W, H, [](int, int) { return Marker; });
    const Rect m_area { 0, 0, W, H };

    // done starts false on every call, so the result speaks for this frame alone. m_out is not
    // cleared and still shows earlier frames where this one draws nothing.
    bool Render(ScreenAnimation& animation, int elapsed)
    {
        bool done = false;
        animation.RenderFrame(done, elapsed, m_old, m_new, m_out, m_area);
        return done;
    }
};

TEST_F(FrameTest, ASlideFadeRisesFromTheBottomWhileItFadesIn)
{
    // Over a black old screen a blend is simply the new colour scaled by its weight, which keeps
    // the expected values easy to work out.
    Surface black = Painted(W, H, [](int, int) { return Pixel565 { 0 }; });
    // The new screen's top rows: white, red, green, then blue.
    const Pixel565 top[] = { 0xFFFF, 0xF800, 0x07E0 };
    Surface coloured = Painted(W, H, [&](int, int y) { return y < 3 ? top[y] : Pixel565 { 0x001F }; });
    SlideFadeInOutAnimation animation(100, H);
    bool done = false;
    animation.RenderFrame(done, 0, black, coloured, m_out, m_area);
    EXPECT_FALSE(done);
    EXPECT_TRUE(SameArea(m_out, black, m_area)) << "the first frame is the old screen";

    // Half way: a band of 6 rows (the curve's sample), the new screen's top
    // rows at its top, half faded in.
    animation.RenderFrame(done, 50, black, coloured, m_out, m_area);
    // The band covers rows 6 to 11, and row 6 shows the new screen's row 0. Row 11 therefore shows
    // its row 5, which is blue.
    EXPECT_EQ(m_out.PixelAt(5, 5), 0x0000) << "above the band: the old screen";
    EXPECT_EQ(m_out.PixelAt(5, 6), 0x7BEF) << "white at half weight: 15, 31, 15";
    // Each channel is halved and rounded down: red 31 becomes 15, and 15 << 11 is 0x7800. Green 63
    // becomes 31 in the same way, giving 0x03E0.
    EXPECT_EQ(m_out.PixelAt(5, 7), 0x7800);
    EXPECT_EQ(m_out.PixelAt(5, 8), 0x03E0);
    EXPECT_EQ(m_out.PixelAt(5, 11), 0x000F);

    animation.RenderFrame(done, 100, black, coloured, m_out, m_area);
    EXPECT_FALSE(done) << "done only once the time is past";
    EXPECT_TRUE(SameArea(m_out, coloured, m_area)) << "at the duration the band is the new screen exactly";
    animation.RenderFrame(done, 101, black, coloured, m_out, m_area);
    EXPECT_TRUE(done);
}

TEST_F(FrameTest, AFadeCoversTheAreaFromTheFirstFrame)
{
    FadeInOutAnimation animation(300, H);
    EXPECT_FALSE(Render(animation, 0));
    EXPECT_TRUE(SameArea(m_out, m_old, m_area));
    // At half time a slide-fade would still leave the top rows as the old screen; this checks that
    // a plain fade does not.
    Render(animation, 150);
    // Every row blends, the top one too.
    EXPECT_NE(m_out.PixelAt(0, 0), m_old.PixelAt(0, 0));
    EXPECT_TRUE(Render(animation, 400));
    EXPECT_TRUE(SameArea(m_out, m_new, m_area));
}

TEST_F(FrameTest, ASlideMovesBothScreensSidewaysTheWayTheDirectionSays)
{
    SlideScreenAnimation right(100, W, true);
    EXPECT_FALSE(Render(right, 0));
    EXPECT_TRUE(SameArea(m_out, m_old, m_area));
    // Half way along the curve a slide 8 pixels wide has moved by 4.
    m_out = Painted(W, H, [](int, int) { return Marker; });
    SlideScreenAnimation rightNarrow(100, 8, true);
    const Rect narrow { 0, 0, 8, H };
    bool done = false;
    rightNarrow.RenderFrame(done, 50, m_old, m_new, m_out, narrow);
    for (int x = 0; x < 4; ++x) {
        // With a shift of 4 in a width of 8, column 0 shows the new screen's column 4, and column
        // 4 shows the old screen's column 0.
        EXPECT_EQ(m_out.PixelAt(x, 3), m_new.PixelAt(x + 4, 3)) << "the new screen comes from the left, column " << x;
        EXPECT_EQ(m_out.PixelAt(x + 4, 3), m_old.PixelAt(x, 3)) << "the old one leaves to the right, column " << x;
    }
    EXPECT_EQ(m_out.PixelAt(8, 3), Marker) << "nothing outside the area";

    SlideScreenAnimation leftNarrow(100, 8, false);
    // The other direction exchanges the roles: column 0 now shows the old screen's column 4, and
    // column 4 the new screen's column 0. No refill is needed, as the columns compared are all
    // drawn again.
    leftNarrow.RenderFrame(done, 50, m_old, m_new, m_out, narrow);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(m_out.PixelAt(x, 3), m_old.PixelAt(x + 4, 3));
        EXPECT_EQ(m_out.PixelAt(x + 4, 3), m_new.PixelAt(x, 3));
    }
    EXPECT_TRUE(Render(right, 101));
    EXPECT_TRUE(SameArea(m_out, m_new, m_area));
}

TEST_F(FrameTest, ASwitchSwingsBothScreensAlongItsTables)
{
    SwitchScreenAnimation set(350, 240, true, nullptr);
    EXPECT_EQ(set.OldX().front(), 0);
    EXPECT_EQ(set.OldX().back(), 160);
    EXPECT_EQ(set.NewX().front(), -360);
    EXPECT_EQ(set.NewX().back(), 0);
    EXPECT_EQ(set.OldDepth().back(), -150);
    EXPECT_EQ(set.NewDepth().front(), 150);
    // Clearing follows the same path backwards: the old screen ends where the new one started when
    // setting, at -360 and depth 150, and the new one starts where the old one ended, at 160 and
    // -150.
    SwitchScreenAnimation clear(350, 240, false, nullptr);
    EXPECT_EQ(clear.OldX().back(), -360);
    EXPECT_EQ(clear.NewX().front(), 160);
    EXPECT_EQ(clear.OldDepth().back(), 150);
    EXPECT_EQ(clear.NewDepth().front(), -150);

    // The screens are drawn as cards (within a column of their places).
    auto near = [](Pixel565 pixel, Pixel565 want) { return pixel >= want - 1 && pixel <= want + 1; };
    SwitchScreenAnimation frames(100, W, true, nullptr);
    EXPECT_FALSE(Render(frames, 0));
    EXPECT_TRUE(near(m_out.PixelAt(8, 6), m_old.PixelAt(8, 6))) << "the old screen, flat, at first";
    EXPECT_TRUE(Render(frames, 200));
    EXPECT_TRUE(near(m_out.PixelAt(8, 6), m_new.PixelAt(8, 6))) << "the new screen, flat, at the end";
}

TEST_F(FrameTest, AFlipFoldsTheOldPageAndShowsNothingOfTheNewOneEdgeOn)
{
    // Large enough for the page's 60-pixel tilt.
    constexpr int FlipW = 160, FlipH = 120;
    // 256 values per row leave room for 160 columns, so each pixel stays unique. The highest old
    // value is 119 * 256 + 159 = 30623, below 0x8000 where the new page begins.
    Surface old = Painted(FlipW, FlipH, [](int x, int y) { return static_cast<Pixel565>(y * 256 + x); });
    Surface fresh = Painted(FlipW, FlipH, [](int x, int y) { return static_cast<Pixel565>(0x8000 + y * 256 + x); });
    auto blank = [&] { return Painted(FlipW, FlipH, [](int, int) { return Marker; }); };
    const Rect area { 0, 0, FlipW, FlipH };
    FlipScreenAnimation flip(100, false, nullptr);
    Surface out = blank();
    bool done = false;
    flip.RenderFrame(done, 0, old, fresh, out, area);
    EXPECT_TRUE(SameArea(out, old, area)) << "unfolded: the old page as it is";

    // A quarter of the way the page spans columns 40-119, squeezed sideways to
    // half, its top edge from row 30 at the far side up to row 0 at the hinge.
    out = blank();
    flip.RenderFrame(done, 25, old, fresh, out, area);
    EXPECT_EQ(out.PixelAt(30, 60), Marker) << "beside the folded page nothing is drawn";
    EXPECT_EQ(out.PixelAt(40, 29), Marker) << "above the far edge";
    EXPECT_EQ(out.PixelAt(40, 30), old.PixelAt(0, 0)) << "the page's top row, lowered";
    EXPECT_EQ(out.PixelAt(40, 119), old.PixelAt(0, 118)) << "squeezed: the last of the rows landing there wins";
    // Two source columns fall on each output column, and the last one wins: (119 - 40) * 2 = 158.
    // The row is unchanged because the page has its full height here.
    EXPECT_EQ(out.PixelAt(119, 5), old.PixelAt(158, 5)) << "at the hinge the page keeps its height";

    // Exactly edge-on: nothing of either page.
    out = blank();
    flip.RenderFrame(done, 50, old, fresh, out, area);
    EXPECT_TRUE(SameArea(out, blank(), area));
    EXPECT_FALSE(done);

    // The last frame shows the new page mirrored.
    flip.RenderFrame(done, 150, old, fresh, out, area);
    EXPECT_TRUE(done);
    // The sides are exchanged: column 3 shows the page's column 159, and column 159 its column 3.
    EXPECT_EQ(out.PixelAt(3, 50), fresh.PixelAt(159, 50));
    EXPECT_EQ(out.PixelAt(159, 50), fresh.PixelAt(3, 50));
}

TEST_F(FrameTest, LinePointsComeOnePerColumn)
{
    // A line without width gives its starting point alone, although y would run from 7 to 50.
    EXPECT_EQ(BuildLinePoints(3, 7, 3, 50), (std::vector<Point> { { 3, 7 } }));
    // Both ends are included, so four columns of distance make five points, with y rising by 60 /
    // 4 = 15 each time. A line going left lists its columns in falling order.
    EXPECT_EQ(BuildLinePoints(0, 0, 4, 60), (std::vector<Point> { { 0, 0 }, { 1, 15 }, { 2, 30 }, { 3, 45 }, { 4, 60 } }));
    EXPECT_EQ(BuildLinePoints(2, 0, 0, 0), (std::vector<Point> { { 2, 0 }, { 1, 0 }, { 0, 0 } }));
}

TEST_F(FrameTest, AGenieRisesOutOfItsTargetThenFillsTheArea)
{
    // The target is four columns wide and its top is row 8, the lowest row the genie draws.
    const Rect target { 6, 8, 10, 12 };
    GenieAnimation genie(100, target);
    EXPECT_FALSE(Render(genie, 0));
    EXPECT_TRUE(SameArea(m_out, m_old, m_area)) << "nothing has risen yet";

    // 30 of the 60 rising milliseconds: rows 6 to 8 show the new screen's rows 0 to 2, narrowed.
    Render(genie, 30);
    EXPECT_TRUE(SameArea(m_out, m_old, { 0, 0, W, 6 }));
    EXPECT_EQ(m_out.PixelAt(2, 6), m_old.PixelAt(2, 6));
    EXPECT_EQ(m_out.PixelAt(3, 6), m_new.PixelAt(1, 0)) << "ten columns from 3 hold sixteen: two to a column at the left";
    // The right edge of the narrowed row, columns 3 to 12, takes the last source column. Column 13
    // is already outside and keeps the old screen.
    EXPECT_EQ(m_out.PixelAt(12, 6), m_new.PixelAt(15, 0));
    EXPECT_EQ(m_out.PixelAt(13, 6), m_old.PixelAt(13, 6));
    // Sixteen source columns squeezed into four put columns 0 to 3 on column 6, where the last one
    // wins.
    EXPECT_EQ(m_out.PixelAt(6, 8), m_new.PixelAt(3, 2)) << "at the target's top the row is the target's width";
    EXPECT_TRUE(SameArea(m_out, m_old, { 0, 9, W, H }));

    // The end: the spout is open, rows down to the target's top are the new screen's.
    EXPECT_TRUE(Render(genie, 101));
    // The target's top row is included, hence the exclusive bottom of 9.
    EXPECT_TRUE(SameArea(m_out, m_new, { 0, 0, W, 9 }));
    EXPECT_TRUE(SameArea(m_out, m_old, { 0, 9, W, H }));

    // A target above the rising phase's first row shows only the old screen.
    GenieAnimation high(100, { 6, 2, 10, 4 });
    Render(high, 30);
    EXPECT_TRUE(SameArea(m_out, m_old, m_area));
}

TEST_F(FrameTest, ReversedATransitionRunsFromItsEndToItsStart)
{
    // The result matches the inner animation played with the two screens exchanged and time
    // counted back from the duration. The old screen starts as the fully opened one and sinks
    // away.
    ReverseAnimation closing(std::make_unique<SlideFadeInOutAnimation>(100, H));
    EXPECT_EQ(closing.Duration(), 100);
    EXPECT_FALSE(Render(closing, 0));
    EXPECT_TRUE(SameArea(m_out, m_old, m_area)) << "the dialog (the old screen) first";
    Render(closing, 50);
    // At 50 the inner band again covers rows 6 to 11, so row 0 lies above it.
    EXPECT_EQ(m_out.PixelAt(3, 0), m_new.PixelAt(3, 0)) << "above the sinking band: the screen under the dialog";
    EXPECT_TRUE(Render(closing, 101));
    EXPECT_TRUE(SameArea(m_out, m_new, m_area));
}

// Every kind with the given duration, over the given area.
std::vector<std::unique_ptr<ScreenAnimation>> EveryKind(int duration, const Rect& target)
{
    // The order matters: ADurationOfZeroOrBelowGivesOneFinalFrame picks entries 0, 1, 2 and 6 by
    // position, so a new kind belongs at the end.
    std::vector<std::unique_ptr<ScreenAnimation>> kinds;
    kinds.push_back(std::make_unique<SlideFadeInOutAnimation>(duration, H));
    kinds.push_back(std::make_unique<FadeInOutAnimation>(duration, H));
    kinds.push_back(std::make_unique<SlideScreenAnimation>(duration, W, true));
    kinds.push_back(std::make_unique<SwitchScreenAnimation>(duration, W, false, nullptr));
    kinds.push_back(std::make_unique<FlipScreenAnimation>(duration, true, nullptr));
    kinds.push_back(std::make_unique<GenieAnimation>(duration, target));
    kinds.push_back(std::make_unique<ReverseAnimation>(std::make_unique<SlideFadeInOutAnimation>(duration, H)));
    kinds.push_back(std::make_unique<ReverseAnimation>(std::make_unique<GenieAnimation>(duration, target)));
    return kinds;
}

TEST_F(FrameTest, ADurationOfZeroOrBelowGivesOneFinalFrame)
{
    for (int duration : { 0, -40 }) {
        size_t index = 0;
        for (auto& animation : EveryKind(duration, { 4, 4, 12, 12 })) {
            m_out = Painted(W, H, [](int, int) { return Marker; });
            // With a real duration the frame at 0 is the start and not done. Here the same time
            // must already finish, for negative values as well as zero.
            EXPECT_TRUE(Render(*animation, 0)) << "kind " << index << ", duration " << duration;
            ++index;
        }
        // Those whose last frame is the new screen show it whole.
        auto kinds = EveryKind(duration, { 4, 4, 12, 12 });
        // The other kinds are left out because a whole new screen isn't their checked end: a
        // switch may be a column off, a flip shows it mirrored, and a genie leaves the old rows
        // below its target's top.
        for (size_t k : { 0u, 1u, 2u, 6u }) {
            Render(*kinds[k], 0);
            EXPECT_TRUE(SameArea(m_out, m_new, m_area)) << "kind " << k << ", duration " << duration;
        }
    }
}

TEST_F(FrameTest, AreasOutsideTheSurfacesAndSurfacesOfDifferentSizesTouchOnlyTheirCommonPart)
{
    // The new screen is larger than the others, the area larger than all of them.
    Surface bigNew = Painted(W + 7, H + 5, [](int x, int y) { return static_cast<Pixel565>(0x8000 + y * 64 + x); });
    // In turn: larger than every surface, past the right and bottom edges, past the left edge,
    // without width, and empty in both directions.
    const Rect areas[] = { { -5, -5, W + 9, H + 9 }, { 10, 8, 40, 40 }, { -30, 2, 3, 5 }, { 0, 0, 0, H }, { 5, 5, 5, 5 } };
    // The last target is 2^31 high, from -2^30 to 2^30, which is one more than a 32-bit int holds,
    // so its height can't be taken by a plain int subtraction.
    const Rect targets[] = { { -100, -100, 200, 200 }, { 0, H + 50, W, H + 60 }, { 1 << 30, -(1 << 30), 1 << 30, 1 << 30 } };
    for (const Rect& area : areas) {
        for (const Rect& target : targets) {
            for (auto& animation : EveryKind(100, target)) {
                // The times lie around the turning points: 50 is where the flip is edge-on, 60
                // where the genie stops rising, and 100 the duration. Each animation goes through
                // all ten in order.
                for (int elapsed : { 0, 1, 33, 50, 60, 61, 99, 100, 101, 5000 }) {
                    bool done = false;
                    // No pixels are compared in this loop; it asks that every combination returns.
                    // The check on the output follows below, for the area without width.
                    animation->RenderFrame(done, elapsed, m_old, bigNew, m_out, area);
                }
            }
        }
    }
    // A zero-width area draws nothing at all.
    m_out = Painted(W, H, [](int, int) { return Marker; });
    GenieAnimation genie(100, { 0, 0, 4, 4 });
    bool done = false;
    genie.RenderFrame(done, 80, m_old, m_new, m_out, { 3, 0, 3, H });
    EXPECT_TRUE(SameArea(m_out, Painted(W, H, [](int, int) { return Marker; }), m_area));
}

// --- The runner on a window ----------------------------------------------------

class TransitionRunnerTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        m_window = MakeWindow([&](TestWindow& w) {
            m_first = w.Add<FakeControl>(w.Handle(), "first", &m_log);
            m_first->SetFixedBounds({ 0, 0, 480, 640 });
            m_first->SetColor(Blue);
            m_second = w.Add<FakeControl>(w.Handle(), "second", &m_log);
            m_second->SetFixedBounds({ 0, 0, 480, 640 });
            m_second->SetColor(Red);
            // Both controls cover the same place, so visibility alone decides which one shows.
            m_second->SetVisible(false);
        });
        ASSERT_NE(m_window, nullptr);
        // Puts the first screen into the back buffer, which a transition then takes as its old
        // screen.
        Pump();
        m_log.clear();
    }
    void TearDown() override
    {
        // The observers capture locals of the test by reference. Those are gone by now, so nothing
        // may call them again.
        SetScreenAnimationObserver({});
        delete m_window;
        ToolkitTest::TearDown();
    }
    // Shows the second screen instead of the first, as a caller does before a transition.
    void SwapScreens()
    {
        // No Pump follows: the back buffer must keep the first screen until the transition has
        // taken it as the old one.
        m_first->SetVisible(false);
        m_second->SetVisible(true);
    }

    static constexpr Pixel565 Blue = 0x001F;
    static constexpr Pixel565 Red = 0xF800;
    EventLog m_log;
    TestWindow* m_window { nullptr };
    FakeControl* m_first { nullptr };
    FakeControl* m_second { nullptr };
};

TEST_F(TransitionRunnerTest, EachFrameIsShownAndTheBackBufferEndsWithTheNewScreen)
{
    std::vector<ScreenAnimationFrame> frames;
    std::vector<Pixel565> screenMiddle;
    SetScreenAnimationObserver([&](const ScreenAnimationFrame& frame) {
        frames.push_back(frame);
        // The observer is called once the frame is on the screen, so reading the middle pixel here
        // gives this frame and not the one before.
        screenMiddle.push_back(ScreenFrame().PixelAt(240, 320));
    });
    SwapScreens();
    const int shown = RunSlideFadeTransition(m_window->Handle());
    // 300 ms at 16 ms a headless frame: 0, 16, ... 304.
    EXPECT_EQ(shown, 20);
    ASSERT_EQ(frames.size(), 20u);
    EXPECT_EQ(frames.front().index, 0);
    EXPECT_EQ(frames.front().elapsed, 0);
    EXPECT_TRUE(frames.back().last);
    EXPECT_EQ(frames.back().duration, 300);
    EXPECT_EQ(screenMiddle.front(), Blue) << "the first frame is the old screen";
    EXPECT_EQ(screenMiddle.back(), Red);
    EXPECT_EQ(GetBackBuffer(m_window->Handle())->PixelAt(240, 10), Red);
    ASSERT_FALSE(m_log.empty());
    EXPECT_EQ(m_log.front().substr(0, 5), "start");
    EXPECT_EQ(m_log.back().substr(0, 3), "end");
}

TEST_F(TransitionRunnerTest, DurationsFromTheSettingsOfZeroOrBelowShowOneFrame)
{
    Pixel565 shown = Red;
    for (std::u16string_view line : { u"global.slide.duration=0", u"global.slide.duration=-250" }) {
        Settings({ line });
        SwapScreens();
        EXPECT_EQ(RunSlideTransition(m_window->Handle(), true), 1);
        EXPECT_EQ(ScreenFrame().PixelAt(240, 320), shown);
        // Back again the next time.
        std::swap(m_first, m_second);
        shown = shown == Red ? Blue : Red;
    }
}

TEST_F(TransitionRunnerTest, AnAreaReachingOutsideTheClientIsCutToIt)
{
    SwapScreens();
    const Rect wide { -100, 500, 900, 900 };
    std::vector<Rect> areas;
    SetScreenAnimationObserver([&](const ScreenAnimationFrame& frame) { areas.push_back(frame.area); });
    EXPECT_GT(RunSlideFadeTransition(m_window->Handle(), &wide), 1);
    ASSERT_FALSE(areas.empty());
    // The sides from -100 to 900 are cut to 0 to 480, and the bottom from 900 to 640. The observer
    // is given the area after the cut.
    EXPECT_EQ(areas.front(), (Rect { 0, 500, 480, 640 }));
    EXPECT_EQ(ScreenFrame().PixelAt(240, 600), Red);
    // No screens are swapped before these two, so only their frame counts are looked at. The first
    // target lies wholly below the client area.
    EXPECT_GT(RunGenieTransition(m_window->Handle(), wide, { -50, 700, 50, 800 }), 1);
    EXPECT_GT(RunReverseGenieTransition(m_window->Handle(), { 0, 0, 480, 640 }, { 200, 300, 280, 340 }), 1);
}

TEST_F(TransitionRunnerTest, WithoutBackBufferOnlyTheBroadcastsHappen)
{
    m_window->ReleaseBackBuffer();
    EXPECT_EQ(RunFlipTransition(m_window->Handle(), true), 0);
    // The second control is hidden, yet it gets both broadcasts, and it comes first although it
    // was added last. No paint line appears between them.
    EXPECT_EQ(m_log, (EventLog { "start second 0,0", "start first 0,0", "end second 0,0", "end first 0,0" }));
    EXPECT_EQ(RunSwitchTransition(WindowHandle {}, true), 0);
}

TEST_F(TransitionRunnerTest, FadingToTheColourReachesItWithinTheSecond)
{
    Settings({ u"global.fadecolor=#00FF00" });
    // Leaves only the fade's own lines, so that the first and last can be checked.
    m_log.clear();
    const uint32_t start = GetTickCount();
    FadeWindowToColor(m_window->Handle());
    // The unsigned difference stays right even if the tick count wraps during the fade.
    EXPECT_GE(GetTickCount() - start, 1000u);
    // Within a unit of green: the blend never quite arrives.
    const Pixel565 green = ScreenFrame().PixelAt(240, 320);
    // A pixel holds 5 bits of red, 6 of green and 5 of blue. Full green is 63, so 62 allows one
    // unit of shortfall, while the blue of the first screen must be gone completely.
    EXPECT_EQ(green >> 11, 0);
    EXPECT_GE((green >> 5) & 0x3F, 62);
    EXPECT_EQ(green & 0x1F, 0);
    EXPECT_EQ(m_log.front(), "start second 0,0");
    EXPECT_EQ(m_log.back(), "end first 0,0");

    // A window that never painted fades in ten steps from what the screen shows.
    m_window->ReleaseBackBuffer();
    Settings({ u"global.fadecolor=#FF0000" });
    FadeWindowToColor(m_window->Handle());
    const Pixel565 faded = ScreenFrame().PixelAt(240, 320);
    // Full red is 31 and full green 63. Ten steps don't reach the colour exactly, so the bounds
    // leave a few units of red missing and a little green remaining.
    EXPECT_GE(faded >> 11, 28) << "nearly red";
    EXPECT_LE((faded >> 5) & 0x3F, 8) << "little green left";
}

}
}
