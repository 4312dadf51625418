#include "graphics/Image.h"

#include "core/DiagnosticLog.h"
#include "core/TextRoutines.h"
#include "graphics/ImageCacheFile.h"
#include "graphics/MyImageSink.h"
#include "graphics/ZipArchive.h"
#include "platform/files/FileSystem.h"
#include "platform/imaging/Imaging.h"
#include "platform/files/TextEncoding.h"

#include <atomic>
#include <cstdio>
#include <string>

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

// Why bytes that were to be a picture gave none: at the header, or while decoding.
std::string_view WhyNoPicture(PictureFormat format, bool headerRead)
{
    if (headerRead)
        return "its picture data is damaged";
    if (format == PictureFormat::Unknown)
        return "it is no picture of a known format";
    return "its header is damaged or claims a size beyond what a picture may have";
}

// The format the first bytes of a file announce; Unknown when it cannot be read.
PictureFormat FileFormat(std::u16string_view path)
{
    std::FILE* file = OpenFile(path, "rb");
    if (!file)
        return PictureFormat::Unknown;
    uint8_t head[16];
    const size_t read = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return SniffPictureFormat(head, read);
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
    const std::u16string what = u"The picture " + std::u16string(member) + u" of " + FromUtf8(MapPath(archivePath));
    // Sizes come from the archive: check them before allocating anything.
    if (entry->uncompressedSize <= 0 || entry->uncompressedSize > MaxPictureMemberBytes) {
        ReportUnusableFile(what, entry->uncompressedSize <= 0 ? std::string("it is empty")
                                                                : "it unpacks to " + std::to_string(entry->uncompressedSize) + " bytes, more than the "
                                                                    + std::to_string(MaxPictureMemberBytes) + " a picture may hold");
        return nullptr;
    }
    std::string buffer(static_cast<size_t>(entry->uncompressedSize), '\0');
    if (ZipResult result = ZipExtractEntry(archive, entry->index, buffer.data(), buffer.size()); result != ZipResult::Ok) {
        ReportUnusableFile(what, ZipFailureReason(result));
        return nullptr;
    }
    const PictureFormat format = SniffPictureFormat(reinterpret_cast<const uint8_t*>(buffer.data()), buffer.size());
    if (!image->LoadFromBuffer(std::move(buffer), archivePath)) {
        ReportUnusableFile(what, WhyNoPicture(format, false));
        return nullptr;
    }
    if (!image->Render()) {
        ReportUnusableFile(what, WhyNoPicture(format, true));
        return nullptr;
    }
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
    // A missing file is no refusal; one that is there but gives no picture is named.
    auto refuse = [&absolute](std::string_view why) {
        if (FileExists(absolute))
            ReportUnusableFile(u"The picture " + FromUtf8(MapPath(absolute)), why);
        return false;
    };
    if (extension == u".jpg" || extension == u".jpeg")
        return LoadJpeg(path) || refuse("it does not decode as a JPEG picture");
    std::unique_ptr<Picture> picture = Picture::FromFile(absolute);
    if (!picture)
        return refuse(WhyNoPicture(FileFormat(absolute), false));
    ImageInfo info = picture->Info();
    SetPictureSize(info.width, info.height);
    SetDecodedPicture(std::move(picture));
    // A picture that does not decode is no picture: nothing of it is kept.
    return Render() || refuse(WhyNoPicture(PictureFormat::Unknown, true));
}

bool Image::LoadFromBuffer(std::string buffer, std::u16string_view sourceFile)
{
    if (LoadCache(sourceFile))
        return true;
    std::unique_ptr<Picture> picture = Picture::FromBuffer(std::move(buffer));
    if (!picture)
        return false;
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
