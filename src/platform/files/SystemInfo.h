#pragma once

#include <cstdint>
#include <string_view>

namespace nimbrel {

// Bytes of memory the system could still hand out (MemAvailable of /proc/meminfo), 0 when unknown.
uint64_t AvailableMemory();

// The debugger output: one line to standard error.
void DebugOutput(std::u16string_view text);
void DebugOutput(std::string_view utf8);

}
