// Start-up of the program on 10,000 generated contacts (when the contacts
// tool is built) with the demo theme, the contact cache present:
// - exec to the first paint that shows contact rows (the "rows N" trace
//   line), the run going on to load every contact and quit;
// - exec to the end of a run whose script quits at the first idle moment,
//   which comes once the loading thread has read the cache and the store;
// each with the peak memory of the process. Baseline in the same run: exec
// of a program that does nothing (/bin/true).
// - a first start (no picture cache yet) on an empty store whose contact page
//   is painted over a theme picture of 100x100: a plain one, and one whose
//   image stream inflates a gibibyte past its rows (a picture of about a
//   megabyte); the second should cost what the first does.

#include "BenchChildRun.h"
#include "support/BuildPaths.h"
#include "support/PictureFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// The demo theme with its contact page painted over back.png, in a program
// folder of its own with an empty store.
struct ThemePictureFolder {
    std::string path;
    std::string script;
    uintmax_t pictureBytes { 0 };
    uintmax_t archiveBytes { 0 };

    ThemePictureFolder(const std::string& name, uint64_t inflatedPastRows)
    {
        path = (std::filesystem::temp_directory_path() / ("nimbrel-bench-" + name + "-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(path);
        const std::string build = nimbrel::test::BinaryDir();
        const std::string source = nimbrel::test::SourceDir();
        for (const char* file : { "english.lang.ini", "settings.ini", "usersetting.ini" })
            std::filesystem::copy_file(source + "/demo/" + file, path + "/" + file, std::filesystem::copy_options::overwrite_existing);
        const std::string theme = path + "/theme";
        std::filesystem::copy(source + "/demo/theme", theme);
        std::stringstream settings;
        settings << std::ifstream(theme + "/settings.ini").rdbuf();
        std::string lines = settings.str();
        const std::string plain = "panel.contactcontainer.background=none";
        if (const size_t at = lines.find(plain); at != std::string::npos)
            lines.replace(at, plain.size(), "panel.contactcontainer.background=stretchimage(back.png)");
        std::ofstream(theme + "/settings.ini", std::ios::binary | std::ios::trunc) << lines;
        const std::string picture = nimbrel::test::MakeInflatingPng(100, 100, inflatedPastRows);
        std::ofstream(theme + "/back.png", std::ios::binary) << picture;
        pictureBytes = picture.size();
        std::system(("'" + build + "/tools/make-theme/make-theme' '" + theme + "' '" + path + "/Dream.zip' >/dev/null").c_str());
        archiveBytes = std::filesystem::file_size(path + "/Dream.zip");
        script = path + "/quit.script";
        std::ofstream(script) << "quit\n";
    }
    ~ThemePictureFolder() { std::filesystem::remove_all(path); }

    // A start as the first one: the picture cache emptied, so the picture is decoded.
    ChildResult FirstRun() const
    {
        std::filesystem::remove_all(path + "/Storage Card");
        return RunChild({ nimbrel::test::BinaryDir() + "/nimbrel" },
            { "NIMBREL_HOME=" + path, "NIMBREL_BACKEND=headless", "NIMBREL_SCREEN=480x640", "NIMBREL_SCRIPT=" + script });
    }
};

void FirstStartsOverAThemePicture(benchmark::State& state, const ThemePictureFolder& folder)
{
    double cpu = 0;
    bool failed = false;
    for (auto _ : state) {
        const ChildResult result = folder.FirstRun();
        failed |= !WIFEXITED(result.status) || WEXITSTATUS(result.status) != 0
            || !std::filesystem::exists(folder.path + "/Storage Card/_cache/Dream.zip_back.png.nbl");
        state.SetIterationTime(result.seconds);
        cpu += result.cpuSeconds;
    }
    if (failed)
        state.SkipWithError("the program did not end cleanly or never painted the picture");
    state.counters["cpu_ms"] = 1000 * cpu / static_cast<double>(state.iterations());
    state.counters["picture_kB"] = static_cast<double>(folder.pictureBytes) / 1024;
    state.counters["archive_kB"] = static_cast<double>(folder.archiveBytes) / 1024;
}

void BM_FirstStartOverAPlainThemePicture(benchmark::State& state)
{
    static const ThemePictureFolder folder("plain-picture", 0);
    FirstStartsOverAThemePicture(state, folder);
}
BENCHMARK(BM_FirstStartOverAPlainThemePicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FirstStartOverAThemePictureInflatingAGibibytePastItsRows(benchmark::State& state)
{
    static const ThemePictureFolder folder("inflating-picture", uint64_t { 1 } << 30);
    FirstStartsOverAThemePicture(state, folder);
}
BENCHMARK(BM_FirstStartOverAThemePictureInflatingAGibibytePastItsRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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
