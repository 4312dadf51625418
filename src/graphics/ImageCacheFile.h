#pragma once

#include "platform/drawing/Surface.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel {

// The on-disk image cache: decoded RGB565 pictures kept on the storage card so
// that later starts read them instead of decoding. A file is a header of six
// little-endian 32-bit words (version 3, has alpha, width, height, source
// width, source height), the pixel rows exactly as in memory (bottom row
// first, padding included) and, with alpha, the alpha layer.

constexpr uint32_t ImageCacheVersion = 3;
constexpr size_t ImageCacheHeaderBytes = 24;

// "\" + the first card's folder, in the system's form.
std::u16string GetStorageCardFolder();
// The card folder + "\_cache\"; made (with any missing parents) on first use.
const std::u16string& GetImageCacheFolder();
// The cache file of a key: every "\" and "/" of the key becomes "_", so no key
// names a file outside the cache folder.
std::u16string ImageCacheFileName(std::u16string_view key);

struct CachedPicture {
    Surface pixels;
    int sourceWidth { 0 };
    int sourceHeight { 0 };
};

// Reads a cache file from an open stream: the header must be version 3 with
// an alpha flag of 0 or 1, a size within the picture caps, and every byte the
// header promises must be there (and nothing more). Nothing on any failure.
std::optional<CachedPicture> ReadImageCacheStream(std::FILE* file);

// Reads a cache file; on any failure but a missing file the file is deleted.
// A file older than `sourceTime` (seconds, when given) is a miss and is left alone.
std::optional<CachedPicture> ReadImageCacheFile(std::u16string_view fileName, std::optional<int64_t> sourceTime = std::nullopt);

// Writes a cache file through an AtomicFileWriter (a temporary file of its own,
// renamed over the old one once every write and the sync succeeded); on
// failure the old file stays and false is returned.
bool WriteImageCacheFile(std::u16string_view fileName, const Surface& pixels, int sourceWidth, int sourceHeight);

}
