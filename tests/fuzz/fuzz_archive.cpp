// Opens arbitrary bytes as a theme archive, lists it and extracts every member.
#include "FuzzInputFile.h"
#include "graphics/ZipArchive.h"
#include "platform/files/FileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nimbrel;
    const std::string& path = nimbrel::FuzzScratchFile("/tmp/nimbrel-fuzz-archive-XXXXXX");
    if (!nimbrel::WriteFuzzInput(path, data, size))
        return 0;

    auto handle = ZipOpenArchive(FromLinuxPath(path));
    if (!handle)
        return 0;
    ZipEntryInfo count;
    if (ZipGetEntryCount(handle.get(), count) != ZipResult::Ok || count.index < 0 || count.index > ZipMaxEntries)
        std::abort();
    std::vector<ZipEntryInfo> entries(static_cast<size_t>(count.index) + 1);
    ZipGetAllEntries(handle.get(), entries.data(), static_cast<int>(entries.size()));
    std::vector<char> buffer(64);
    for (const auto& entry : entries) {
        if (entry.index < 0)
            continue;
        if (entry.uncompressedSize < 0 || entry.name.size() > ZipMaxNameLength)
            std::abort();
        // Listed sizes are bounded by the archive (deflate expands at most about 1032 times).
        if (static_cast<uint64_t>(entry.uncompressedSize) > (uint64_t(size) + 1) * 1033)
            std::abort();
        if (buffer.size() < static_cast<size_t>(entry.uncompressedSize) + 7)
            buffer.resize(static_cast<size_t>(entry.uncompressedSize) + 7);
        ZipExtractEntry(handle.get(), entry.index, buffer.data(), static_cast<size_t>(entry.uncompressedSize));
        // In small pieces too, until it ends one way or another.
        for (int step = 0; step < 64; ++step) {
            if (ZipExtractEntry(handle.get(), entry.index, buffer.data(), 7) != ZipResult::MoreData)
                break;
        }
    }
    ZipExtractEntry(handle.get(), count.index, buffer.data(), 0);
    ZipCloseArchive(std::move(handle));
    return 0;
}
