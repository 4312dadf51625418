// Feeds arbitrary bytes straight to the JPEG decoder, signature or not.
#include "platform/PictureDecoders.h"

#include <cstdint>
#include <cstdlib>

// Decodes only after the header gives an allowed size, then checks that rows arrive in order from
// 0 and stay below the announced height.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nimbrel;
    PictureInfo info;
    if (!decoders::ReadJpegInfo(data, size, info))
        return 0;
    if (!IsPictureSizeAllowed(info.width, info.height))
        std::abort();
    int rows = 0;
    decoders::DecodeJpeg(data, size, [&](int y, const uint32_t* argb) {
        if (y != rows++ || y >= info.height)
            std::abort();
        // The volatile keeps this read, so a row shorter than the width shows under the sanitizer.
        volatile uint32_t last = argb[info.width - 1];
        (void)last;
        return true;
    });
    return 0;
}
