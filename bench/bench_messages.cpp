// The window layer's hot paths: the message queue, and presenting a whole
// 480x640 frame headless, against a plain memcpy of the same frame.

#include "platform/window/Display.h"
#include "platform/files/Screen.h"
#include "platform/window/WindowSystem.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

using namespace nimbrel;

int64_t g_handled = 0;

LResult CountingProcedure(const Message& message)
{
    if (message.id == WM_USER)
        ++g_handled;
    return DefaultWindowProcedure(message);
}

WindowHandle BenchWindow()
{
    static WindowHandle window = [] {
        SetScreenSize({ 480, 640 });
        DisplayOptions options;
        options.backend = BackendKind::Headless;
        options.scriptPath = "";
        StartDisplay(options);
        WindowCreation creation;
        creation.bounds = { 0, 0, 480, 640 };
        creation.procedure = CountingProcedure;
        WindowHandle made = CreateWindow(creation);
        Message message;
        while (PeekMessage(message))
            DispatchMessage(message);
        return made;
    }();
    return window;
}

// A million messages posted, then retrieved and dispatched.
void BM_PostAndDispatchMillion(benchmark::State& state)
{
    WindowHandle window = BenchWindow();
    constexpr int Count = 1'000'000;
    for (auto _ : state) {
        g_handled = 0;
        for (int i = 0; i < Count; ++i)
            PostMessage(window, WM_USER, static_cast<WParam>(i), 0);
        Message message;
        while (PeekMessage(message))
            DispatchMessage(message);
        if (g_handled != Count)
            state.SkipWithError("messages were lost");
    }
    state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_PostAndDispatchMillion)->Unit(benchmark::kMillisecond);

// One message in flight at a time, as a loop that keeps up with its posts sees it.
void BM_PostAndDispatchOneAtATime(benchmark::State& state)
{
    WindowHandle window = BenchWindow();
    Message message;
    for (auto _ : state) {
        PostMessage(window, WM_USER, 1, 0);
        PeekMessage(message);
        DispatchMessage(message);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostAndDispatchOneAtATime);

void BM_PresentFullFrame(benchmark::State& state)
{
    WindowHandle window = BenchWindow();
    Surface frame(480, 640);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 480; ++x)
            frame.SetPixel(x, y, static_cast<Pixel565>(x * 31 + y));
    for (auto _ : state) {
        PresentSurface(window, frame, frame.Bounds());
        benchmark::DoNotOptimize(ScreenFrame().Pixels());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.PixelBytes()));
}
BENCHMARK(BM_PresentFullFrame);

// The baseline: copying the same frame's bytes with memcpy.
void BM_MemcpyFrame(benchmark::State& state)
{
    std::vector<uint16_t> source(480 * 640, 0x1234);
    std::vector<uint16_t> target(480 * 640);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * 2);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size() * 2));
}
BENCHMARK(BM_MemcpyFrame);

}
