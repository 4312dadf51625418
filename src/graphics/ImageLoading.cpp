#include "graphics/Image.h"

#include "core/TextRoutines.h"
#include "graphics/ImageCacheFile.h"
#include "graphics/MyImageSink.h"
#include "graphics/ZipArchive.h"
#include "platform/files/FileSystem.h"
#include "platform/imaging/Imaging.h"
#include "platform/files/SystemInfo.h"

#include <atomic>

namespace nimbrel {

namespace {

// Archive members larger than this are no pictures of a theme.
constexpr int64_t MaxPictureMemberBytes = int64_t { 32 } << 20;

// Constant-initialised, so a switch registered during static initialisation is kept.
std::atomic<Image::CacheSwitch> g_cacheSwitch { nullptr };

// The modification time of the file a picture comes from, or nothing.
std::optional<int64_t> SourceTime(std::u16string_view sourceFile)
{
    if (sourceFile.empty())
        return std::nullopt;
    return FileModificationTime(sourceFile);
}

// The extension is the text from the last "." when no "\", "/" or white space follows it.
std::u16string_view Extension(std::u16string_view path)
{
    size_t dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return {};
    std::u16string_view extension = path.substr(dot);
    for (char16_t c : extension)
        if (c == u'\\' || c == u'/' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            return {};
    return extension;
}

}

std::unique_ptr<Image> Image::FromArchive(std::u16string_view archiveName, ZipHandle* archive, std::u16string_view member,
    const ZipEntryInfo* entry)
{
    auto image = std::make_unique<Image>();
    std::u16string key(archiveName);
    key += u'_';
    key += member;
    image->SetCacheKey(std::move(key));
    // The archive's own time decides whether its cached pictures are still current.
    std::u16string archivePath = MakeAbsolutePath(archiveName);
    if (image->LoadCache(archivePath))
        return image;

    if (!archive || !entry)
        return nullptr;
    // Sizes come from the archive: check them before allocating anything.
    if (entry->uncompressedSize <= 0 || entry->uncompressedSize > MaxPictureMemberBytes)
        return nullptr;
    std::string buffer(static_cast<size_t>(entry->uncompressedSize), '\0');
    if (ZipExtractEntry(archive, entry->index, buffer.data(), buffer.size()) != ZipResult::Ok)
        return nullptr;
    if (!image->LoadFromBuffer(std::move(buffer), archivePath))
        return nullptr;
    if (!image->Render())
        return nullptr;
    if (!image->IsLoadedFromCache())
        image->SaveCache();
    return image;
}

std::unique_ptr<Image> Image::FromFile(std::u16string_view path)
{
    auto image = std::make_unique<Image>();
    image->SetLoading(true);
    if (!image->Load(path))
        return nullptr;
    image->SetLoading(false);
    return image;
}

bool Image::Load(std::u16string_view path)
{
    SetCacheKey(std::u16string(path));
    std::u16string absolute = MakeAbsolutePath(path);
    if (LoadCache(absolute))
        return true;
    std::u16string_view extension = Extension(path);
    if (extension == u".jpg" || extension == u".jpeg")
        return LoadJpeg(path);
    std::unique_ptr<Picture> picture = Picture::FromFile(absolute);
    if (!picture)
        return false;
    ImageInfo info = picture->Info();
    SetPictureSize(info.width, info.height);
    SetDecodedPicture(std::move(picture));
    // A picture that does not decode is no picture: nothing of it is kept.
    return Render();
}

bool Image::LoadFromBuffer(std::string buffer, std::u16string_view sourceFile)
{
    if (LoadCache(sourceFile))
        return true;
    std::unique_ptr<Picture> picture = Picture::FromBuffer(std::move(buffer));
    if (!picture) {
        DebugOutput(std::string_view("Error while loading image"));
        return false;
    }
    ImageInfo info = picture->Info();
    SetPictureSize(info.width, info.height);
    SetDecodedPicture(std::move(picture));
    return true;
}

bool Image::LoadCache(std::u16string_view sourceFile)
{
    if (CacheKey().empty())
        return false;
    if (CacheSwitch cacheSwitch = g_cacheSwitch.load(std::memory_order_acquire); cacheSwitch && !cacheSwitch())
        return false;
    std::optional<int64_t> sourceTime = SourceTime(sourceFile);
    std::optional<CachedPicture> cached = ReadImageCacheFile(ImageCacheFileName(CacheKey()), sourceTime);
    if (!cached)
        return false;
    SetSourceSize(cached->sourceWidth, cached->sourceHeight);
    AdoptSurface(std::move(cached->pixels));
    SetLoadedFromCache(true);
    return true;
}

bool Image::SaveCache() const
{
    if (!HasPixels() || CacheKey().empty())
        return false;
    return WriteImageCacheFile(ImageCacheFileName(CacheKey()), GetSurface(), SourceWidth(), SourceHeight());
}

void Image::SetCacheSwitch(CacheSwitch cacheSwitch)
{
    g_cacheSwitch.store(cacheSwitch, std::memory_order_release);
}

std::unique_ptr<Image> Image::MakeReflection() const
{
    if (!HasPixels())
        return nullptr;
    const Surface& source = GetSurface();
    const int width = source.Width();
    const int height = source.Height();
    const int reflectedHeight = static_cast<int>(height * 1.6);
    if (!IsPictureSizeAllowed(width, reflectedHeight))
        return nullptr;
    Surface target(width, reflectedHeight, true);
    if (!target.IsValid())
        return nullptr;
    const int fade = reflectedHeight - height;
    for (int y = 0; y < reflectedHeight; ++y) {
        int sourceRow = y;
        int alpha = 255;
        if (fade > 0 && y >= height - 1) {
            // Mirrored about the last row, fading from 160 to nothing.
            sourceRow = std::max(0, 2 * height - 2 - y);
            alpha = 160 * (reflectedHeight - 1 - y) / fade;
        }
        sourceRow = std::min(sourceRow, height - 1);
        const Pixel565* from = source.Row(sourceRow);
        std::copy(from, from + width, target.Row(y));
        uint8_t* alphaRow = target.AlphaRow(y);
        if (source.HasAlpha()) {
            const uint8_t* sourceAlpha = source.AlphaRow(sourceRow);
            for (int x = 0; x < width; ++x)
                alphaRow[x] = static_cast<uint8_t>(alpha * sourceAlpha[x] / 255);
        } else {
            std::fill(alphaRow, alphaRow + width, static_cast<uint8_t>(alpha));
        }
    }
    auto reflection = std::make_unique<Image>();
    reflection->AdoptSurface(std::move(target));
    reflection->SetSourceSize(width, reflectedHeight);
    // Made from cached pixels, it came from the cache as much as they did (it has no cache file of its own).
    reflection->SetLoadedFromCache(IsLoadedFromCache());
    return reflection;
}

}
