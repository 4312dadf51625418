#pragma once

// Drawing-test helpers: canvases pre-filled with a value no drawing produces
// by chance, and the blend every kernel must match.

#include "platform/drawing/Surface.h"
#include "support/PngReader.h"

namespace nimbrel::test {

constexpr Pixel565 Sentinel = 0x1234;
constexpr Pixel565 White = 0xFFFF;

inline Pixel565 ReferenceBlend(Pixel565 d, Pixel565 s, int w)
{
    auto channel = [w](int dv, int sv) { return dv + (((sv - dv) * w) >> 8); };
    return static_cast<Pixel565>((channel(d >> 11, s >> 11) << 11) | (channel((d >> 5) & 63, (s >> 5) & 63) << 5)
                                 | channel(d & 31, s & 31));
}

inline Surface MakeCanvas(int width, int height)
{
    Surface surface(width, height);
    FillWithSentinel(surface, Sentinel);
    return surface;
}

}
