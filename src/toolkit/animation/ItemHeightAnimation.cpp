/*
 * Sets a row's height from the elapsed time and marks the list's content height stale, both under
 * the list's row lock. The row and the list are held by reference and must outlive the animation.
 */
#include "toolkit/animation/ItemHeightAnimation.h"

#include "toolkit/list/IListItem.h"
#include "toolkit/list/SmartListControl.h"

#include <cmath>

namespace nimbrel {

namespace {

constexpr int GrowMilliseconds = 400;

}

ItemHeightAnimation::ItemHeightAnimation(IListItem& row, SmartListControl& list, int targetHeight)
    : Animation(GrowMilliseconds)
    , m_from(row.Height())
    , m_to(targetHeight)
    , m_row(row)
    , m_list(list)
{
    if (!list.IsItemVisible(&row)) {
        // A duration of 0 also sends Step to the branch that sets the target height without
        // dividing.
        SetDuration(0);
        SmartListControl::RowLock lock(list);
        row.SetHeight(targetHeight);
        list.MarkContentHeightStale();
    }
}

Rect ItemHeightAnimation::Step(bool& done, int elapsed)
{
    const int at = CapElapsed(done, elapsed);
    {
        SmartListControl::RowLock lock(m_list);
        if (Duration() > 0) {
            const float progress = static_cast<float>(at) / static_cast<float>(Duration());
            // From 40 to 100 at 100 of 400 ms gives 55.
            const float height = progress * static_cast<float>(m_to - m_from) + static_cast<float>(m_from);
            m_row.SetHeight(static_cast<int>(std::trunc(height)));
        } else {
            m_row.SetHeight(m_to);
        }
        m_list.MarkContentHeightStale();
    }
    // The whole list is repainted, since a new row height can shift the other rows.
    return m_list.Bounds();
}

}
