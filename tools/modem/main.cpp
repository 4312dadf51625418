#include "ModemTool.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    using namespace nimbrel::modemtool;
    Arguments arguments(argv + 1, argv + argc);
    if (arguments.size() >= 1 && arguments[0] == "--home") {
        if (arguments.size() < 2)
            return Fail("--home needs a folder");
        setenv("NIMBREL_HOME", std::string(arguments[1]).c_str(), 1);
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "help") {
        PrintUsage(arguments.empty() ? stderr : stdout);
        return arguments.empty() ? Failure : Success;
    }
    return Run(arguments);
}
