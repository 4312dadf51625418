#pragma once

#include "platform/drawing/Region.h"
#include "platform/drawing/Surface.h"

#include <cstdint>

namespace nimbrel {

enum MaskRegionResult : uint32_t {
    MaskRegionOk = 0,       // the region is in out
    MaskRegionNoMemory = 1, // the work memory could not be allocated
    MaskRegionFailed = 2,   // no mask, a mask of another size, or any other failure
    MaskRegionEmpty = 3,    // the mask has no white pixel: there is no shape to apply
};

// The window shape of a black-and-white mask: one rectangle per horizontal run of white
// pixels (exactly white, 0xFFFF), one row high, rows from the top and runs from the left.
// Only the top-left width by height pixels of the mask are read (cut to the mask). out is
// cleared and holds the region only when the result is MaskRegionOk; a caller applies
// nothing otherwise, so an all-black mask leaves the window its rectangle.
MaskRegionResult CreateRegionFromMask(const Surface& mask, Region& out, int width, int height);

}
