/*
 * Gives each image setting its picture through two levels of lookup: the pointer the holder found
 * last, then the shared cache, and only then a load. The cache owns the pictures and holders
 * merely borrow them, so its generation number tells a holder when its pointer may no longer be
 * used.
 */
#include "theme/ImageHolder.h"

#include "core/DiagnosticLog.h"
#include "core/TextRoutines.h"
#include "graphics/Image.h"
#include "theme/SettingsStore.h"

#include <algorithm>
#include <vector>

namespace nimbrel {

ImageHolder::ImageHolder(std::u16string_view text)
{
    std::vector<std::u16string> pieces;
    SplitString(text, u",", pieces);
    if (!pieces.empty())
        m_path = pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i) {
        // "preload" is accepted here and means nothing to the holder itself.
        if (pieces[i] == u"mirror")
            m_mirror = true;
    }
    m_valid = true;
    // The mirrored picture needs its own key, since both forms can be in use at once: "a.png" and
    // "a.png_m".
    m_key = m_mirror ? m_path + u"_m" : m_path;
}

ImageHolder::~ImageHolder() = default;

Image* ImageHolder::GetImage() const
{
    ImageCache& cache = ImageCache::Instance();
    // The generation must match before the pointer is used, as the picture behind it may have been
    // deleted.
    if (m_image && m_generation == cache.Generation())
        return m_image;
    if (Image* image = cache.Find(m_key)) {
        m_image = image;
        m_generation = cache.Generation();
        return image;
    }
    std::unique_ptr<Image> image = GetSettingsStore().LoadImage(m_path);
    if (image && m_mirror)
        image = image->MakeReflection();
    if (!image) {
        // Failures are not remembered: every later request tries again.
        LogMessage(u"Can't load image: %s\n", m_path);
        return nullptr;
    }
    m_image = cache.Insert(m_key, std::move(image));
    // Read after Insert, which raises the generation when it replaces a picture; an earlier value
    // would make this pointer look stale.
    m_generation = cache.Generation();
    return m_image;
}

ImageCache& ImageCache::Instance()
{
    static ImageCache cache;
    return cache;
}

Image* ImageCache::Find(const std::u16string& key) const
{
    auto found = m_images.find(key);
    return found == m_images.end() ? nullptr : found->second.get();
}

Image* ImageCache::Insert(const std::u16string& key, std::unique_ptr<Image>&& image)
{
    Image* raw = image.get();
    auto& slot = m_images[key];
    // Filling an empty slot deletes nothing, so the pointers of other holders stay good and the
    // generation is left alone.
    if (slot)
        ++m_generation;
    // The two unique_ptr types have different deleters, so ownership passes through the raw
    // pointer.
    slot.reset(image.release());
    return raw;
}

void ImageCache::Clear()
{
    // The map is empty before any picture goes, so nothing can find a picture being deleted.
    auto images = std::move(m_images);
    // A moved-from map is not guaranteed to be empty.
    m_images.clear();
    ++m_generation;
    images.clear();
}

std::vector<std::pair<std::u16string, const Image*>> ImageCache::Entries() const
{
    std::vector<std::pair<std::u16string, const Image*>> entries;
    entries.reserve(m_images.size());
    for (const auto& [key, image] : m_images)
        entries.emplace_back(key, image.get());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return entries;
}

int64_t ImageCache::LogSize()
{
    int64_t total = 0;
    for (const auto& entry : Entries())
        total += entry.second->LogSize();
    LogMessage(u"total size: %i bytes\n", total);
    return total;
}

ImageCache::~ImageCache() = default;

void ImageDeleter::operator()(Image* image) const
{
    delete image;
}

}
