#pragma once

#include "platform/drawing/Geometry.h"
#include "platform/imaging/ImageSink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The system's imaging service: pictures held in memory or in files are
// recognised by their first bytes (never by the file name), described, and
// decoded row by row into 32-bit ARGB pixels (0xAARRGGBB) for an ImageSink.

enum class PictureFormat { Unknown, Png, Gif, Bmp, Jpeg };

// The format the first bytes announce.
PictureFormat SniffPictureFormat(const uint8_t* data, size_t size);

// No decoded picture is allocated beyond these sizes: a larger picture is
// scaled down while it decodes (FitPictureSize), so a camera photo of any size
// shows, and a tiny hostile file cannot make the system allocate gigabytes.
constexpr int MaxPictureSide = 8192;
constexpr int64_t MaxPicturePixels = int64_t { 4096 } * 4096;
bool IsPictureSizeAllowed(int64_t width, int64_t height);

// A picture's own size may be far larger, since only a few of its rows are in
// memory at once; these bounds keep the time a hostile header can cost short.
constexpr int MaxSourceSide = 65535;
constexpr int64_t MaxSourcePixels = int64_t { 1 } << 28;
bool IsSourceSizeAllowed(int64_t width, int64_t height);

// The size a picture of width by height decodes to: its own when allowed,
// otherwise the largest allowed size of about the same aspect (at least 1 by 1).
Size FitPictureSize(int width, int height);

struct PictureInfo {
    int width { 0 };
    int height { 0 };
    bool hasAlpha { false };
    PictureFormat format { PictureFormat::Unknown };
};

// A decoded-on-demand picture: made from bytes or a file (only the header is
// read then), decoded each time its pixels are asked for.
class Picture final : public DecodedPicture {
public:
    // Null when the bytes are no picture of a known format, the header is
    // damaged or the size is beyond the caps.
    static std::unique_ptr<Picture> FromBuffer(std::string bytes);
    static std::unique_ptr<Picture> FromFile(std::u16string_view systemPath);
    // A picture of given ARGB pixels, top row first (width × height of them).
    static std::unique_ptr<Picture> FromPixels(int width, int height, bool hasAlpha, std::vector<uint32_t> argb);

    ImageInfo Info() const override { return { m_info.width, m_info.height, m_info.hasAlpha }; }
    PictureFormat Format() const { return m_info.format; }

    // Decodes into the sink row by row, top row first; false when the data is
    // damaged or the sink refused (EndSink(false) has then been called). With a
    // wanted size, rows may come smaller than the picture (see DecodedPicture).
    bool PushIntoSink(ImageSink& sink, Size wanted) override;
    bool PushIntoSink(ImageSink& sink) { return PushIntoSink(sink, {}); }
    // Decodes the whole picture into width × height ARGB pixels, top row first;
    // false for a picture beyond the allocation caps.
    bool Decode(std::vector<uint32_t>& argb) const;
    // The picture scaled to exactly width × height (area average); null on failure.
    // Rows stream through it, so a photo of any allowed size makes a small thumbnail.
    std::unique_ptr<Picture> GetThumbnail(int width, int height) const;

private:
    Picture() = default;

    PictureInfo m_info;
    std::string m_bytes;
    std::vector<uint32_t> m_pixels;
};

}
