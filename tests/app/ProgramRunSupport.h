#pragma once

#include "support/ProcessRun.h"
#include "support/TempFolder.h"
#include "support/BuildPaths.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel::test {

using ProgramRun = ProcessRun;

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
    command += LeakCheckerEnvironment(home) + "NIMBREL_BACKEND=headless "
        "NIMBREL_TRACE=1 NIMBREL_SCREEN=240x320 NIMBREL_CLOCK=09:41 NIMBREL_HOME='" + home.Path() + "' " + environment
        + " " + launcher + " '" + BinaryDir() + "/nimbrel' " + arguments;
    return RunCapturingOutput(home, command);
}

// Runs the contacts tool on the program folder and returns its output, errors included.
inline std::string Contacts(const TempFolder& home, const std::string& arguments)
{
    const std::string command = "'" + BinaryDir() + "/tools/contacts/contacts' --home '" + home.Path() + "' " + arguments + " 2>&1";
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
