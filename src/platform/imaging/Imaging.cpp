/*
 * Recognises a picture by its first bytes, holds it either still encoded or as ARGB pixels, and
 * delivers it to a sink, a pixel buffer or a thumbnail. FromBuffer fills m_bytes and FromPixels
 * fills m_pixels; whether m_pixels is empty then decides how a request is served. Encoded pictures
 * go through DecodeRows, which reports the size and then each row to a pair of callbacks.
 * GetThumbnail feeds its rows to an AreaAverager and wraps the result with FromPixels.
 */
#include "platform/imaging/Imaging.h"

#include "platform/files/FileSystem.h"
#include "platform/imaging/PictureDecoders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nimbrel {

namespace {

// Picture files larger than this are not read at all (the finest camera photos stay below it).
constexpr size_t MaxPictureFileBytes = 64u << 20;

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

// How far rows shrink toward wanted is each decoder's choice, so callers take the real size from
// receive.begin, not from wanted or the header.
bool DecodeRows(PictureFormat format, const uint8_t* data, size_t size, Size wanted, const decoders::RowReceiver& receive)
{
    switch (format) {
    case PictureFormat::Png:
        return decoders::DecodePng(data, size, wanted, receive);
    case PictureFormat::Gif:
        return decoders::DecodeGif(data, size, wanted, receive);
    case PictureFormat::Bmp:
        return decoders::DecodeBmp(data, size, wanted, receive);
    case PictureFormat::Jpeg:
        return decoders::DecodeJpeg(data, size, wanted, receive);
    case PictureFormat::Unknown:
        break;
    }
    return false;
}

// Averages rows as they arrive into width × height pixels: each pixel is the
// mean of the source pixels under it (at least one), weighted by their alpha.
// Only one row of sums is kept, so any source size costs the same memory.
class AreaAverager {
public:
    // Both sizes must be above zero, since Begin and Top divide by them; GetThumbnail checks this
    // before it constructs one.
    AreaAverager(int width, int height)
        : m_width(width)
        , m_height(height)
        , m_out(static_cast<size_t>(width) * height)
    {
    }

    bool Begin(int sourceWidth, int sourceHeight)
    {
        if (m_sourceHeight > 0 || sourceWidth <= 0 || sourceHeight <= 0)
            return false;
        m_sourceWidth = sourceWidth;
        m_sourceHeight = sourceHeight;
        m_columnStart.resize(static_cast<size_t>(m_width) + 1);
        // Column x covers the source from entry x up to entry x + 1, hence the extra entry.
        // Shrinking 10 columns to 4 gives 0, 2, 5, 7, 10. The product is 64-bit so that wide
        // pictures don't overflow it.
        for (int x = 0; x <= m_width; ++x)
            m_columnStart[x] = static_cast<int>(int64_t { x } * sourceWidth / m_width);
        m_sums.assign(static_cast<size_t>(m_width), {});
        return true;
    }

    // Rows must come in order, top first.
    bool Row(int y, const uint32_t* row)
    {
        // A skipped or repeated row fails here, because the sums would otherwise cover the wrong
        // part of the source.
        if (m_sourceHeight <= 0 || y != m_nextRow++ || y >= m_sourceHeight)
            return false;
        if (m_target >= m_height)
            return true;
        const int top = Top(m_target);
        const int bottom = Bottom(m_target);
        for (int x = 0; x < m_width; ++x) {
            const int left = m_columnStart[x];
            // When enlarging, neighbouring starts can be equal; taking at least one column keeps
            // count above zero for the division below.
            const int right = std::max(left + 1, m_columnStart[x + 1]);
            Sum& sum = m_sums[x];
            for (int sx = left; sx < right; ++sx) {
                const uint32_t p = row[sx];
                const uint32_t a = p >> 24;
                // Colours are weighted by alpha so that a transparent pixel's hidden colour
                // doesn't tint the mean. Opaque red beside a fully transparent pixel gives a =
                // 255, r = 65025, count = 2, and so 0x80FF0000.
                sum.a += a;
                sum.r += ((p >> 16) & 0xFF) * a;
                sum.g += ((p >> 8) & 0xFF) * a;
                sum.b += (p & 0xFF) * a;
                ++sum.count;
            }
        }
        if (y + 1 < bottom)
            return true;
        // The target row is complete; enlarging, the next ones come from the same source row.
        uint32_t* out = m_out.data() + static_cast<size_t>(m_target) * m_width;
        for (int x = 0; x < m_width; ++x) {
            const Sum& sum = m_sums[x];
            uint32_t pixel = 0;
            // Alpha is divided by the pixel count, colours by the alpha sum, which undoes their
            // weighting; adding half the divisor rounds to nearest. Without any alpha the pixel
            // stays 0, avoiding a division by zero.
            if (sum.a > 0)
                pixel = static_cast<uint32_t>((sum.a + sum.count / 2) / sum.count) << 24 | static_cast<uint32_t>((sum.r + sum.a / 2) / sum.a) << 16
                    | static_cast<uint32_t>((sum.g + sum.a / 2) / sum.a) << 8 | static_cast<uint32_t>((sum.b + sum.a / 2) / sum.a);
            out[x] = pixel;
        }
        // Enlarging 2 rows to 5, Top gives 0, 0, 0, 1, 1, so source row 0 must fill three target
        // rows now: it won't arrive again.
        while (++m_target < m_height && Top(m_target) == top)
            std::copy(out, out + m_width, m_out.data() + static_cast<size_t>(m_target) * m_width);
        std::fill(m_sums.begin(), m_sums.end(), Sum {});
        return true;
    }

