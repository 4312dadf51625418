// Reads arbitrary bytes as a text file, line by line.
#include "platform/FileSystem.h"
#include "theme/FileReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& TemporaryFile()
{
    static std::string path = [] {
        char pattern[] = "/tmp/nimbrel-fuzz-reader-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        return std::string(pattern);
    }();
    return path;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = TemporaryFile();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    nimbrel::FileReader reader(nimbrel::FromLinuxPath(path));
    size_t total = 0;
    // Every line takes at least one byte of the file, so the loop is bounded.
    for (size_t lines = 0; reader.HasMore() && lines <= size + 1; ++lines)
        total += reader.ReadLine().size();
    if (reader.HasMore() || total > size)
        std::abort();
    return 0;
}
