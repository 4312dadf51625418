#pragma once

#include "support/TempFolder.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace nimbrel::test {

// What a program run from a test left: its exit code, what it printed (its
// traced or printed effects, one a line) and its errors.
struct ProcessRun {
    int exitCode { -1 };
    std::vector<std::string> lines;
    std::string errors;
};

// Whether the run printed exactly this line.
inline bool HasLine(const ProcessRun& run, const std::string& line)
{
    for (const std::string& printed : run.lines) {
        if (printed == line)
            return true;
    }
    return false;
}

// The environment words that make the leak checker excuse only font
// configuration's blocks, which that library keeps until the process ends.
inline std::string LeakCheckerEnvironment(const TempFolder& home)
{
    home.Write("lsan.supp", "leak:libfontconfig\n");
    return "LSAN_OPTIONS=suppressions='" + home.Path() + "/lsan.supp':print_suppressions=0 ";
}

// Runs a shell command with its output and errors kept in files of `home`.
inline ProcessRun RunCapturingOutput(const TempFolder& home, const std::string& command)
{
    const std::string redirected = command + " > '" + home.Path() + "/out.txt' 2> '" + home.Path() + "/err.txt'";
    ProcessRun run;
    const int status = std::system(redirected.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream out(home.Read("out.txt"));
    for (std::string line; std::getline(out, line);)
        run.lines.push_back(line);
    run.errors = home.Read("err.txt");
    return run;
}

}
