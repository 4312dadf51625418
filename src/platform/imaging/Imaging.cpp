#include "platform/imaging/Imaging.h"

#include "platform/files/FileSystem.h"
#include "platform/imaging/PictureDecoders.h"

#include <cstring>

namespace nimbrel {

namespace {

// Picture files larger than this are not read at all.
constexpr size_t MaxPictureFileBytes = 32u << 20;

bool ReadInfo(PictureFormat format, const uint8_t* data, size_t size, PictureInfo& info)
{
    switch (format) {
    case PictureFormat::Png:
        return decoders::ReadPngInfo(data, size, info);
    case PictureFormat::Gif:
        return decoders::ReadGifInfo(data, size, info);
    case PictureFormat::Bmp:
        return decoders::ReadBmpInfo(data, size, info);
    case PictureFormat::Jpeg:
        return decoders::ReadJpegInfo(data, size, info);
    case PictureFormat::Unknown:
        break;
    }
    return false;
}

bool DecodeRows(PictureFormat format, const uint8_t* data, size_t size, const decoders::RowReceiver& receive)
{
    switch (format) {
    case PictureFormat::Png:
        return decoders::DecodePng(data, size, receive);
    case PictureFormat::Gif:
        return decoders::DecodeGif(data, size, receive);
    case PictureFormat::Bmp:
        return decoders::DecodeBmp(data, size, receive);
    case PictureFormat::Jpeg:
        return decoders::DecodeJpeg(data, size, receive);
    case PictureFormat::Unknown:
        break;
    }
    return false;
}

}

PictureFormat SniffPictureFormat(const uint8_t* data, size_t size)
{
    static constexpr uint8_t PngSignature[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    if (!data)
        return PictureFormat::Unknown;
    if (size >= sizeof PngSignature && std::memcmp(data, PngSignature, sizeof PngSignature) == 0)
        return PictureFormat::Png;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return PictureFormat::Gif;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return PictureFormat::Jpeg;
    if (size >= 18 && data[0] == 'B' && data[1] == 'M')
        return PictureFormat::Bmp;
    return PictureFormat::Unknown;
}

bool IsPictureSizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= MaxPictureSide && height <= MaxPictureSide && width * height <= MaxPicturePixels;
}

std::unique_ptr<Picture> Picture::FromBuffer(std::string bytes)
{
    auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    PictureFormat format = SniffPictureFormat(data, bytes.size());
    PictureInfo info;
    if (format == PictureFormat::Unknown || !ReadInfo(format, data, bytes.size(), info))
        return nullptr;
    std::unique_ptr<Picture> picture(new Picture);
    picture->m_info = info;
    picture->m_bytes = std::move(bytes);
    return picture;
}

std::unique_ptr<Picture> Picture::FromFile(std::u16string_view systemPath)
{
    std::optional<std::string> bytes = ReadWholeFile(systemPath, MaxPictureFileBytes);
    if (!bytes)
        return nullptr;
    return FromBuffer(std::move(*bytes));
}

std::unique_ptr<Picture> Picture::FromPixels(int width, int height, bool hasAlpha, std::vector<uint32_t> argb)
{
    if (!IsPictureSizeAllowed(width, height) || argb.size() != static_cast<size_t>(width) * height)
        return nullptr;
    std::unique_ptr<Picture> picture(new Picture);
    picture->m_info = { width, height, hasAlpha, PictureFormat::Unknown };
    picture->m_pixels = std::move(argb);
    return picture;
}

bool Picture::PushIntoSink(ImageSink& sink)
{
    if (!sink.BeginSink(Info())) {
        sink.EndSink(false);
        return false;
    }
    const int width = m_info.width;
    bool ok = false;
    if (!m_pixels.empty()) {
        // Pixels already in memory go to the sink as one block.
        ok = sink.PushRows({ 0, 0, width, m_info.height }, m_pixels.data(), width);
    } else {
        ok = DecodeRows(m_info.format, reinterpret_cast<const uint8_t*>(m_bytes.data()), m_bytes.size(),
            [&](int y, const uint32_t* row) { return sink.PushRows({ 0, y, width, y + 1 }, row, width); });
    }
    sink.EndSink(ok);
    return ok;
}

bool Picture::Decode(std::vector<uint32_t>& argb) const
{
    const size_t width = static_cast<size_t>(m_info.width);
    if (!m_pixels.empty()) {
        argb = m_pixels;
        return true;
    }
    argb.assign(width * m_info.height, 0);
    bool ok = DecodeRows(m_info.format, reinterpret_cast<const uint8_t*>(m_bytes.data()), m_bytes.size(),
        [&](int y, const uint32_t* row) {
            if (y < 0 || y >= m_info.height)
                return false;
            std::memcpy(argb.data() + width * y, row, width * 4);
            return true;
        });
    if (!ok)
        argb.clear();
    return ok;
}

std::unique_ptr<Picture> Picture::GetThumbnail(int width, int height) const
{
    if (!IsPictureSizeAllowed(width, height))
        return nullptr;
    std::vector<uint32_t> source;
    if (!Decode(source))
        return nullptr;
    const int sw = m_info.width;
    const int sh = m_info.height;
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    // Each target pixel averages the source pixels under it (at least one), weighted by their alpha.
    std::vector<int> columnStart(width + 1);
    for (int x = 0; x <= width; ++x)
        columnStart[x] = static_cast<int>(int64_t { x } * sw / width);
    for (int y = 0; y < height; ++y) {
        int top = static_cast<int>(int64_t { y } * sh / height);
        int bottom = std::max(top + 1, static_cast<int>(int64_t { y + 1 } * sh / height));
        for (int x = 0; x < width; ++x) {
            int left = columnStart[x];
            int right = std::max(left + 1, columnStart[x + 1]);
            uint64_t a = 0, r = 0, g = 0, b = 0, count = 0;
            for (int sy = top; sy < bottom; ++sy) {
                const uint32_t* row = source.data() + static_cast<size_t>(sy) * sw;
                for (int sx = left; sx < right; ++sx) {
                    uint32_t p = row[sx];
                    uint32_t pa = p >> 24;
                    a += pa;
                    r += ((p >> 16) & 0xFF) * pa;
                    g += ((p >> 8) & 0xFF) * pa;
                    b += (p & 0xFF) * pa;
                    ++count;
                }
            }
            uint32_t pixel = 0;
            if (a > 0)
                pixel = static_cast<uint32_t>((a + count / 2) / count) << 24 | static_cast<uint32_t>((r + a / 2) / a) << 16
                    | static_cast<uint32_t>((g + a / 2) / a) << 8 | static_cast<uint32_t>((b + a / 2) / a);
            out[static_cast<size_t>(y) * width + x] = pixel;
        }
    }
    return FromPixels(width, height, m_info.hasAlpha, std::move(out));
}

}
