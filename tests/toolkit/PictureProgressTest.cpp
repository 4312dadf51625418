/*
 * Runs a progress bar, a picture control and a progress notification through their states and
 * checks what they report and paint. The progress tests install their own clock as the clock
 * source, move it by hand and call OnTimer themselves, so a tick happens exactly where a test
 * places one. The paint tests set theme entries first, because the boxes and fills come from them,
 * then lay a control out and paint it into a surface under a clip rectangle. The cross-fade test
 * uses a window instead, since it watches the screen while the fade runs.
 */
#include "ToolkitFixture.h"

#include "graphics/Image.h"
#include "platform/files/Clock.h"
#include "toolkit/PictureControl.h"
#include "toolkit/ProgressBar.h"
#include "toolkit/ProgressNotification.h"
#include "toolkit/animation/ScreenTransitions.h"

#include <atomic>
#include <thread>

namespace nimbrel::test {
namespace {

// A progress bar ticked by hand on a clock of the test's own.
class ProgressTest : public ::testing::Test {
protected:
    // The clock source points at a member of this object, so the destructor has to put null back
    // before that member is destroyed. Without that, the next reader of the clock would follow a
    // dangling pointer.
    ProgressTest() { SetClockSource(&m_clock); }
    ~ProgressTest() override { SetClockSource(nullptr); }

