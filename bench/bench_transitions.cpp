// One frame of each screen transition at 480x640, half way through (the flip
// a quarter of the way), against a
// memcpy of the frame ("ratio" = frame / memcpy; the goal is 3 or less for
// the slide and the fade), and the frames a 400 ms transition shows in a
// headless window on the real clock ("fps").

#include "platform/files/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/WindowSystem.h"
#include "theme/SettingsStore.h"
#include "toolkit/Panel.h"
#include "toolkit/Window.h"
#include "toolkit/animation/FlipScreenAnimation.h"
#include "toolkit/animation/GenieAnimation.h"
#include "toolkit/animation/ScreenTransitions.h"
#include "toolkit/animation/SlideFadeInOutAnimation.h"
#include "toolkit/animation/SlideScreenAnimation.h"
#include "toolkit/animation/SwitchScreenAnimation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

namespace nimbrel {
namespace {

constexpr int Width = 480;
constexpr int Height = 640;
constexpr Rect Client { 0, 0, Width, Height };

// Mean nanoseconds of one frame copy, written by BM_MemcpyFrame and read by Frame. Benchmarks run
// in the order they are registered, so the baseline's BENCHMARK line has to stay ahead of the
// frame ones; a filter that leaves it out keeps this at 0.
double g_memcpyNanoseconds = 0;

// A test picture in which neighbouring pixels differ: with seed 1, pixel (2, 1) is 1 + 14 + 13 =
// 28. The largest sum used here, 0x8000 + 479 * 7 + 639 * 13 = 44428, still fits 16 bits, and
// seeds 1 and 0x8000 differ at every pixel.
Surface Screen(Pixel565 seed)
{
    Surface surface(Width, Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            surface.SetPixel(x, y, static_cast<Pixel565>(seed + x * 7 + y * 13));
    return surface;
}

void BM_MemcpyFrame(benchmark::State& state)
{
    Surface from = Screen(1);
    Surface to(Width, Height);
    // Timed by hand beside the library's own timing, because the mean is needed later by other
    // benchmarks.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(to.Pixels(), from.Pixels(), from.PixelBytes());
        // These two keep the compiler from dropping copies whose result nobody reads.
        benchmark::DoNotOptimize(to.Pixels());
        benchmark::ClobberMemory();
    }
    const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    // The library may call this function several times with growing iteration counts; the last
    // call's mean is the one that stays.
    g_memcpyNanoseconds = elapsed / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(from.PixelBytes()));
}
BENCHMARK(BM_MemcpyFrame);

// The frame at `share` of the duration (half way unless said otherwise).
void Frame(benchmark::State& state, const std::function<std::unique_ptr<ScreenAnimation>()>& make, double share = 0.5)
{
    Surface from = Screen(1);
    Surface to = Screen(0x8000);
    Surface out(Width, Height);
    std::unique_ptr<ScreenAnimation> animation = make();
    // The fixed point in time that every iteration renders: a duration of 250 at share 0.5 gives
    // 125 + 3 = 128.
    const int middle = static_cast<int>(animation->Duration() * share) + 3;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bool done = false;
        // One animation object serves all iterations, so making it is not timed. The done flag is
        // required by the call but not looked at.
        animation->RenderFrame(done, middle, from, to, out, Client);
        benchmark::DoNotOptimize(out.Pixels());
        benchmark::ClobberMemory();
    }
    const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    // Without a baseline the counter is left out instead of dividing by zero. A frame of 300000 ns
    // against a copy of 100000 ns gives 3.
    if (g_memcpyNanoseconds > 0)
        state.counters["ratio"] = elapsed / static_cast<double>(state.iterations()) / g_memcpyNanoseconds;
}

void BM_FrameSlide(benchmark::State& state)
{
    Frame(state, [] { return std::make_unique<SlideScreenAnimation>(250, Width, false); });
}
BENCHMARK(BM_FrameSlide);

void BM_FrameSlideFade(benchmark::State& state)
{
    Frame(state, [] { return std::make_unique<SlideFadeInOutAnimation>(300, Height); });
}
BENCHMARK(BM_FrameSlideFade);

void BM_FrameFade(benchmark::State& state)
{
    Frame(state, [] { return std::make_unique<FadeInOutAnimation>(300, Height); });
}
BENCHMARK(BM_FrameFade);

void BM_FrameSwitch(benchmark::State& state)
{
    Frame(state, [] { return std::make_unique<SwitchScreenAnimation>(350, Width, true, nullptr); });
}
BENCHMARK(BM_FrameSwitch);

