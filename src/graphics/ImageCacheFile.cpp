#include "graphics/ImageCacheFile.h"

#include "platform/files/AtomicFileWriter.h"
#include "platform/files/FileSystem.h"
#include "platform/imaging/Imaging.h"

#include <mutex>

namespace nimbrel {

namespace {

uint32_t ReadWord(const uint8_t* p)
{
    return p[0] | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24;
}

void PutWord(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}

std::u16string GetStorageCardFolder()
{
    return StorageCardFolder();
}

const std::u16string& GetImageCacheFolder()
{
    // Measured once per card folder: tests move the card between runs, the program never does.
    static std::mutex mutex;
    static std::u16string card;
    static std::u16string folder;
    std::lock_guard lock(mutex);
    const std::u16string& current = StorageCardFolder();
    if (folder.empty() || current != card) {
        card = current;
        folder = card + u"\\_cache\\";
        CreateFolder(card + u"\\_cache");
    }
    return folder;
}

std::u16string ImageCacheFileName(std::u16string_view key)
{
    std::u16string name = GetImageCacheFolder();
    name.reserve(name.size() + key.size() + 4);
    for (char16_t c : key)
        name.push_back(c == u'\\' || c == u'/' ? u'_' : c);
    name += u".nbl";
    return name;
}

std::optional<CachedPicture> ReadImageCacheStream(std::FILE* file)
{
    if (!file)
        return std::nullopt;
    uint8_t header[ImageCacheHeaderBytes];
    if (std::fread(header, 1, sizeof header, file) != sizeof header)
        return std::nullopt;
    uint32_t version = ReadWord(header);
    uint32_t hasAlpha = ReadWord(header + 4);
    uint32_t width = ReadWord(header + 8);
    uint32_t height = ReadWord(header + 12);
    uint32_t sourceWidth = ReadWord(header + 16);
    uint32_t sourceHeight = ReadWord(header + 20);
    if (version != ImageCacheVersion || hasAlpha > 1 || !IsPictureSizeAllowed(width, height)
        || !IsSourceSizeAllowed(sourceWidth, sourceHeight))
        return std::nullopt;
    CachedPicture picture;
    // Every byte is read from the file, so the memory need not be cleared first.
    picture.pixels = Surface::Uninitialised(static_cast<int>(width), static_cast<int>(height), hasAlpha != 0);
    if (!picture.pixels.IsValid())
        return std::nullopt;
    const size_t pixelBytes = picture.pixels.PixelBytes();
    if (std::fread(picture.pixels.Pixels(), 1, pixelBytes, file) != pixelBytes)
        return std::nullopt;
    if (hasAlpha) {
        const size_t alphaBytes = pixelBytes / 2;
        if (std::fread(picture.pixels.Alpha(), 1, alphaBytes, file) != alphaBytes)
            return std::nullopt;
    }
    // Bytes past the promised end mean the file is not what its header says.
    if (std::fgetc(file) != EOF)
        return std::nullopt;
    picture.sourceWidth = static_cast<int>(sourceWidth);
    picture.sourceHeight = static_cast<int>(sourceHeight);
    return picture;
}

std::optional<CachedPicture> ReadImageCacheFile(std::u16string_view fileName, std::optional<int64_t> sourceTime)
{
    std::unique_ptr<std::FILE, FileCloser> file(OpenFile(fileName, "rb"));
    if (!file)
        return std::nullopt;
    if (sourceTime) {
        // A theme or picture file changed after the cache file was written: decode it afresh.
        std::optional<int64_t> cacheTime = FileModificationTime(fileName);
        if (!cacheTime || *cacheTime < *sourceTime)
            return std::nullopt;
    }
    std::optional<CachedPicture> picture = ReadImageCacheStream(file.get());
    if (!picture) {
        file.reset();
        RemoveFile(fileName);
    }
    return picture;
}

bool WriteImageCacheFile(std::u16string_view fileName, const Surface& pixels, int sourceWidth, int sourceHeight)
{
    if (!pixels.IsValid())
        return false;
    uint8_t header[ImageCacheHeaderBytes];
    PutWord(header, ImageCacheVersion);
    PutWord(header + 4, pixels.HasAlpha() ? 1 : 0);
    PutWord(header + 8, static_cast<uint32_t>(pixels.Width()));
    PutWord(header + 12, static_cast<uint32_t>(pixels.Height()));
    PutWord(header + 16, static_cast<uint32_t>(sourceWidth));
    PutWord(header + 20, static_cast<uint32_t>(sourceHeight));

    // Readers see the old file or the whole new one, never a picture half written; a
    // replacement lost in a power cut only means decoding the picture again.
    AtomicFileWriter writer(fileName, AtomicFileWriter::Replacement::MayBeLostInACrash);
    const size_t pixelBytes = pixels.PixelBytes();
    bool ok = writer.Write(header, sizeof header) && writer.Write(pixels.Pixels(), pixelBytes);
    if (ok && pixels.HasAlpha())
        ok = writer.Write(pixels.Alpha(), pixelBytes / 2);
    return ok && writer.Commit();
}

}
