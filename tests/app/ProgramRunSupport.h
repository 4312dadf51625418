#pragma once

#include "support/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace nimbrel::test {

struct ProgramRun {
    int exitCode { -1 };
    // Standard output: the traced effects, one a line.
    std::vector<std::string> lines;
    std::string errors;
};

// Runs the program headless on a 240x320 screen in the program folder `home`
// with NIMBREL_TRACE=1, the command line's words after it, and a script when given.
inline ProgramRun RunProgramProcess(const TempFolder& home, const std::string& arguments, const std::string& script = "",
    const std::string& environment = "", const std::string& launcher = "")
{
    std::string command = "cd '" + home.Path() + "' && ";
    if (!script.empty()) {
        home.Write("run.script", script);
        command += "NIMBREL_SCRIPT='" + home.Path() + "/run.script' ";
    }
    // Font configuration keeps its caches until the process ends; under the
    // leak checker only that library's blocks are excused.
    home.Write("lsan.supp", "leak:libfontconfig\n");
    command += "LSAN_OPTIONS=suppressions='" + home.Path() + "/lsan.supp':print_suppressions=0 NIMBREL_BACKEND=headless "
        "NIMBREL_TRACE=1 NIMBREL_SCREEN=240x320 NIMBREL_CLOCK=09:41 NIMBREL_HOME='" + home.Path() + "' " + environment
        + " " + launcher + " '" NIMBREL_BINARY_DIR "/nimbrel' " + arguments + " > '" + home.Path() + "/out.txt' 2> '" + home.Path() + "/err.txt'";
    ProgramRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream out(home.Read("out.txt"));
    for (std::string line; std::getline(out, line);)
        run.lines.push_back(line);
    run.errors = home.Read("err.txt");
    return run;
}

// Runs the contacts tool on the program folder and returns its output, errors included.
inline std::string Contacts(const TempFolder& home, const std::string& arguments)
{
    const std::string command = "'" NIMBREL_BINARY_DIR "/tools/contacts/contacts' --home '" + home.Path() + "' " + arguments + " 2>&1";
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return output;
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        output.append(buffer, n);
    return output;
}

}
