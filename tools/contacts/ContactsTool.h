#pragma once

#include <string>
#include <vector>

namespace nimbrel::tool {

// Runs one command of the contacts tool on the program folder's store;
// returns the exit code (0 done, 1 a clear error was printed).
int RunContactsCommand(const std::vector<std::string>& arguments);

}