void BM_FrameFlip(benchmark::State& state)
{
    // Half way the page stands edge-on and nothing is drawn: a quarter of the way it is widest.
    Frame(state, [] { return std::make_unique<FlipScreenAnimation>(400, true, nullptr); }, 0.25);
}
BENCHMARK(BM_FrameFlip);

void BM_FrameGenie(benchmark::State& state)
{
    // The rectangle lies inside the client area, centred across its width, with its lower edge 20
    // pixels above the bottom.
    Frame(state, [] { return std::make_unique<GenieAnimation>(400, Rect { 200, 560, 280, 620 }); });
}
BENCHMARK(BM_FrameGenie);

void BM_FrameReverseSlideFade(benchmark::State& state)
{
    // Wraps the same animation, with the same arguments, as BM_FrameSlideFade, so the two ratios
    // can be compared.
    Frame(state, [] { return std::make_unique<ReverseAnimation>(std::make_unique<SlideFadeInOutAnimation>(300, Height)); });
}
BENCHMARK(BM_FrameReverseSlideFade);

// Two panels of which one is visible at a time, starting with the first. The pointers stay null
// until BuildUi has run.
class TwoScreens : public Window {
public:
    TwoScreens() : Window(u"bench") { }
    void BuildUi() override
    {
        first = Add<Panel>(Handle(), u"first");
        second = Add<Panel>(Handle(), u"second");
        second->SetVisible(false);
    }
    Panel* first { nullptr };
    Panel* second { nullptr };
};

// A 400 ms transition between two screens of a headless window, timed by the
// real clock: how many frames it shows in its 400 ms.
void TransitionFramesPerSecond(benchmark::State& state, const std::function<int(WindowHandle)>& run)
{
    DisplayOptions options;
    options.backend = BackendKind::Headless;
    options.scriptPath = "";
    if (!StartDisplay(options)) {
        state.SkipWithError("no headless display");
        return;
    }
    SettingsStore& store = GetSettingsStore();
    // The store is shared by the whole process, so lines left by an earlier benchmark are cleared
    // first.
    store.Clear();
    store.AddToolkitDefaults();
    // The 400 in the duration lines belongs with the 0.4 seconds that the fps counter divides by;
    // change them together.
    for (std::u16string_view line : { u"global.fade.duration=400", u"global.slide.duration=400", u"window.*.box=0,0,100%,100%",
             u"panel.first.background=vgradient(#FFFFFF,#3060C0)", u"panel.second.background=vgradient(#2E8B57,#FFB73D)" })
        store.ParseLine(line);
    auto* window = new TwoScreens;
    if (!window->Create(u"")) {
        delete window;
        StopDisplay();
        state.SkipWithError("no window");
        return;
    }
    // Real time, not the headless display's frame clock.
    SetClockSource(nullptr);
    // Layout, back buffer and a first paint come before the loop, so they are not counted in the
    // first transition.
    window->Relayout(false);
    window->EnsureBackBuffer();
    window->OnPaint(window->GetClientBounds());
    int frames = 0;
    int runs = 0;
    for (auto _ : state) {
        // Each run swaps the panels: the first goes to the second panel, the next one back again.
        const bool back = window->second->IsVisible();
        window->first->SetVisible(back);
        window->second->SetVisible(!back);
        frames += run(window->Handle());
        ++runs;
    }
    state.counters["frames"] = static_cast<double>(frames) / runs;
    // With 120 frames over 5 runs, frames is 24 and fps is 24 / 0.4 = 60.
    state.counters["fps"] = static_cast<double>(frames) / runs / 0.4;
    // The window goes before the display it was created on.
    delete window;
    StopDisplay();
}

void BM_FramesPerSecondSlideFade400(benchmark::State& state)
{
    TransitionFramesPerSecond(state, [](WindowHandle window) { return RunSlideFadeTransition(window); });
}
// A fixed count, since each iteration lasts a whole transition in real time.
BENCHMARK(BM_FramesPerSecondSlideFade400)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FramesPerSecondSlide400(benchmark::State& state)
{
    TransitionFramesPerSecond(state, [](WindowHandle window) { return RunSlideTransition(window, false); });
}
BENCHMARK(BM_FramesPerSecondSlide400)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FramesPerSecondFlip400(benchmark::State& state)
{
    TransitionFramesPerSecond(state, [](WindowHandle window) { return RunFlipTransition(window, false); });
}
BENCHMARK(BM_FramesPerSecondFlip400)->Iterations(5)->Unit(benchmark::kMillisecond);

}
}
