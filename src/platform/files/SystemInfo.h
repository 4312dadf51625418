#pragma once

#include <cstdint>
#include <string_view>

namespace nimbrel {

// Bytes of memory the system could still hand out (MemAvailable of /proc/meminfo), 0 when unknown.
uint64_t AvailableMemory();

// The program's executable file name as the phone knows it, "Nimbrel.exe":
// part of the main window's class name, by which a second start finds the first.
std::u16string_view GetExecutableName();

// The debugger output: one line to standard error.
void DebugOutput(std::u16string_view text);
void DebugOutput(std::string_view utf8);
// The same, once a run: a line said before is not said again.
void DebugOutputOnce(std::string_view utf8);

// Says on standard error that an environment variable holds a value that
// cannot be used, what it should be and what is used instead, once for each
// variable and value however often it is read:
//   NIMBREL_SCALE="9" is not a scale from 1 to 4; using 1
void WarnUnusableVariable(std::string_view name, std::string_view value, std::string_view wanted, std::string_view instead);

}
