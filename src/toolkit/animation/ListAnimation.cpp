/*
 * Scrolls a list by looking up offsets in an easing table that is built once, from the scroll
 * offset at construction. A scroll made before the first step is therefore overwritten.
 */
#include "toolkit/animation/ListAnimation.h"

#include "graphics/Raster.h"
#include "toolkit/list/SmartListControl.h"

#include <cstdint>
#include <cstdlib>

namespace nimbrel {

namespace {

constexpr int ListAnimationSampleMilliseconds = 10;

int ScrollDuration(int from, int to, int maximum)
{
    // One millisecond per unit of distance, up to the maximum. The 64-bit subtraction keeps far
    // apart offsets from overflowing.
    const int64_t distance = std::llabs(int64_t(from) - to);
    return static_cast<int>(std::min<int64_t>(distance, std::max(maximum, 0)));
}

}

ListAnimation::ListAnimation(SmartListControl& list, int targetOffset, int maximumMilliseconds)
    : Animation(ScrollDuration(list.ScrollOffset(), targetOffset, maximumMilliseconds))
    , m_list(list)
{
    // A duration of 155 asks for 16 entries, and the last step reads index 15.
    m_offsets = BuildEasingTable(list.ScrollOffset(), std::max(targetOffset, 0), Duration() / ListAnimationSampleMilliseconds + 1);
}

Rect ListAnimation::Step(bool& done, int elapsed)
{
    const int at = CapElapsed(done, elapsed);
    m_list.SetScrollOffset(m_offsets[static_cast<size_t>(at / ListAnimationSampleMilliseconds)]);
    return m_list.Bounds();
}

}
