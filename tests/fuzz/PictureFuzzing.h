#pragma once

// One fuzzing pass over a picture decoder: the size it reports must be within
// the source caps, the rows it delivers (at full size, then reduced toward a
// small wanted size) no larger than the picture and no smaller than wanted,
// and the rows must arrive in order, inside the picture, each one readable to
// its last pixel.

#include "platform/imaging/PictureDecoders.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace nimbrel {

using PictureInfoReader = bool (*)(const uint8_t* data, size_t size, PictureInfo& info);
using PictureRowDecoder = bool (*)(const uint8_t* data, size_t size, Size wanted, const decoders::RowReceiver& receive);

inline int FuzzPictureDecoder(const uint8_t* data, size_t size, PictureInfoReader readInfo, PictureRowDecoder decode)
{
    PictureInfo info;
    if (!readInfo(data, size, info))
        return 0;
    if (!IsSourceSizeAllowed(info.width, info.height))
        std::abort();
    for (Size wanted : { Size {}, Size { 7, 5 } }) {
        int width = 0;
        int height = 0;
        int rows = 0;
        decode(data, size, wanted,
            {
                [&](int w, int h) {
                    if (width != 0 || w <= 0 || h <= 0 || w > info.width || h > info.height)
                        std::abort();
                    if (wanted.width > 0 && (w < std::min(wanted.width, info.width) || h < std::min(wanted.height, info.height)))
                        std::abort();
                    width = w;
                    height = h;
                    return true;
                },
                [&](int y, const uint32_t* argb) {
                    if (width == 0 || y != rows++ || y >= height)
                        std::abort();
                    volatile uint32_t last = argb[width - 1];
                    (void)last;
                    return true;
                },
            });
    }
    return 0;
}

}
