// The screen header reads three registry values at every paint; this measures one
// such read, and an idle poll of the watches, against a plain in-memory map lookup.

#include "platform/registry/Registry.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using namespace nimbrel;

void UseTemporaryProgramFolder()
{
    static std::string folder = [] {
        std::string path = std::filesystem::temp_directory_path() / ("nimbrel-bench-registry-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        setenv("NIMBREL_HOME", path.c_str(), 1);
        std::atexit([] { std::filesystem::remove_all(folder); });
        return path;
    }();
}

void BM_RegistryGetDWORD(benchmark::State& state)
{
    UseTemporaryProgramFolder();
    RegistrySetDWORD(RegistryRoot::LocalMachine, u"System\\State\\Phone", u"Signal Strength Raw", 80);
    for (auto _ : state)
        benchmark::DoNotOptimize(RegistryGetDWORD(RegistryRoot::LocalMachine, u"System\\State\\Phone", u"Signal Strength Raw"));
}
BENCHMARK(BM_RegistryGetDWORD);

void BM_IdleWatchPoll(benchmark::State& state)
{
    UseTemporaryProgramFolder();
    auto store = ProgramRegistry();
    for (auto _ : state)
        store->CheckForOutsideChanges();
}
BENCHMARK(BM_IdleWatchPoll);

void BM_BaselineMapLookup(benchmark::State& state)
{
    std::map<std::u16string, uint32_t> values { { u"System\\State\\Phone\\Signal Strength Raw", 80 }, { u"System\\State\\Battery\\Main", 1 } };
    for (auto _ : state)
        benchmark::DoNotOptimize(values.find(u"System\\State\\Phone\\Signal Strength Raw"));
}
BENCHMARK(BM_BaselineMapLookup);

}