    VirtualClock m_clock;
};

struct ProgressCase {
    const char* name;
    uint32_t start;
};

TEST_F(ProgressTest, FillsOverFifteenSecondsStaysFullOneTickThenHidesWhereverTheTickCountStands)
{
    const ProgressCase cases[] = {
        { "an ordinary start", 1000 },
        { "a start 4 s before the tick count wraps", 0xFFFFF000u },
        { "a start 1 ms before the wrap", 0xFFFFFFFFu },
        { "a start at the wrap", 0 },
    };
    for (const ProgressCase& c : cases) {
        // The unsigned difference brings the clock to the case's start from wherever the previous
        // case left it. The first case ends 15099 ms after 1000, at 16099; the second ends at
        // 11003, past the wrap, and the jump to 0xFFFFFFFF is counted from there.
        m_clock.Advance(c.start - m_clock.Now());
        ProgressBar bar({}, u"bar");
        // Hidden on purpose: finding the bar visible after the first tick then proves that a
        // started bar shows itself.
        bar.SetVisible(false);
        bar.Start();
        EXPECT_EQ(bar.EndTick(), c.start + ProgressBar::Duration) << c.name;
        EXPECT_EQ(bar.OnTimer(bar.TimerId() + 1), 0) << c.name << ": not its timer";

        m_clock.Advance(50);
        EXPECT_EQ(bar.OnTimer(bar.TimerId()), 1);
        EXPECT_TRUE(bar.IsVisible()) << c.name;
        // For the start at 0xFFFFF000 the end tick wraps to 10904, which is below the current
        // tick. A plain "now >= end" comparison would complete the bar here, while the expected
        // value is the 50 ms that have passed.
        EXPECT_EQ(bar.Value(), 50) << c.name << ": no early completion";

        m_clock.Advance(7450);
        bar.OnTimer(bar.TimerId());
        EXPECT_EQ(bar.Value(), 7500) << c.name << ": half full";

        // 50 + 7450 + 7499 makes 14999, one millisecond short of the 15000 ms run.
        m_clock.Advance(7499);
        bar.OnTimer(bar.TimerId());
        EXPECT_EQ(bar.Value(), 14999) << c.name << ": just before the end";
        EXPECT_TRUE(bar.IsVisible()) << c.name;

        // Now 15049 ms have passed, and the value has to stop at the maximum instead of following
        // the clock. Hiding waits for the tick after this one.
        m_clock.Advance(50);
        bar.OnTimer(bar.TimerId());
        EXPECT_EQ(bar.Value(), bar.Maximum()) << c.name << ": full";
        EXPECT_TRUE(bar.IsVisible()) << c.name << ": full for one more tick";
        m_clock.Advance(50);
        bar.OnTimer(bar.TimerId());
        EXPECT_FALSE(bar.IsVisible()) << c.name << ": then hidden";
    }
}

TEST_F(ProgressTest, FinishFromAWorkerEndsTheBarAtTheNextTicks)
{
    ProgressBar bar({}, u"bar");
    bar.Start();
    m_clock.Advance(3000);
    bar.OnTimer(bar.TimerId());
    EXPECT_EQ(bar.Value(), 3000);
    std::atomic<bool> finished { false };
    // The send worker finishes the bar while the user interface ticks it.
    std::thread worker([&] {
        bar.Finish();
        finished = true;
    });
    // The clock stands still at 3000 ms during this loop, so the bar can reach its end here only
    // through Finish. The ticks overlap with that call on the other thread.
    while (!finished)
        bar.OnTimer(bar.TimerId());
    worker.join();
    // The bar gets two more ticks before it must be hidden. The full value is checked after the
    // first, which holds whether or not a tick of the loop had already seen the finish.
    m_clock.Advance(50);
    bar.OnTimer(bar.TimerId());
    EXPECT_EQ(bar.Value(), bar.Maximum());
    m_clock.Advance(50);
    bar.OnTimer(bar.TimerId());
    EXPECT_FALSE(bar.IsVisible());
}

using PaintTest = ToolkitTest;

TEST_F(PaintTest, AProgressBarPaintsItsFilledShareAndNothingForAnEmptyRange)
{
    // The progress box covers the whole 100 by 20 area, so the blue is painted over: red up to the
    // value, white for the rest.
    Settings({ u"progressbar.p.box=0,0,100,20", u"progressbar.p.background=fill(#0000FF)",
        u"progressbar.p.progress.box=0,0,100%,100%", u"progressbar.p.progress.background=fill(#FFFFFF)",
        u"progressbar.p.progress.done.background=fill(#FF0000)" });
    ProgressBar bar({}, u"p");
    bar.Layout({ 0, 0, 480, 640 });
    Surface frame(480, 640);
    PaintContext context(frame);
    // Green is in none of the bar's own fills, so a pixel that is still green later was not
    // painted.
    context.target.FillRect({ 0, 0, 480, 640 }, Green);
    // A new bar: 50 of 0-100.
    EXPECT_EQ(bar.Paint(context, { 0, 0, 480, 640 }), 1);
    // 50 of 100 over a width of 100 fills columns 0 to 49, and column 50 is the first of the
    // unfilled part.
    EXPECT_EQ(frame.PixelAt(49, 10), Red);
    EXPECT_EQ(frame.PixelAt(50, 10), White);

    context.target.FillRect({ 0, 0, 480, 640 }, Green);
    // From 5 to 5 the range has no width, so there is no share to compute. Paint then returns 0
    // and leaves the surface as it was.
    bar.SetRange(5, 5);
    bar.SetValue(5);
    EXPECT_EQ(bar.Paint(context, { 0, 0, 480, 640 }), 0);
    EXPECT_EQ(frame.PixelAt(50, 10), Green) << "not even its background";
    bar.SetRange(0, 100);
    bar.SetValue(101);
    EXPECT_EQ(bar.Paint(context, { 0, 0, 480, 640 }), 0) << "a value out of the range";
}

// Counts the live images of the test.
struct CountedImage : Image {
    static inline int live = 0;
    CountedImage(int width, int height) : Image(width, height) { ++live; }
    // The base destructor is virtual, so deleting through a unique_ptr<Image> still lowers the
    // count.
    ~CountedImage() override { --live; }
};

TEST_F(PaintTest, APictureControlPaintsItsPictureOrTheRightBackground)
{
    Settings({ u"image.pic.box=0,0,100,100", u"image.pic.picture.background=fill(#0000FF)",
        u"image.pic.nopicture.background=fill(#00FF00)" });
    struct Case {
        const char* name;
        bool image;
        bool showPictureBackground;
        Pixel565 corner;
    };
    const Case cases[] = {
        { "no picture", false, false, Green },
        { "no picture, the favourite's background", false, true, Blue },
        { "a picture", true, false, Blue },
    };
    for (const Case& c : cases) {
        PictureControl control({}, u"pic");
        control.Layout({ 0, 0, 480, 640 });
        // The flag selects the picture's background although no picture is held: the second case
        // expects blue where the first gets green.
        control.SetShowPictureBackground(c.showPictureBackground);
        if (c.image) {
            // Centred in the 100 by 100 box, a 20 by 20 picture covers 40 to 60 both ways, so (50,
            // 50) is red while (2, 2) still shows the background.
            auto image = std::make_unique<Image>(20, 20);
            DrawTarget(image->GetSurface()).FillRect({ 0, 0, 20, 20 }, Red);
            control.SetImage(std::move(image));
        }
        Surface frame(480, 640);
        PaintContext context(frame);
        EXPECT_EQ(control.Paint(context, { 0, 0, 480, 640 }), 1) << c.name;
        EXPECT_EQ(frame.PixelAt(2, 2), c.corner) << c.name;
        EXPECT_EQ(frame.PixelAt(50, 50), c.image ? Red : c.corner) << c.name << ": the picture centred";
        EXPECT_EQ(control.Paint(context, { 200, 200, 300, 300 }), 0) << c.name;
    }
}

TEST_F(PaintTest, SettingAPictureReplacesTheHeldOneAndTheSameOneChangesNothing)
{
    Settings({ u"image.pic.box=0,0,100,100", u"image.mirror.box=0,0,100,160", u"image.mirror.ismirror=1" });
    {
        PictureControl control({}, u"pic");
        control.SetImage(std::make_unique<CountedImage>(10, 10));
        Image* held = const_cast<Image*>(control.GetImage());
        // Given again as if taken over: still held once, never freed twice.
        control.SetImage(std::unique_ptr<Image>(held));
        EXPECT_EQ(control.GetImage(), held);
        // Deleting the old picture on being handed the same pointer would give 0 here and leave
        // the control with a dangling pointer.
        EXPECT_EQ(CountedImage::live, 1);
        control.SetImage(std::make_unique<CountedImage>(10, 10));
        EXPECT_EQ(CountedImage::live, 1) << "the previous picture went";
        control.SetImage(nullptr);
        EXPECT_EQ(CountedImage::live, 0);
        EXPECT_EQ(control.GetImage(), nullptr);
    }
    PictureControl mirror({}, u"mirror");
    mirror.Layout({ 0, 0, 480, 640 });
    auto given = std::make_unique<CountedImage>(10, 10);
    // Kept for comparing addresses; the picture behind it is already gone when the comparison
    // runs.
    const Image* givenPointer = given.get();
    mirror.SetImage(std::move(given));
    EXPECT_EQ(CountedImage::live, 0) << "the given picture goes at once";
    ASSERT_NE(mirror.GetImage(), nullptr);
    EXPECT_NE(mirror.GetImage(), givenPointer);
    // 10 pixels of width at the box's proportion of 100 to 160 give a height of 16.
    EXPECT_EQ(mirror.GetImage()->Height(), 16);
    EXPECT_EQ(mirror.GetImageHeight(), 100);
    PictureControl plain({}, u"pic");
    plain.Layout({ 0, 0, 480, 640 });
    EXPECT_EQ(plain.GetImageHeight(), 100);
}

TEST_F(PaintTest, ASetPictureWithAnimationCrossFadesTheWindowToItOnTheVirtualClock)
{
    Settings({ u"image.pic.box=0,0,100,100", u"image.pic.picture.background=fill(#0000FF)",
        u"image.pic.nopicture.background=fill(#00FF00)" });
    PictureControl* control = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) { control = w.Add<PictureControl>(w.Handle(), u"pic"); }));
    ASSERT_NE(window, nullptr);
    window->RelayoutChildren();
    // The look without a picture has to be on the screen before anything is compared with it.
    InvalidateRect(window->Handle(), nullptr);
    Pump();
    auto redPicture = [] {
        auto image = std::make_unique<Image>(20, 20);
        DrawTarget(image->GetSurface()).FillRect({ 0, 0, 20, 20 }, Red);
        return image;
    };
    std::vector<ScreenAnimationFrame> frames;
    std::vector<Pixel565> middle;
    SetScreenAnimationObserver([&](const ScreenAnimationFrame& frame) {
        frames.push_back(frame);
        middle.push_back(ScreenFrame().PixelAt(50, 50));
    });

    control->SetImage(redPicture(), 0, false);
    EXPECT_TRUE(frames.empty()) << "without animation the picture only waits for the next paint";
    // Takes the picture out and repaints, so that the fade below starts from green and not from
    // the picture set without animation.
    control->SetImage(nullptr);
    Pump();

    const uint32_t start = GetTickCount();
    // The call runs the whole fade before it returns: the observer is taken off on the next line,
    // yet the full set of frames is counted below. The observer also refers to the local vectors,
    // so it must not outlast them.
    control->SetImage(redPicture(), 0, true);
    SetScreenAnimationObserver({});
    // "fade.duration" is 300 ms: frames at 0, 16, ... 304 ms of the headless clock.
    ASSERT_EQ(frames.size(), 20u);
    // 304 is the first multiple of 16 not below 300, which makes frames 0 to 19. The clock moves
    // 16 ms for each of them, the last one included, so 320 ms pass.
    EXPECT_EQ(GetTickCount() - start, 20u * 16u);
    EXPECT_EQ(frames.back().duration, 300);
    EXPECT_EQ(middle.front(), Green) << "the fade starts from the look without the picture";
    // Frame 10 stands at 160 of the 300 ms, a little past the middle.
    EXPECT_NE(middle[10], Green) << "half way the two looks blend";
    EXPECT_NE(middle[10], Red);
    EXPECT_EQ(middle.back(), Red);
    EXPECT_EQ(ScreenFrame().PixelAt(2, 2), Blue) << "and ends on the picture over its background";
}

