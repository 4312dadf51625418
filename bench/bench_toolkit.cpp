// A full repaint of a window of 50 controls, each filling its box with a
// theme background, against a plain copy of the same frame.

#include "BenchControls.h"
#include "BenchFrames.h"
#include "theme/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace nimbrel {
namespace {

constexpr int Width = 480;
constexpr int Height = 640;
constexpr int Controls = 50;

using bench::BackgroundBox;
using bench::BenchWindow;

// 50 boxes in a 5 by 10 grid covering the frame, plus one full-frame backdrop:
// every pixel is painted, about twice.
void BuildWindow(BenchWindow& window, const char16_t* background)
{
    SettingsStore& store = GetSettingsStore();
    store.Clear();
    store.ParseLine(std::u16string(u"benchbox.*.background=") + background);
    const int columns = 5;
    const int rows = Controls / columns;
    for (int i = 0; i < Controls - 1; ++i) {
        auto* box = window.Add<BackgroundBox>(u"benchbox", u"box" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
        const int column = i % columns;
        const int row = i / columns;
        box->SetBounds({ column * Width / columns, row * Height / rows, (column + 1) * Width / columns, (row + 1) * Height / rows });
    }
    window.Add<BackgroundBox>(u"benchbox", u"backdrop")->SetBounds({ 0, 0, Width, Height });
}

void RepaintWindow(benchmark::State& state, const char16_t* background)
{
    BenchWindow window;
    BuildWindow(window, background);
    Surface backBuffer(Width, Height);
    const Rect client { 0, 0, Width, Height };
    for (auto _ : state) {
        PaintContext context(backBuffer);
        window.PaintChildren(context, client);
        benchmark::DoNotOptimize(backBuffer.Pixels());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * backBuffer.PixelBytes());
    state.counters["pixels"] = static_cast<double>(Width) * Height;
}

void BM_RepaintFiftySolidFills(benchmark::State& state)
{
    RepaintWindow(state, u"fill(#3060C0)");
}
BENCHMARK(BM_RepaintFiftySolidFills);

void BM_RepaintFiftyGradients(benchmark::State& state)
{
    RepaintWindow(state, u"vgradient(#3060C0,#102040)");
}
BENCHMARK(BM_RepaintFiftyGradients);

void BM_RepaintFiftyTranslucentFills(benchmark::State& state)
{
    RepaintWindow(state, u"fillalpha(#3060C0,128)");
}
BENCHMARK(BM_RepaintFiftyTranslucentFills);

// The plain baseline: copying the whole frame once.
void BM_MemcpyFrame(benchmark::State& state)
{
    bench::CopyWholeFrames(state, Width, Height);
}
BENCHMARK(BM_MemcpyFrame);

}
}
