// A full paint of a screen header at VGA size, with its three registry reads
// (signal, battery, operator), and the share of the paint those reads take.

#include "app/DefaultSettingProvider.h"
#include "platform/drawing/Surface.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Screen.h"
#include "platform/registry/Registry.h"
#include "theme/SettingsStore.h"
#include "theme/ValueGrammar.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Panel.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace nimbrel {
namespace {

// The shared state of the benchmarks here. The constructor's order matters: the folder exists
// before NIMBREL_HOME names it, the settings store is cleared before it is filled, and settings
// and registry values are in place before the panel is built and laid out. ReadTheState then asks
// for the same three values that are written here.
struct HeaderFixture {
    std::string folder;
    std::unique_ptr<Panel> panel;
    Surface frame { 480, 640 };

    HeaderFixture()
    {
        // The process id in the name keeps two runs at the same time out of each other's folder,
        // which the destructor deletes whole.
        folder = (std::filesystem::temp_directory_path() / ("nimbrel-bench-header-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        setenv("NIMBREL_HOME", folder.c_str(), 1);
        ResetFoldersForTests();
        SetScreenSize({ 480, 640 });
        ResetVgaScreenForTests();
        SettingsStore& store = GetSettingsStore();
        DefaultSettingProvider defaults;
        store.Clear();
        store.AddToolkitDefaults();
        defaults.AddDefaults(store);
        // Must follow Clear(), which would otherwise drop it with the old settings.
        store.ParseLine(u"header.contacts.text=All Contacts");
        RegistrySetDWORD(RegistryRoot::LocalMachine, PhoneStateKey, SignalStrengthValue, 70);
        RegistrySetDWORD(RegistryRoot::LocalMachine, BatteryStateKey, BatteryMainValue, 0x400000);
        RegistrySetString(RegistryRoot::LocalMachine, PhoneStateKey, OperatorNameValue, u"Nimbus Mobile");
        panel = std::make_unique<Panel>(WindowHandle {}, u"contacts");
        panel->Layout({ 0, 0, 480, 640 });
    }
    ~HeaderFixture() { std::filesystem::remove_all(folder); }
};

HeaderFixture& Fixture()
{
    // Built on the first call, so whichever benchmark runs first pays for it outside its timed
    // loop; destroyed at exit, which removes the folder.
    static HeaderFixture fixture;
    return fixture;
}

void ReadTheState()
{
    // DoNotOptimize counts each result as used, so the compiler can't drop a read whose value
    // nobody looks at.
    benchmark::DoNotOptimize(RegistryGetDWORD(RegistryRoot::LocalMachine, PhoneStateKey, SignalStrengthValue));
    benchmark::DoNotOptimize(RegistryGetDWORD(RegistryRoot::LocalMachine, BatteryStateKey, BatteryMainValue));
    benchmark::DoNotOptimize(RegistryGetString(RegistryRoot::LocalMachine, PhoneStateKey, OperatorNameValue));
}

void BM_HeaderPaint(benchmark::State& state)
{
    HeaderFixture& fixture = Fixture();
    HeaderLabel& header = *fixture.panel->Header();
    PaintContext context(fixture.frame);
    // The clip is the header's full bounds, so each pass asks for the whole header.
    const Rect clip = header.Bounds();
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(header.Paint(context, clip));
    // An average over the whole loop. The library's own timing isn't readable here, hence the
    // separate clock.
    const double paintNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(state.iterations());

    // The same three reads alone, timed the same way.
    constexpr int Reads = 20000;
    // Runs after the benchmark loop has ended, so these reads don't count towards the reported
    // paint time.
    const auto readStart = Clock::now();
    for (int i = 0; i < Reads; ++i)
        ReadTheState();
    const double readNs = std::chrono::duration<double, std::nano>(Clock::now() - readStart).count() / Reads;
    state.counters["registry_ns"] = readNs;
    // For example, reads of 500 ns beside a paint of 20,000 ns give 2.5.
    state.counters["registry_share_pct"] = 100.0 * readNs / paintNs;
}
BENCHMARK(BM_HeaderPaint)->Unit(benchmark::kMicrosecond);

void BM_HeaderRegistryReads(benchmark::State& state)
{
    // Called for its effect: with a filter that selects this benchmark alone, nothing else would
    // have written the registry values.
    Fixture();
    for (auto _ : state)
        ReadTheState();
}
BENCHMARK(BM_HeaderRegistryReads);

// The baseline: copying the header's rectangle of the frame once.
void BM_HeaderAreaCopyBaseline(benchmark::State& state)
{
    HeaderFixture& fixture = Fixture();
    Surface copy(480, 640);
    const Rect header = fixture.panel->Header()->Bounds();
    for (auto _ : state) {
        // Row by row, since the header's rectangle may be narrower than the frame; bottom is
        // exclusive.
        for (int y = header.top; y < header.bottom; ++y)
            std::copy_n(fixture.frame.Row(y) + header.left, header.Width(), copy.Row(y) + header.left);
        benchmark::DoNotOptimize(copy.Pixels());
    }
}
BENCHMARK(BM_HeaderAreaCopyBaseline);

}
}
