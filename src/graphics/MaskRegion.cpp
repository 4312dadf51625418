/*
 * Scans a mask row by row, gathers each stretch of white pixels as a rectangle, and builds the
 * region once the scan is complete.
 */
#include "graphics/MaskRegion.h"

#include <algorithm>
#include <new>

namespace nimbrel {

MaskRegionResult CreateRegionFromMask(const Surface& mask, Region& out, int width, int height)
{
    out.Clear();
    if (!mask.IsValid() || width <= 0 || height <= 0)
        return MaskRegionFailed;
    const int columns = std::min(width, mask.Width());
    const int rows = std::min(height, mask.Height());
    // A mask pixel is inside only when it is exactly white, as a colour-to-monochrome copy decides.
    constexpr Pixel565 White = 0xFFFF;
    std::vector<Rect> runs;
    try {
        for (int y = 0; y < rows; ++y) {
            const Pixel565* row = mask.Row(y);
            int x = 0;
            while (x < columns) {
                while (x < columns && row[x] != White)
                    ++x;
                // Only non-white pixels were left in the row; going on would push a rectangle of
                // zero width.
                if (x == columns)
                    break;
                int start = x;
                while (x < columns && row[x] == White)
                    ++x;
                // x stops one past the run, as the exclusive right edge needs: white columns 2 to
                // 4 in row 0 give { 2, 0, 5, 1 }.
                runs.push_back({ start, y, x, y + 1 });
            }
        }
    } catch (const std::bad_alloc&) {
        return MaskRegionNoMemory;
    }
    if (runs.empty())
        return MaskRegionEmpty;
    out = Region(std::move(runs));
    return MaskRegionOk;
}

}
