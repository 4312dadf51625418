// Sniffs arbitrary bytes as a picture, decodes whatever format they announce
// into a sink that checks every row it is given (at full size and reduced),
// and makes a small thumbnail.
#include "platform/imaging/Imaging.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class CheckingSink : public nimbrel::ImageSink {
public:
    bool BeginSink(const nimbrel::ImageInfo& source) override
    {
        if (source.width <= 0 || source.height <= 0 || !nimbrel::IsSourceSizeAllowed(source.width, source.height))
            std::abort();
        m_info = source;
        return true;
    }
    bool PushRows(const nimbrel::Rect& area, const uint32_t* argb, int stridePixels) override
    {
        if (area.left < 0 || area.top < 0 || area.right > m_info.width || area.bottom > m_info.height || stridePixels < area.Width())
            std::abort();
        // Touch every pixel, so a row shorter than announced shows under the sanitizer.
        for (int y = 0; y < area.Height(); ++y)
            for (int x = 0; x < area.Width(); ++x)
                m_sum += argb[static_cast<size_t>(y) * stridePixels + x];
        return true;
    }
    void EndSink(bool) override { }

private:
    nimbrel::ImageInfo m_info;
    uint32_t m_sum { 0 };
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nimbrel;
    SniffPictureFormat(data, size);
    auto picture = Picture::FromBuffer(std::string(reinterpret_cast<const char*>(data), size));
    if (!picture)
        return 0;
    CheckingSink sink;
    if (picture->PushIntoSink(sink))
        picture->GetThumbnail(7, 5);
    CheckingSink reduced;
    picture->PushIntoSink(reduced, { 3, 2 });
    return 0;
}
