#pragma once

#include "theme/SettingValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nimbrel {

class Image;

// Deletes a picture where its type is known, so this header needs only its name.
struct ImageDeleter {
    void operator()(Image* image) const;
};

// The parsed value of an "image" setting: "path[,mirror][,preload]". The
// picture itself is decoded on first use and owned by the ImageCache.
class ImageHolder : public SettingValue {
public:
    explicit ImageHolder(std::u16string_view text);
    ~ImageHolder() override;

    // The picture, loaded on first use; it belongs to the ImageCache, never delete it.
    // Null when it cannot be loaded (each request tries again).
    Image* GetImage() const;

    const std::u16string& Path() const { return m_path; }
    bool IsValid() const { return m_valid; }
    bool IsMirror() const { return m_mirror; }
    // The name under which the ImageCache keeps the picture: the path, plus "_m" when mirrored.
    const std::u16string& CacheKey() const { return m_key; }

private:
    std::u16string m_path;
    bool m_valid { false };
    bool m_mirror { false };
    std::u16string m_key;
    // The picture found last, valid while the map's generation is unchanged.
    mutable Image* m_image { nullptr };
    mutable uint64_t m_generation { 0 };
};

// The process-wide map from picture key to decoded picture; it owns every
// theme picture until the settings are cleared. User-interface thread only.
class ImageCache {
public:
    static ImageCache& Instance();

    // The picture under the key, or null.
    Image* Find(const std::u16string& key) const;
    // Enters a picture under the key (replacing any earlier one) and returns it.
    Image* Insert(const std::u16string& key, std::unique_ptr<Image>&& image);
    size_t Count() const { return m_images.size(); }
    // Changes whenever a picture leaves the map or is replaced, so a holder
    // can keep the picture it found while the generation stays the same.
    uint64_t Generation() const { return m_generation; }

    // Every key with its picture, sorted by key.
    std::vector<std::pair<std::u16string, const Image*>> Entries() const;

    // Deletes every cached picture.
    void Clear();
    // Logs every picture's size and the total; returns the total in bytes.
    int64_t LogSize();

    ~ImageCache();

private:
    ImageCache() = default;

    std::unordered_map<std::u16string, std::unique_ptr<Image, ImageDeleter>> m_images;
    uint64_t m_generation { 1 };
};

}
