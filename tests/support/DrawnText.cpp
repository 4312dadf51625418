/*
 * Captures what drawing code produced: the text runs reported while a callback runs, and the
 * pixels of a surface that satisfy a predicate. Both pixel scans first clip the area to the
 * surface, so PixelAt is asked only for coordinates inside it.
 */
#include "support/DrawnText.h"

#include "platform/text/TextEngine.h"

namespace nimbrel::test {

std::vector<std::u16string> TextRunsDrawnWhile(const std::function<void()>& work)
{
    std::vector<std::u16string> runs;
    SetTextInkObserverForTests([&](const TextInkSample& sample) { runs.emplace_back(sample.text); });
    work();
    // The observer holds the local vector by reference, so it must be replaced before this
    // function returns.
    SetTextInkObserverForTests({});
    return runs;
}

Rect BoundsOfMatchingPixels(const Surface& surface, const Rect& area, const std::function<bool(Pixel565)>& matches)
{
    const Rect inside = area.Intersect({ 0, 0, surface.Width(), surface.Height() });
    Rect found {};
    for (int y = inside.top; y < inside.bottom; ++y)
        for (int x = inside.left; x < inside.right; ++x)
            if (matches(surface.PixelAt(x, y)))
                found = found.Union({ x, y, x + 1, y + 1 });
    return found;
}

bool HasMatchingColumn(const Surface& surface, const Rect& area, const std::function<bool(Pixel565)>& matches)
{
    const Rect inside = area.Intersect({ 0, 0, surface.Width(), surface.Height() });
    if (inside != area || inside.IsEmpty())
        return false;
    for (int x = inside.left; x < inside.right; ++x) {
        bool full = true;
        for (int y = inside.top; y < inside.bottom && full; ++y)
            full = matches(surface.PixelAt(x, y));
        if (full)
            return true;
    }
    return false;
}

}