    bool Complete() const { return m_target == m_height; }
    std::vector<uint32_t> Take() { return std::move(m_out); }

private:
    struct Sum {
        uint64_t a { 0 }, r { 0 }, g { 0 }, b { 0 }, count { 0 };
    };

    // Computed from the index rather than by adding a step, so rounding doesn't build up and the
    // last Bottom is the source height.
    int Top(int target) const { return static_cast<int>(int64_t { target } * m_sourceHeight / m_height); }
    int Bottom(int target) const { return std::max(Top(target) + 1, static_cast<int>(int64_t { target + 1 } * m_sourceHeight / m_height)); }

    int m_width;
    int m_height;
    int m_sourceWidth { 0 };
    int m_sourceHeight { 0 };
    int m_nextRow { 0 };
    int m_target { 0 };
    std::vector<int> m_columnStart;
    std::vector<Sum> m_sums;
    std::vector<uint32_t> m_out;
};

}

namespace decoders {

// Each side is limited on its own, so the aspect may change: 4000 by 3000 wanted at 200 by 200 is
// held at 200 by 200. A wanted side of zero keeps the picture's own.
Size HeldSize(int width, int height, Size wanted)
{
    Size held { wanted.width > 0 ? std::min(wanted.width, width) : width, wanted.height > 0 ? std::min(wanted.height, height) : height };
    return IsPictureSizeAllowed(held.width, held.height) ? held : FitPictureSize(held.width, held.height);
}

std::vector<int> NearestSourcePositions(int sourceCount, int count)
{
    std::vector<int> positions(static_cast<size_t>(std::max(count, 0)));
    // Rounds down: 10 source positions for 4 give 0, 2, 5, 7, and the last stays below
    // sourceCount.
    for (int i = 0; i < count; ++i)
        positions[i] = static_cast<int>(int64_t { i } * sourceCount / count);
    return positions;
}

}

PictureFormat SniffPictureFormat(const uint8_t* data, size_t size)
{
    static constexpr uint8_t PngSignature[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    if (!data)
        return PictureFormat::Unknown;
    // Here and below the length is tested first, so a short buffer isn't read past its end.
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
    // Both limits apply: 8192 by 2048 just meets the pixel limit, while 8192 by 2049 fails
    // although each side is allowed.
    return width > 0 && height > 0 && width <= MaxPictureSide && height <= MaxPictureSide && width * height <= MaxPicturePixels;
}

bool IsSourceSizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= MaxSourceSide && height <= MaxSourceSide && width * height <= MaxSourcePixels;
}

Size FitPictureSize(int width, int height)
{
    if (width <= 0 || height <= 0 || IsPictureSizeAllowed(width, height))
        return { width, height };
    // The tightest limit wins. For 8000 by 6000 that is the pixel count, a scale of about 0.5912,
    // giving 4729 by 3547.
    const double scale = std::min({ double(MaxPictureSide) / width, double(MaxPictureSide) / height,
        std::sqrt(double(MaxPicturePixels) / (double(width) * double(height))) });
    // The lower bound matters for thin pictures: 65535 by 1 would otherwise get a height of 0.
    int fittedWidth = std::clamp(static_cast<int>(width * scale), 1, MaxPictureSide);
    int fittedHeight = std::clamp(static_cast<int>(height * scale), 1, MaxPictureSide);
    // Rounding may leave a pixel too many.
    while (int64_t { fittedWidth } * fittedHeight > MaxPicturePixels) {
        if (fittedWidth >= fittedHeight)
            --fittedWidth;
        else
            --fittedHeight;
    }
    return { fittedWidth, fittedHeight };
}

