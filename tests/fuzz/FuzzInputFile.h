#pragma once

// For targets whose parser reads from a named file: the input is written to one
// scratch file per process, made on first use and rewritten for every run.

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace nimbrel {

// `pattern` is a mkstemp pattern ending in XXXXXX; only the first call's counts.
inline const std::string& FuzzScratchFile(const char* pattern)
{
    static std::string path = [pattern] {
        std::string name(pattern);
        int fd = mkstemp(name.data());
        if (fd >= 0)
            close(fd);
        return name;
    }();
    return path;
}

// False when the file cannot be written; the run is then skipped.
inline bool WriteFuzzInput(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return true;
}

}
