// Start-up of the program: from exec to the end of a headless run whose
// script quits at the first idle moment, which comes once the first frame
// (the contact list page with its first rows) is painted; with the peak
// memory of the process. Baseline in the same run: exec of a program that
// does nothing (/bin/true). The program folder holds the demo theme and,
// when the contacts tool is built, 10,000 generated contacts.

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

struct ChildResult {
    double seconds { 0 };
    long peakKilobytes { 0 };
    int status { -1 };
};

ChildResult RunChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        for (const std::string& variable : environment)
            putenv(const_cast<char*>(variable.c_str()));
        std::freopen("/dev/null", "w", stdout);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildResult result;
    rusage usage {};
    wait4(child, &result.status, 0, &usage);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakKilobytes = usage.ru_maxrss;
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
        const std::string build = NIMBREL_BINARY_DIR;
        const std::string source = NIMBREL_SOURCE_DIR;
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

    ChildResult Run() const
    {
        return RunChild({ std::string(NIMBREL_BINARY_DIR) + "/nimbrel" },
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

}
