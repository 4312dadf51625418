#pragma once

#include "platform/drawing/Geometry.h"

#include <vector>

namespace nimbrel {

// A shape made of rectangles, as a window region is: a point is inside when any
// rectangle holds it. The rectangles are kept in the order they were added.
class Region {
public:
    Region() = default;
    explicit Region(std::vector<Rect> rects);

    // Empty rectangles are not added.
    void Add(const Rect& rect);
    void Clear() { m_rects.clear(); m_bounds = {}; }

    bool IsEmpty() const { return m_rects.empty(); }
    const std::vector<Rect>& Rects() const { return m_rects; }
    // The smallest rectangle holding every rectangle of the region.
    Rect Bounds() const { return m_bounds; }
    bool Contains(Point point) const;
    // True when some part of the rectangle lies inside the region.
    bool Intersects(const Rect& rect) const;

    bool operator==(const Region&) const = default;

private:
    std::vector<Rect> m_rects;
    Rect m_bounds {};
};

}