TEST_F(PaintTest, APictureTakesTapsOnlyWithAClickAction)
{
    Settings({ u"image.pic.box=0,0,100,100" });
    PictureControl control({}, u"pic");
    control.Layout({ 0, 0, 480, 640 });
    EXPECT_EQ(control.OnPointerDown(50, 50), EmptyRect) << "the press goes on to the controls below";
    int runs = 0;
    class CountAction : public Action {
    public:
        explicit CountAction(int* runs) : m_runs(runs) { }
        void Execute(intptr_t, intptr_t, intptr_t) override { ++*m_runs; }
        int* m_runs;
    };
    control.SetClickAction(std::make_unique<CountAction>(&runs));
    EXPECT_EQ(control.OnPointerDown(150, 50), EmptyRect);
    EXPECT_EQ(control.OnPointerUp(50, 50), EmptyRect) << "no press landed inside";
    EXPECT_EQ(control.OnPointerDown(50, 50), control.Bounds());
    EXPECT_EQ(control.OnPointerUp(150, 50), EmptyRect) << "released outside";
    EXPECT_EQ(control.OnPointerDown(50, 50), control.Bounds());
    EXPECT_EQ(control.OnPointerUp(60, 60), control.Bounds());
    // Of the three releases, just the last had both its press and itself inside the box, so the
    // action ran once.
    EXPECT_EQ(runs, 1);
}

TEST(ProgressNotification, StartsAtZeroAndAskingToStopIsMinusOne)
{
    struct StopAfter : ProgressNotification {
        // With a total of 3, a count of 1 carries on with 0 and a count of 3 asks to stop with -1.
        int Report(int count) override { return count >= total ? -1 : 0; }
    } notification;
    EXPECT_EQ(notification.done, 0);
    EXPECT_EQ(notification.total, 0);
    notification.total = 3;
    EXPECT_EQ(notification.Report(1), 0);
    EXPECT_EQ(notification.Report(3), -1);
}

}
}
