// Start-up of the program on 10,000 generated contacts (when the contacts
// tool is built) with the demo theme, the contact cache present:
// - exec to the first paint that shows contact rows (the "rows N" trace
//   line), the run going on to load every contact and quit;
// - exec to the end of a run whose script quits at the first idle moment,
//   which comes once the loading thread has read the cache and the store;
// each with the peak memory of the process. Baseline in the same run: exec
// of a program that does nothing (/bin/true).

#include "BenchChildRun.h"
#include "support/BuildPaths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using nimbrel::bench::ChildResult;
using nimbrel::bench::RunChild;

// Runs the program with tracing on and reads its standard output: the time
// from exec to its "rows N" line (the first paint that shows contacts), then
// to its end, with the peak memory of the whole run.
struct RowsResult {
    double toRows { -1 };
    ChildResult run;
};

RowsResult RunChildToRows(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int output[2];
    if (pipe(output) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        for (const std::string& variable : environment)
            putenv(const_cast<char*>(variable.c_str()));
        dup2(output[1], 1);
        close(output[0]);
        close(output[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(output[1]);
    RowsResult result;
    std::string pending;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(output[0], buffer, sizeof buffer)) > 0) {
        pending.append(buffer, static_cast<size_t>(got));
        if (result.toRows < 0 && (pending.starts_with("rows ") || pending.find("\nrows ") != std::string::npos))
            result.toRows = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    close(output[0]);
    rusage usage {};
    wait4(child, &result.run.status, 0, &usage);
    result.run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.run.peakKilobytes = usage.ru_maxrss;
    return result;
}

struct StartupFolder {
    std::string path;
    std::string script;
    int contacts { 0 };

    StartupFolder()
    {
        path = (std::filesystem::temp_directory_path() / ("nimbrel-bench-startup-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(path);
        const std::string build = nimbrel::test::BinaryDir();
        const std::string source = nimbrel::test::SourceDir();
        for (const char* file : { "english.lang.ini", "settings.ini", "usersetting.ini" })
            std::filesystem::copy_file(source + "/demo/" + file, path + "/" + file, std::filesystem::copy_options::overwrite_existing);
        std::system(("'" + build + "/tools/make-theme/make-theme' '" + source + "/demo/theme' '" + path + "/Dream.zip' >/dev/null").c_str());
        const std::string tool = build + "/tools/contacts/contacts";
        if (std::filesystem::exists(tool)) {
            if (std::system(("NIMBREL_HOME='" + path + "' '" + tool + "' generate 10000 --seed 3 >/dev/null").c_str()) == 0)
                contacts = 10000;
        }
        script = path + "/quit.script";
        std::ofstream(script) << "quit\n";
        // One run writes the contact cache, so the measured runs start from it.
        Run();
    }
    ~StartupFolder() { std::filesystem::remove_all(path); }

    RowsResult RunToRows() const
    {
        return RunChildToRows({ nimbrel::test::BinaryDir() + "/nimbrel" },
            { "NIMBREL_HOME=" + path, "NIMBREL_BACKEND=headless", "NIMBREL_SCREEN=480x640", "NIMBREL_SCRIPT=" + script, "NIMBREL_TRACE=1" });
    }

    ChildResult Run() const
    {
        return RunChild({ nimbrel::test::BinaryDir() + "/nimbrel" },
            { "NIMBREL_HOME=" + path, "NIMBREL_BACKEND=headless", "NIMBREL_SCREEN=480x640", "NIMBREL_SCRIPT=" + script });
    }
};

const StartupFolder& Folder()
{
    static StartupFolder folder;
    return folder;
}

void BM_ExecOfAnEmptyProgram(benchmark::State& state)
{
    double total = 0;
    long peak = 0;
    for (auto _ : state) {
        const ChildResult result = RunChild({ "/bin/true" }, {});
        state.SetIterationTime(result.seconds);
        total += result.seconds;
        peak = std::max(peak, result.peakKilobytes);
    }
    state.counters["peak_kB"] = static_cast<double>(peak);
}
BENCHMARK(BM_ExecOfAnEmptyProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ExecToFirstPaintedPage(benchmark::State& state)
{
    const StartupFolder& folder = Folder();
    long peak = 0;
    bool failed = false;
    for (auto _ : state) {
        const ChildResult result = folder.Run();
        failed |= !WIFEXITED(result.status) || WEXITSTATUS(result.status) != 0;
        state.SetIterationTime(result.seconds);
        peak = std::max(peak, result.peakKilobytes);
    }
    if (failed)
        state.SkipWithError("the program did not end cleanly");
    state.counters["peak_kB"] = static_cast<double>(peak);
    state.counters["contacts"] = folder.contacts;
}
BENCHMARK(BM_ExecToFirstPaintedPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);


// Exec to the first paint that shows contacts (from the cache file); the run
// itself goes on until every contact is loaded, then quits.
void BM_ExecToFirstPaintedRows(benchmark::State& state)
{
    const StartupFolder& folder = Folder();
    long peak = 0;
    double toEnd = 0;
    bool failed = false;
    for (auto _ : state) {
        const RowsResult result = folder.RunToRows();
        failed |= result.toRows < 0 || !WIFEXITED(result.run.status) || WEXITSTATUS(result.run.status) != 0;
        state.SetIterationTime(std::max(result.toRows, 0.0));
        toEnd += result.run.seconds;
        peak = std::max(peak, result.run.peakKilobytes);
    }
    if (failed)
        state.SkipWithError("the program painted no contact rows or did not end cleanly");
    state.counters["peak_kB"] = static_cast<double>(peak);
    state.counters["contacts"] = folder.contacts;
    state.counters["loaded_and_quit_ms"] = 1000 * toEnd / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ExecToFirstPaintedRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}
