// The SMS counter's tick on a 1,000-unit text (against a plain scan of the
// same units), and one frame of the phone pad's slide at 480x640: the
// picture under the pad copied back over its rectangle and the pad painted at
// half way, against a memcpy of the pad's rectangle ("ratio" = frame /
// memcpy, the goal 4 or less; "fps" = frames a second).

#include "app/DefaultSettingProvider.h"
#include "messaging/SmsSending.h"
#include "phone/PhonePad.h"
#include "platform/drawing/Surface.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Screen.h"
#include "theme/SettingsStore.h"
#include "theme/ValueGrammar.h"
#include "toolkit/PaintContext.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace nimbrel {
namespace {

// Two pairs of benchmarks share one pattern: a plain baseline leaves its nanoseconds per iteration
// in a global, and the benchmark registered after it divides its own time by that figure. The
// library runs benchmarks in the order they are registered, so each BENCHMARK line of a baseline
// has to stay above its partner's. The two pad benchmarks also share one fixture, built on first
// use, whose pad and surfaces keep their state between runs.
constexpr int Width = 480;
constexpr int Height = 640;

std::u16string ComposeText()
{
    std::u16string text;
    for (int i = 0; i < 1000; ++i)
        text += static_cast<char16_t>(u'a' + i % 26);
    return text;
}

// The library may call a benchmark several times with growing iteration counts; each call
// overwrites this, so the last one's figure stays.
double g_scanNanoseconds = 0;

void BM_ScanComposeText(benchmark::State& state)
{
    const std::u16string text = ComposeText();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The text holds only letters from a to z, so this count ends at 0; it exists to make the
        // loop read each unit.
        size_t wide = 0;
        for (char16_t unit : text)
            wide += unit > 0xFF;
        benchmark::DoNotOptimize(wide);
    }
    const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    g_scanNanoseconds = elapsed / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScanComposeText);

void BM_SmsCounterTick1000Units(benchmark::State& state)
{
    const std::u16string text = ComposeText();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(SmsCounterText(text));
    const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double perTick = elapsed / static_cast<double>(state.iterations());
    // Nanoseconds to microseconds: 2,500 ns shows as 2.5.
    state.counters["us"] = perTick / 1000.0;
    // Zero means that the baseline has not run, for instance because a filter left it out; the
    // ratio is then omitted instead of dividing by zero.
    if (g_scanNanoseconds > 0)
        state.counters["ratio"] = perTick / g_scanNanoseconds;
}
BENCHMARK(BM_SmsCounterTick1000Units);

// The main screen's pad with the built-in look, laid out on a VGA screen.
struct PadFixture {
    std::string folder;
    std::unique_ptr<PhonePad> pad;
    Surface frame { Width, Height };
    Surface under { Width, Height };
    // The pad's bounds right after layout, kept because the slide benchmark moves the pad itself.
    Rect shown;

    PadFixture()
    {
        // The process id keeps two runs at the same time out of each other's folder.
        folder = (std::filesystem::temp_directory_path() / ("nimbrel-bench-phone-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        setenv("NIMBREL_HOME", folder.c_str(), 1);
        ResetFoldersForTests();
        SetScreenSize({ Width, Height });
        ResetVgaScreenForTests();
        SettingsStore& store = GetSettingsStore();
        DefaultSettingProvider defaults;
        // The settings are emptied and refilled before the pad is constructed and laid out below.
        store.Clear();
        store.AddToolkitDefaults();
        defaults.AddDefaults(store);
        pad = std::make_unique<PhonePad>(WindowHandle {}, u"phonepad");
        pad->Layout({ 0, 0, Width, Height });
        shown = pad->Bounds();
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                under.SetPixel(x, y, static_cast<Pixel565>(x * 7 + y * 13));
    }
    ~PadFixture() { std::filesystem::remove_all(folder); }
};

// The first caller pays for the setup, before its clock starts; the folder is removed when the
// static is destroyed at exit.
PadFixture& Fixture()
{
    static PadFixture fixture;
    return fixture;
}

double g_memcpyNanoseconds = 0;

void BM_MemcpyPadRectangle(benchmark::State& state)
{
    PadFixture& fixture = Fixture();
    const Rect area = fixture.shown;
    // Row pointers advance in pixels but memcpy counts bytes, hence the sizeof.
    const size_t rowBytes = static_cast<size_t>(area.Width()) * sizeof(Pixel565);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int y = area.top; y < area.bottom; ++y)
            std::memcpy(fixture.frame.Row(y) + area.left, fixture.under.Row(y) + area.left, rowBytes);
        // Together these two calls make the compiler treat the copied pixels as used; without them
        // it could drop the copies.
        benchmark::DoNotOptimize(fixture.frame.Pixels());
        benchmark::ClobberMemory();
    }
    const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    g_memcpyNanoseconds = elapsed / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MemcpyPadRectangle);

void BM_PhonePadSlideFrame(benchmark::State& state)
{
    PadFixture& fixture = Fixture();
    PhonePad& pad = *fixture.pad;
    // Half way in: the frame repaints the pad's shown place.
    const Rect area = fixture.shown;
    // The offset starts from the saved bounds, not the pad's current ones, so repeated calls do
    // not push it further down. A pad 300 high with its top at 340 goes to 490.
    pad.SetBounds(area.Offset(0, area.Height() / 2));
    PaintContext context(fixture.frame);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The background goes first: the lowered pad no longer covers the upper half of the area,
        // and a later copy would wipe out the pad.
        context.target.Blit({ area.left, area.top }, fixture.under, area);
        pad.Paint(context, area);
        benchmark::DoNotOptimize(fixture.frame.Pixels());
        benchmark::ClobberMemory();
    }
    const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double perFrame = elapsed / static_cast<double>(state.iterations());
    // A frame of 2,000,000 ns gives 500.
    state.counters["fps"] = 1e9 / perFrame;
    if (g_memcpyNanoseconds > 0)
        state.counters["ratio"] = perFrame / g_memcpyNanoseconds;
}
BENCHMARK(BM_PhonePadSlideFrame);

}
}
