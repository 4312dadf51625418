// contacts [--home DIR] COMMAND ...: adds, changes, lists, imports, formats,
// matches and caches the contacts of the program folder's store.

#include "ContactsTool.h"
#include "ToolExit.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments[0] == "--home") {
        if (arguments.size() < 2) {
            std::fprintf(stderr, "contacts: --home needs a folder\n");
            return nimbrel::tool::ExitUsage;
        }
        // The program folder is measured on first use, so it is set before anything else runs.
        setenv("NIMBREL_HOME", arguments[1].c_str(), 1);
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    return nimbrel::tool::RunContactsCommand(arguments);
}
