#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace nimbrel::test {

// A field of this process's status in kilobytes ("VmHWM:", "VmRSS:"); 0 when missing.
inline long StatusKilobytes(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + field.size());
    return 0;
}

// The highest resident memory of this process, in kilobytes.
inline long PeakResidentKilobytes() { return StatusKilobytes("VmHWM:"); }
// The resident memory of this process now, in kilobytes.
inline long ResidentKilobytes() { return StatusKilobytes("VmRSS:"); }

}
