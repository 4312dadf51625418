#pragma once

#include "platform/drawing/Geometry.h"
#include "platform/drawing/Surface.h"

namespace nimbrel::test {

// The smallest rectangle holding every pixel of the surface that `picks`
// accepts; empty when it accepts none.
template<typename Picks>
Rect BoundsOfPixels(const Surface& surface, Picks picks)
{
    Rect found {};
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x)
            if (picks(surface.PixelAt(x, y)))
                found = found.Union({ x, y, x + 1, y + 1 });
    return found;
}

}
