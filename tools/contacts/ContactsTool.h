#pragma once

#include <string>
#include <vector>

namespace nimbrel::tool {

// Runs one command of the contacts tool on the program folder's store;
// returns the exit code of ToolExit.h, printing what went wrong (an import
// that skipped some of what it read also ends with 2).
int RunContactsCommand(const std::vector<std::string>& arguments);

}
