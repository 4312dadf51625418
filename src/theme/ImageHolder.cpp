#include "theme/ImageHolder.h"

namespace nimbrel {

// Interim: parsing is real; loading pictures arrives with the picture code.

ImageHolder::ImageHolder(std::u16string_view text)
{
    // Pieces between commas, empty pieces dropped; the first is the path.
    size_t start = 0;
    bool first = true;
    while (start <= text.size()) {
        size_t end = text.find(u',', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::u16string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            if (first) {
                m_path = piece;
                first = false;
            } else if (piece == u"mirror") {
                m_mirror = true;
            }
        }
        start = end + 1;
    }
    m_valid = true;
    m_key = m_mirror ? m_path + u"_m" : m_path;
}

ImageHolder::~ImageHolder() = default;

Image* ImageHolder::GetImage()
{
    return ImageCache::Instance().Find(m_key);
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
    Image* raw = image.release();
    m_images[key].reset(raw);
    return raw;
}

void ImageCache::Clear()
{
}

int64_t ImageCache::LogSize()
{
    return 0;
}

ImageCache::~ImageCache() = default;

void ImageDeleter::operator()(Image*) const
{
}

}
