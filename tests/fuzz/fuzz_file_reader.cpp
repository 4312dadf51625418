// Reads arbitrary bytes as a text file, line by line.
#include "FuzzInputFile.h"
#include "platform/files/FileSystem.h"
#include "theme/FileReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = nimbrel::FuzzScratchFile("/tmp/nimbrel-fuzz-reader-XXXXXX");
    if (!nimbrel::WriteFuzzInput(path, data, size))
        return 0;

    nimbrel::FileReader reader(nimbrel::FromLinuxPath(path));
    size_t total = 0;
    // Every line takes at least one byte of the file, so the loop is bounded.
    for (size_t lines = 0; reader.HasMore() && lines <= size + 1; ++lines)
        total += reader.ReadLine().size();
    if (reader.HasMore() || total > size)
        std::abort();
    return 0;
}