std::unique_ptr<Picture> Picture::FromBuffer(std::string bytes)
{
    auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // data points into bytes, so the header must be read before bytes is moved into the picture.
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
    // An allowed size has at least one pixel, so m_pixels can't be empty here; the other methods
    // rely on that to skip decoding.
    if (!IsPictureSizeAllowed(width, height) || argb.size() != static_cast<size_t>(width) * height)
        return nullptr;
    std::unique_ptr<Picture> picture(new Picture);
    picture->m_info = { width, height, hasAlpha, PictureFormat::Unknown };
    picture->m_pixels = std::move(argb);
    return picture;
}

bool Picture::PushIntoSink(ImageSink& sink, Size wanted)
{
    const int width = m_info.width;
    bool ok = false;
    if (!m_pixels.empty()) {
        // Pixels already in memory go to the sink as one block.
        ok = sink.BeginSink(Info()) && sink.PushRows({ 0, 0, width, m_info.height }, m_pixels.data(), width);
    } else {
        int delivered = 0;
        decoders::RowReceiver receive {
            [&](int w, int h) {
                // Reduced rows are shorter than m_info.width, so the announced width is kept as
                // the right edge and stride for PushRows.
                delivered = w;
                return sink.BeginSink({ w, h, m_info.hasAlpha });
            },
            [&](int y, const uint32_t* row) { return sink.PushRows({ 0, y, delivered, y + 1 }, row, delivered); },
        };
        ok = DecodeRows(m_info.format, reinterpret_cast<const uint8_t*>(m_bytes.data()), m_bytes.size(), wanted, receive);
    }
    // Success, refusal and failure all meet here; an early return above would leave the sink
    // without its EndSink.
    sink.EndSink(ok);
    return ok;
}

bool Picture::Decode(std::vector<uint32_t>& argb) const
{
    argb.clear();
    if (!IsPictureSizeAllowed(m_info.width, m_info.height))
        return false;
    if (!m_pixels.empty()) {
        argb = m_pixels;
        return true;
    }
    const size_t width = static_cast<size_t>(m_info.width);
    argb.assign(width * m_info.height, 0);
    int rows = 0;
    decoders::RowReceiver receive {
        [&](int w, int h) { return w == m_info.width && h == m_info.height; },
        [&](int y, const uint32_t* row) {
            // Rows must arrive without gaps or repeats; with the final count this shows that no
            // row was left zeroed.
            if (y != rows++)
                return false;
            std::memcpy(argb.data() + width * y, row, width * 4);
            return true;
        },
    };
    bool ok = DecodeRows(m_info.format, reinterpret_cast<const uint8_t*>(m_bytes.data()), m_bytes.size(), {}, receive)
        && rows == m_info.height;
    if (!ok)
        argb.clear();
    return ok;
}

std::unique_ptr<Picture> Picture::GetThumbnail(int width, int height) const
{
    if (!IsPictureSizeAllowed(width, height))
        return nullptr;
    AreaAverager averager(width, height);
    bool ok = false;
    if (!m_pixels.empty()) {
        ok = averager.Begin(m_info.width, m_info.height);
        for (int y = 0; ok && y < m_info.height; ++y)
            ok = averager.Row(y, m_pixels.data() + static_cast<size_t>(y) * m_info.width);
    } else {
        // The decoder may deliver a reduced picture (a JPEG at 1/8), never smaller than the thumbnail.
        decoders::RowReceiver receive {
            [&](int w, int h) { return averager.Begin(w, h); },
            [&](int y, const uint32_t* row) { return averager.Row(y, row); },
        };
        // A 4000 by 3000 JPEG wanted at 200 by 150 arrives at 500 by 375 and is averaged down from
        // there. A picture smaller than the thumbnail is enlarged by the averager.
        ok = DecodeRows(m_info.format, reinterpret_cast<const uint8_t*>(m_bytes.data()), m_bytes.size(), { width, height }, receive);
    }
    // ok says that no step failed; Complete adds that the last thumbnail row was written.
    if (!ok || !averager.Complete())
        return nullptr;
    return FromPixels(width, height, m_info.hasAlpha, averager.Take());
}

}
