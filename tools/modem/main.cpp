/*
 * Applies an optional leading --home folder to the environment, answers help itself and hands the
 * remaining arguments to Run, whose result becomes the exit code.
 */
#include "ModemTool.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    using namespace nimbrel::modemtool;
    Arguments arguments(argv + 1, argv + argc);
    if (arguments.size() >= 1 && arguments[0] == "--home") {
        if (arguments.size() < 2)
            return UsageFail("--home needs a folder");
        // Set before Run, so the command starts with the chosen folder in place.
        setenv("NIMBREL_HOME", std::string(arguments[1]).c_str(), 1);
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.empty() || nimbrel::tool::AsksForHelp(arguments[0]) || arguments[0] == "help") {
        PrintUsage(arguments.empty() ? stderr : stdout);
        return arguments.empty() ? UsageError : Success;
    }
    return Run(arguments);
}
