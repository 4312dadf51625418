// The program's start with a large SMS store, beside the same start without
// one in the same run (the difference is what the messages cost):
// - 1,000 generated contacts, with and without 15,000 received SMS (from the
//   contacts' numbers and 100 strangers'): exec until the run is settled (a
//   script that quits at the first idle moment, which waits for the loading
//   thread and its SMS recounts); goal: at most 100 ms more;
// - 10,000 generated contacts, with and without the same 15,000 SMS: the
//   peak memory of the whole run; goal: at most 32 MiB with the messages.
// Each iteration starts the program once without and once with the SMS, in
// turn. Times are medians of the iterations, as wall time and as the CPU time
// of the process (user and system), which the loaded machine disturbs less.

#include "BenchChildRun.h"
#include "support/BuildPaths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using nimbrel::bench::ChildResult;
using nimbrel::bench::RunChild;

int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

// A program folder with the demo settings, generated contacts and, when asked, 15,000 received SMS.
struct StartFolder {
    std::string path;
    int contacts { 0 };
    bool ready { false };

    StartFolder(int contactCount, bool withSms)
    {
        const std::string build = nimbrel::test::BinaryDir();
        const std::string source = nimbrel::test::SourceDir();
        path = (std::filesystem::temp_directory_path()
            / ("nimbrel-bench-smsstart-" + std::to_string(getpid()) + "-" + std::to_string(contactCount) + (withSms ? "-sms" : "")))
                   .string();
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        for (const char* file : { "english.lang.ini", "settings.ini", "usersetting.ini" })
            std::filesystem::copy_file(source + "/demo/" + file, path + "/" + file, std::filesystem::copy_options::overwrite_existing);
        const std::string home = "NIMBREL_HOME='" + path + "' ";
        if (Shell("'" + build + "/tools/make-theme/make-theme' '" + source + "/demo/theme' '" + path + "/Dream.zip' >/dev/null") != 0
            || Shell(home + "'" + build + "/tools/contacts/contacts' generate " + std::to_string(contactCount) + " --seed 3 >/dev/null") != 0)
            return;
        contacts = contactCount;
        if (withSms) {
            // The senders: every number of the contacts, and strangers.
            if (Shell(home + "'" + build + "/tools/contacts/contacts' list > '" + path + "/list.txt'") != 0)
                return;
            std::ifstream list(path + "/list.txt");
            std::ofstream numbers(path + "/numbers.txt");
            for (std::string line; std::getline(list, line);) {
                std::istringstream fields(line);
                for (std::string field; std::getline(fields, field, '\t');) {
                    const size_t colon = field.find(':');
                    if (colon != std::string::npos && field.find_first_of("0123456789", colon) != std::string::npos)
                        numbers << field.substr(colon + 1) << "\n";
                }
            }
            for (int i = 0; i < 100; ++i)
                numbers << "+44 20 7946 " << 1000 + i << "\n";
            numbers.close();
            if (Shell(home + "'" + build + "/tools/modem/modem' generate --sms 15000 --sent 0 --calls 0 --numbers '" + path
                    + "/numbers.txt' --seed 5 --at 2026-05-01T10:00:00Z >/dev/null")
                != 0)
                return;
        }
        std::ofstream(path + "/quit.script") << "quit\n";
        // One run writes the contact cache, so the measured runs start from it.
        ready = WIFEXITED(Run().status);
    }
    ~StartFolder() { std::filesystem::remove_all(path); }

    ChildResult Run() const
    {
        return RunChild({ nimbrel::test::BinaryDir() + "/nimbrel" },
            { "NIMBREL_HOME=" + path, "NIMBREL_BACKEND=headless", "NIMBREL_SCREEN=480x640", "NIMBREL_SCRIPT=" + path + "/quit.script" });
    }
};

const StartFolder& Folder(int contacts, bool withSms)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<StartFolder>> folders;
    auto& folder = folders[{ contacts, withSms }];
    if (!folder)
        folder = std::make_unique<StartFolder>(contacts, withSms);
    return *folder;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The same start with and without the SMS, the two run in turn (in either
// order by turns), so that whatever else loads the machine weighs on both
// alike; the SMS cost is the median of the pairs' differences.
struct Starts {
    std::vector<double> wall;
    std::vector<double> cpu;
    long peak { 0 };
    bool failed { false };

    void Add(const ChildResult& result)
    {
        failed |= !WIFEXITED(result.status) || WEXITSTATUS(result.status) != 0;
        wall.push_back(result.seconds);
        cpu.push_back(result.cpuSeconds);
        peak = std::max(peak, result.peakKilobytes);
    }
};

void BM_StartWithAndWithoutSms(benchmark::State& state)
{
    const int contacts = static_cast<int>(state.range(0));
    const StartFolder& without = Folder(contacts, false);
    const StartFolder& with = Folder(contacts, true);
    if (!without.ready || !with.ready) {
        state.SkipWithError("the program folders could not be made");
        return;
    }
    Starts plain;
    Starts sms;
    std::vector<double> wallCost;
    std::vector<double> cpuCost;
    bool smsFirst = false;
    for (auto _ : state) {
        ChildResult withResult;
        ChildResult withoutResult;
        if (smsFirst) {
            withResult = with.Run();
            withoutResult = without.Run();
        } else {
            withoutResult = without.Run();
            withResult = with.Run();
        }
        smsFirst = !smsFirst;
        // The iteration's time is the start with the SMS.
        state.SetIterationTime(withResult.seconds);
        sms.Add(withResult);
        plain.Add(withoutResult);
        wallCost.push_back(withResult.seconds - withoutResult.seconds);
        cpuCost.push_back(withResult.cpuSeconds - withoutResult.cpuSeconds);
    }
    if (sms.failed || plain.failed)
        state.SkipWithError("the program did not end cleanly");
    state.counters["contacts"] = contacts;
    state.counters["median_wall_ms"] = 1000 * Median(sms.wall);
    state.counters["median_cpu_ms"] = 1000 * Median(sms.cpu);
    state.counters["peak_MiB"] = static_cast<double>(sms.peak) / 1024.0;
    state.counters["without_sms_median_wall_ms"] = 1000 * Median(plain.wall);
    state.counters["without_sms_median_cpu_ms"] = 1000 * Median(plain.cpu);
    state.counters["without_sms_peak_MiB"] = static_cast<double>(plain.peak) / 1024.0;
    state.counters["sms_cost_wall_ms"] = 1000 * Median(wallCost);
    state.counters["sms_cost_cpu_ms"] = 1000 * Median(cpuCost);
}
BENCHMARK(BM_StartWithAndWithoutSms)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}
