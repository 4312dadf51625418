// Settings lookups against one hash-map find, and a theme load against
// splitting the same text into key and value; hostile themes that must load
// in bounded time.

#include "platform/files/FileSystem.h"
#include "platform/files/Screen.h"
#include "platform/files/TextEncoding.h"
#include "theme/SettingsStore.h"
#include "theme/ValueGrammar.h"

#include <benchmark/benchmark.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::atomic<uint64_t> g_allocations { 0 };

}

// Counting replacement of the global allocator; GCC cannot see that the
// matching delete below is the one that frees what this new returns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace nimbrel {
namespace {

// The built-in lines and as many again of a typical theme.
SettingsStore& LookupStore()
{
    static SettingsStore* store = [] {
        auto* s = new SettingsStore;
        s->AddToolkitDefaults();
        for (int i = 0; i < 400; ++i)
            s->ParseLine(u"screen" + FromUtf8(std::to_string(i % 20)) + u".label.item" + FromUtf8(std::to_string(i)) + u".box=1,2,3,4");
        return s;
    }();
    return *store;
}

void ReportAllocations(benchmark::State& state, uint64_t before)
{
    state.counters["allocs_per_lookup"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_HashMapFindBaseline(benchmark::State& state)
{
    std::unordered_map<std::u16string, std::u16string> map;
    for (const auto& [key, value] : LookupStore().SortedEntries(SettingsStore::Orientation::Common))
        map.emplace(key, value);
    const std::u16string key = u"button.*.background.pressed";
    uint64_t before = g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(key));
    ReportAllocations(state, before);
}
BENCHMARK(BM_HashMapFindBaseline);

void BM_LookupMissesAllSix(benchmark::State& state)
{
    SettingsStore& store = LookupStore();
    uint64_t before = g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.GetInt(u"options", u"button", u"", u"no.such.setting"));
    ReportAllocations(state, before);
}
BENCHMARK(BM_LookupMissesAllSix);

void BM_LookupHitsTheFifth(benchmark::State& state)
{
    SettingsStore& store = LookupStore();
    uint64_t before = g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.GetInt(u"options", u"button", u"", u"background.pressed"));
    ReportAllocations(state, before);
}
BENCHMARK(BM_LookupHitsTheFifth);

void BM_BoxLookupHitsTheFifth(benchmark::State& state)
{
    SettingsStore& store = LookupStore();
    uint64_t before = g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.GetBox(u"options", u"checkbutton", u"", u"check.box"));
    ReportAllocations(state, before);
}
BENCHMARK(BM_BoxLookupHitsTheFifth);

void WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    for (const auto& [name, content] : members) {
        zip_fileinfo info {};
        zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
        zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// A program folder with a theme whose "settings.ini" has 3,000 lines.
struct LoadFixture {
    std::string folder;
    std::u16string memberText;

    LoadFixture()
    {
        folder = (std::filesystem::temp_directory_path() / ("nimbrel-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(folder);
        std::string member;
        for (int i = 0; i < 3000; ++i)
            member += "screen" + std::to_string(i % 50) + ".label.item" + std::to_string(i) + ".font=12p,bold,Segoe UI,#" + std::to_string(100000 + i) + "\r\n";
        WriteArchive(folder + "/Dream.zip", { { "settings.ini", member } });
        WriteHostileThemes();
        setenv("NIMBREL_HOME", folder.c_str(), 1);
        ResetFoldersForTests();
        SetScreenSize({ 480, 640 });
        memberText = FromUtf8(member);
    }
    ~LoadFixture() { std::filesystem::remove_all(folder); }

    // Themes that once made a load slow or large.
    void WriteHostileThemes() const
    {
        // Every member declares six options that all choose the next member, nine deep (1.5 KB).
        std::vector<std::pair<std::string, std::string>> members;
        std::string top;
        for (int j = 0; j < 6; ++j)
            top += "custom.settings.a" + std::to_string(j) + "=m1.ini,z.ini\r\n";
        members.emplace_back("settings.ini", top);
        for (int depth = 1; depth <= 9; ++depth) {
            std::string member = "k.depth" + std::to_string(depth) + "=1\r\n";
            for (int j = 0; j < 6; ++j)
                member += "custom.settings.o" + std::to_string(depth) + "_" + std::to_string(j) + "=m" + std::to_string(depth + 1) + ".ini,z.ini\r\n";
            members.emplace_back("m" + std::to_string(depth) + ".ini", member);
        }
        WriteArchive(folder + "/FanOut.zip", members);

        // 100 KB of lines that each use a variable of 60,000 characters.
        std::string doubling = "$b=xxxxxxxxxx\r\n$c=$b$b$b$b$b$b$b$b$b$b\r\n$d=$c$c$c$c$c$c$c$c$c$c\r\n"
                               "$e=$d$d$d$d$d$d$d$d$d$d\r\n$f=$e$e$e$e$e$e\r\n";
        for (int i = 0; doubling.size() < 100 * 1024; ++i)
            doubling += "k" + std::to_string(i) + "=$f\r\n";
        WriteFile(folder + "/doubling.ini", doubling);

        // Chains of variables, each defined by the one before, each used once.
        for (int count : { 1000, 10000 }) {
            std::string chain = "$v0_=x\r\n";
            for (int i = 1; i < count; ++i)
                chain += "$v" + std::to_string(i) + "_=$v" + std::to_string(i - 1) + "_\r\n";
            for (int i = 0; i < count; ++i)
                chain += "k" + std::to_string(i) + "=$v" + std::to_string(i) + "_\r\n";
            WriteFile(folder + "/chain" + std::to_string(count) + ".ini", chain);
        }
    }
};

LoadFixture& Fixture()
{
    static LoadFixture fixture;
    return fixture;
}

void BM_ThemeLoad(benchmark::State& state)
{
    Fixture();
    SettingsStore store;
    for (auto _ : state)
        store.LoadTheme(u"Dream.zip");
    state.counters["entries"] = static_cast<double>(store.SortedEntries(SettingsStore::Orientation::Common).size());
}
BENCHMARK(BM_ThemeLoad)->Unit(benchmark::kMicrosecond);

// The part of a theme load that is opening the archive and inflating the member.
void BM_ThemeMemberExtractOnly(benchmark::State& state)
{
    Fixture();
    SettingsStore store;
    store.LoadTheme(u"Dream.zip");
    std::string bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.ExtractThemeMember(u"settings.ini", bytes));
}
BENCHMARK(BM_ThemeMemberExtractOnly)->Unit(benchmark::kMicrosecond);

// A theme whose options fan out: each member loads once however many options choose it.
void BM_ThemeLoadFannedOutOptions(benchmark::State& state)
{
    Fixture();
    SettingsStore store;
    for (auto _ : state)
        store.LoadTheme(u"FanOut.zip");
    state.counters["entries"] = static_cast<double>(store.SettingCount());
}
BENCHMARK(BM_ThemeLoadFannedOutOptions)->Unit(benchmark::kMillisecond);

// A settings file whose variables would expand to gigabytes: the load's budget stops them.
void BM_SettingsFileOfDoublingVariables(benchmark::State& state)
{
    Fixture();
    SettingsStore store;
    for (auto _ : state) {
        store.LoadTheme(u"Missing.zip");
        store.LoadFile(u"doubling.ini");
    }
    state.counters["text_mib"] = static_cast<double>(store.TextSize()) * 2 / (1 << 20);
}
BENCHMARK(BM_SettingsFileOfDoublingVariables)->Unit(benchmark::kMillisecond);

// Chained variables load in time proportional to their number.
void BM_SettingsFileOfChainedVariables(benchmark::State& state)
{
    Fixture();
    std::u16string file = u"chain" + FromUtf8(std::to_string(state.range(0))) + u".ini";
    SettingsStore store;
    for (auto _ : state) {
        store.LoadTheme(u"Missing.zip");
        store.LoadFile(file);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SettingsFileOfChainedVariables)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// The text a theme load reads: the built-in lines and the member.
const std::u16string& LoadedText()
{
    static const std::u16string text = [] {
        std::u16string all;
        SettingsStore defaults;
        defaults.AddToolkitDefaults();
        for (const auto& [key, value] : defaults.SortedEntries(SettingsStore::Orientation::Common))
            all += key + u"=" + value + u"\r\n";
        return all + Fixture().memberText;
    }();
    return text;
}

using Pairs = std::vector<std::pair<std::u16string_view, std::u16string_view>>;

// The baseline: the same text split into lines and at "=".
void SplitLines(std::u16string_view all, Pairs& pairs)
{
    pairs.clear();
    size_t start = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i] != u'\r' && all[i] != u'\n')
            continue;
        std::u16string_view line = all.substr(start, i - start);
        size_t equals = line.find(u'=');
        if (equals != std::u16string_view::npos)
            pairs.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        start = i + 1;
    }
    benchmark::DoNotOptimize(pairs.data());
}

void BM_SplitLinesBaseline(benchmark::State& state)
{
    Pairs pairs;
    for (auto _ : state)
        SplitLines(LoadedText(), pairs);
    state.counters["entries"] = static_cast<double>(pairs.size());
}
BENCHMARK(BM_SplitLinesBaseline)->Unit(benchmark::kMicrosecond);

double Seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// A theme load and the baseline taking turns, so both meet the same machine
// (other programs on a shared one): "ratio" is the load's time over the baseline's.
void BM_ThemeLoadAgainstSplittingTheText(benchmark::State& state)
{
    Fixture();
    SettingsStore store;
    Pairs pairs;
    double load = 0, split = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        SplitLines(LoadedText(), pairs);
        auto middle = std::chrono::steady_clock::now();
        store.LoadTheme(u"Dream.zip");
        auto end = std::chrono::steady_clock::now();
        split += Seconds(middle - start);
        load += Seconds(end - middle);
    }
    state.counters["ratio"] = load / split;
}
BENCHMARK(BM_ThemeLoadAgainstSplittingTheText)->Unit(benchmark::kMicrosecond);

// A lookup that hits the fifth candidate and one hash-map find taking turns in blocks.
void BM_LookupHitsTheFifthAgainstOneFind(benchmark::State& state)
{
    SettingsStore& store = LookupStore();
    std::unordered_map<std::u16string, std::u16string> map;
    for (const auto& [key, value] : store.SortedEntries(SettingsStore::Orientation::Common))
        map.emplace(key, value);
    const std::u16string key = u"button.*.background.pressed";
    const std::u16string context = u"options", type = u"button", name, property = u"background.pressed";
    constexpr int Block = 1000;
    double lookups = 0, finds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Block; ++i)
            benchmark::DoNotOptimize(map.find(key));
        auto middle = std::chrono::steady_clock::now();
        for (int i = 0; i < Block; ++i)
            benchmark::DoNotOptimize(store.GetInt(context, type, name, property));
        auto end = std::chrono::steady_clock::now();
        finds += Seconds(middle - start);
        lookups += Seconds(end - middle);
    }
    state.counters["ratio"] = lookups / finds;
}
BENCHMARK(BM_LookupHitsTheFifthAgainstOneFind);

}
}
