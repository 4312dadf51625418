#pragma once

// One fuzzing pass over a picture decoder: the size it reports must be within
// the caps, and the rows must arrive in order, inside the picture, each one
// readable to its last pixel.

#include "platform/imaging/PictureDecoders.h"

#include <cstdint>
#include <cstdlib>

namespace nimbrel {

using PictureInfoReader = bool (*)(const uint8_t* data, size_t size, PictureInfo& info);
using PictureRowDecoder = bool (*)(const uint8_t* data, size_t size, const decoders::RowReceiver& receive);

inline int FuzzPictureDecoder(const uint8_t* data, size_t size, PictureInfoReader readInfo, PictureRowDecoder decode)
{
    PictureInfo info;
    if (!readInfo(data, size, info))
        return 0;
    if (!IsPictureSizeAllowed(info.width, info.height))
        std::abort();
    int rows = 0;
    decode(data, size, [&](int y, const uint32_t* argb) {
        if (y != rows++ || y >= info.height)
            std::abort();
        volatile uint32_t last = argb[info.width - 1];
        (void)last;
        return true;
    });
    return 0;
}

}
