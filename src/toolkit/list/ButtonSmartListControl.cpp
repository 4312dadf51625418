/*
 * Passes the list's pointer and timer events on to the controls hosted in its visible rows. A
 * press goes to one row's control, while a release or a cancel ends with a sweep over all visible
 * rows. Timers are offered to the rows first and to the base list last.
 */
#include "toolkit/list/ButtonSmartListControl.h"

#include "platform/window/WindowSystem.h"
#include "toolkit/list/ControlItem.h"

#include <vector>

namespace nimbrel {

namespace {

// Null for a null row, a row of another kind or one without a control, so callers need just one
// test.
LightControl* HostedControl(IListItem* row)
{
    auto* hosting = dynamic_cast<ControlItem*>(row);
    return hosting ? hosting->Control() : nullptr;
}

}

ButtonSmartListControl::ButtonSmartListControl(WindowHandle ownerWindow, std::u16string_view name)
    : SmartListControl(ownerWindow, u"buttons_list", name)
{
    SetBottomAnchored(true);
}

Rect ButtonSmartListControl::OnPointerUp(int x, int y)
{
    // The base call can run a click that destroys this list; once the token has expired, no member
    // may be touched.
    const std::weak_ptr<int> alive = LifeToken();
    const Rect result = SmartListControl::OnPointerUp(x, y);
    if (alive.expired())
        return result;
    RowLock lock(*this);
    for (IListItem* row : VisibleItems()) {
        if (LightControl* control = HostedControl(row))
            control->OnPointerCancel(x, y);
    }
    return result;
}

Rect ButtonSmartListControl::OnPointerCancel(int x, int y)
{
    // After a release the list took, its buttons have let go already.
    const bool lost = IsPressed();
    const Rect result = SmartListControl::OnPointerCancel(x, y);
    if (!lost)
        return result;
    bool dropped = false;
    RowLock lock(*this);
    for (IListItem* row : VisibleItems()) {
        // The call stands left of the "or", so every button gets its cancel even after one has
        // reported a change.
        if (LightControl* control = HostedControl(row))
            dropped = control->OnPointerCancel(x, y).right != 0 || dropped;
    }
    return dropped ? Bounds() : result;
}

int ButtonSmartListControl::OnTimer(uintptr_t timerId)
{
    // The rows are gathered under the lock, which ends with the inner block.
    std::vector<ListItemRef> rows;
    {
        RowLock lock(*this);
        for (IListItem* row : VisibleItems())
            rows.emplace_back(row);
    }
    // A button's own timer (its long press) runs its action: no lock held.
    for (const ListItemRef& row : rows) {
        if (LightControl* control = HostedControl(row.Get()); control && control->OnTimer(timerId) != 0)
            return 1;
    }
    return SmartListControl::OnTimer(timerId);
}

void ButtonSmartListControl::OnItemPressed(IListItem* row, int x, int y)
{
    LightControl* control = HostedControl(row);
    if (!control)
        return;
    // x is a window x already; y counts from the list's top.
    control->OnPointerDown(x, y + Bounds().top);
    // Painting is forced now, so the pressed look shows before a quick release.
    Invalidate(Bounds());
    UpdateWindow(OwnerWindow());
}

void ButtonSmartListControl::OnItemClick(IListItem* row, int x, int y)
{
    // With the list's top at 100, a y of 30 becomes 130 in the window.
    if (LightControl* control = HostedControl(row))
        control->OnPointerUp(x, y + Bounds().top);
}

}
