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

}
