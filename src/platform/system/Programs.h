#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// Other programs, started the safe way: an argument vector handed to the
// program itself, never a command line read by a shell, so nothing in an
// argument (a number, a name) can add a command or an argument.

// The words of a command named by an environment variable, split at spaces
// and tabs (no quoting); empty when the variable is unset or blank.
std::vector<std::string> ConfiguredCommand(const char* variable);

// Starts the program (the first word, looked up on PATH) with the rest as
// its arguments and does not wait for it. A headless run only records it.
// False for an empty vector or a program that could not be started.
bool LaunchProgram(const std::vector<std::string>& arguments);

// Every launch asked for, in order, started or not. Tests only.
std::vector<std::vector<std::string>> RecordedLaunches();
void ClearRecordedLaunches();

}
