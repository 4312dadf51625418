/*
 * Keeps a list of rectangles together with their common bounds, which Add updates in step, so that
 * the hit tests can turn down most misses without walking the list.
 */
#include "platform/drawing/Region.h"

namespace nimbrel {

Region::Region(std::vector<Rect> rects)
{
    m_rects.reserve(rects.size());
    for (const Rect& rect : rects)
        Add(rect);
}

void Region::Add(const Rect& rect)
{
    if (rect.IsEmpty())
        return;
    // Overlapping or repeated rectangles are stored as they come, without merging.
    m_rects.push_back(rect);
    m_bounds = m_bounds.Union(rect);
}

bool Region::Contains(Point point) const
{
    if (!m_bounds.Contains(point))
        return false;
    for (const Rect& rect : m_rects) {
        if (rect.Contains(point))
            return true;
    }
    return false;
}

bool Region::Intersects(const Rect& rect) const
{
    if (m_bounds.Intersect(rect).IsEmpty())
        return false;
    for (const Rect& part : m_rects) {
        if (!part.Intersect(rect).IsEmpty())
            return true;
    }
    return false;
}

}
