// The screen header reads three registry values at every paint. A read
// answers from the registry's memory copy; this measures one such read
// against one find in a hash map of the same values (the ratio is the
// figure to watch), and the database read and the idle watch poll beside it.

#include "platform/registry/Registry.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <unordered_map>

namespace {

using namespace nimbrel;

constexpr std::u16string_view Phone = u"System\\State\\Phone";
constexpr std::u16string_view Signal = u"Signal Strength Raw";

void UseTemporaryProgramFolder()
{
    static std::string folder = [] {
        std::string path = std::filesystem::temp_directory_path() / ("nimbrel-bench-registry-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        setenv("NIMBREL_HOME", path.c_str(), 1);
        std::atexit([] { std::filesystem::remove_all(folder); });
        // The values a phone has, so the lookup meets a realistic table.
        RegistrySetDWORD(RegistryRoot::LocalMachine, Phone, Signal, 80);
        RegistrySetString(RegistryRoot::LocalMachine, Phone, u"Current Operator Name", u"Nimbus");
        RegistrySetDWORD(RegistryRoot::LocalMachine, Phone, u"Active Call Count", 0);
        RegistrySetDWORD(RegistryRoot::LocalMachine, u"System\\State\\Battery", u"Main", 0x510000);
        RegistrySetDWORD(RegistryRoot::CurrentUser, u"System\\State\\Messages\\SMS\\Unread", u"Count", 3);
        RegistrySetString(RegistryRoot::CurrentUser, u"Software\\Nimbrel\\Contact", u"CurrentSIP", u"nosip");
        return path;
    }();
}

void BM_RegistryGetDWORD(benchmark::State& state)
{
    UseTemporaryProgramFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(RegistryGetDWORD(RegistryRoot::LocalMachine, Phone, Signal));
}
BENCHMARK(BM_RegistryGetDWORD);

void BM_RegistryGetString(benchmark::State& state)
{
    UseTemporaryProgramFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(RegistryGetString(RegistryRoot::LocalMachine, Phone, u"Current Operator Name"));
}
BENCHMARK(BM_RegistryGetString);

// The baseline: one find of a prepared key in a hash map of the same six values.
void BM_BaselineHashMapFind(benchmark::State& state)
{
    std::unordered_map<std::u16string, uint32_t> values {
        { u"System\\State\\Phone\\Signal Strength Raw", 80 },
        { u"System\\State\\Phone\\Current Operator Name", 0 },
        { u"System\\State\\Phone\\Active Call Count", 0 },
        { u"System\\State\\Battery\\Main", 0x510000 },
        { u"System\\State\\Messages\\SMS\\Unread\\Count", 3 },
        { u"Software\\Nimbrel\\Contact\\CurrentSIP", 0 },
    };
    const std::u16string key = u"System\\State\\Phone\\Signal Strength Raw";
    for (auto _ : state)
        benchmark::DoNotOptimize(values.find(key));
}
BENCHMARK(BM_BaselineHashMapFind);

// What each read cost before the memory copy: a query of the database.
void BM_RegistryDatabaseRead(benchmark::State& state)
{
    UseTemporaryProgramFolder();
    auto store = ProgramRegistry();
    for (auto _ : state)
        benchmark::DoNotOptimize(store->GetValue(RegistryRoot::LocalMachine, Phone, Signal));
}
BENCHMARK(BM_RegistryDatabaseRead);

void BM_IdleWatchPoll(benchmark::State& state)
{
    UseTemporaryProgramFolder();
    auto store = ProgramRegistry();
    for (auto _ : state)
        store->CheckForOutsideChanges();
}
BENCHMARK(BM_IdleWatchPoll);

}
