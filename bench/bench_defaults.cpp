// Loading the settings as the program starts with no theme archive, no
// language file and no "settings.ini": the toolkit's lines, the application's
// lines and the English texts, against building an unordered_map of the same
// key and value pairs (goal: within 4x).

#include "app/DefaultSettingProvider.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Screen.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace nimbrel {
namespace {

struct EmptyProgramFolder {
    std::string folder;
    EmptyProgramFolder()
    {
        folder = (std::filesystem::temp_directory_path() / ("nimbrel-bench-defaults-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        setenv("NIMBREL_HOME", folder.c_str(), 1);
        ResetFoldersForTests();
        SetScreenSize({ 480, 640 });
    }
    ~EmptyProgramFolder() { std::filesystem::remove_all(folder); }
};

void UseEmptyProgramFolder()
{
    static EmptyProgramFolder folder;
}

// Every line a load without files feeds: the toolkit's, then the application's.
std::vector<std::u16string> AllBuiltInLines()
{
    std::vector<std::u16string> lines;
    SettingsStore toolkit;
    toolkit.AddToolkitDefaults();
    for (const auto& [key, value] : toolkit.SortedEntries(SettingsStore::Orientation::Common))
        lines.push_back(key + u"=" + value);
    for (auto line : ApplicationDefaultLines())
        lines.emplace_back(line);
    for (auto line : BuiltInEnglishTextLines())
        lines.emplace_back(line);
    return lines;
}

void BM_LoadWithoutThemeArchive(benchmark::State& state)
{
    UseEmptyProgramFolder();
    DefaultSettingProvider defaults;
    SettingsStore store;
    for (auto _ : state)
        store.Load(&defaults, DefaultThemeFile);
    state.counters["entries"] = static_cast<double>(store.SortedEntries(SettingsStore::Orientation::Common).size());
}
BENCHMARK(BM_LoadWithoutThemeArchive)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapOfTheSamePairsBaseline(benchmark::State& state)
{
    const std::vector<std::u16string> lines = AllBuiltInLines();
    size_t entries = 0;
    for (auto _ : state) {
        std::unordered_map<std::u16string, std::u16string> map;
        for (const std::u16string& line : lines) {
            const size_t equals = line.find(u'=');
            map.insert_or_assign(line.substr(0, equals), line.substr(equals + 1));
        }
        entries = map.size();
        benchmark::DoNotOptimize(map);
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_UnorderedMapOfTheSamePairsBaseline)->Unit(benchmark::kMicrosecond);

}
}
