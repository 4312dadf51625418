// Reads arbitrary bytes as an image cache file.
#include "graphics/ImageCacheFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nimbrel;
    std::FILE* file = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : std::tmpfile();
    if (!file)
        return 0;
    auto picture = ReadImageCacheStream(file);
    std::fclose(file);
    if (picture) {
        const Surface& s = picture->pixels;
        // Everything read must be exactly what the file held.
        size_t expected = 24 + s.PixelBytes() + (s.HasAlpha() ? s.PixelBytes() / 2 : 0);
        if (expected != size)
            std::abort();
    }
    return 0;
}
