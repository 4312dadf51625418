/*
 * Lets a control live as a list row: the row takes its height from the control's settings, lays
 * the control out where the row is, and forwards painting and clicks to it. Without a control,
 * painting and clicks do nothing.
 */
#include "toolkit/list/ControlItem.h"

#include "platform/window/WindowSystem.h"
#include "toolkit/LightControl.h"
#include "toolkit/list/SmartListControl.h"

namespace nimbrel {

ControlItem::ControlItem(SmartListControl* owner, std::unique_ptr<LightControl> control)
    : IListItem(owner)
    , m_control(std::move(control))
{
    // Without a control the height stays as the base set it.
    if (m_control)
        SetHeight(m_control->GetInt(u"item.height", HostedItemHeightSlot));
}

ControlItem::~ControlItem() = default;

void ControlItem::ResetSettingCache()
{
    if (m_control)
        m_control->ResetSettingCache();
}

int ControlItem::Paint(PaintContext& context, const Rect& row, const Rect& clip, bool)
{
    if (!m_control)
        return 0;
    // The control is laid out again at each paint, so it follows the row when the list scrolls.
    if (SmartListControl* list = Owner())
        Place(row, list->ViewArea());
    else
        m_control->Layout(row);
    return m_control->Paint(context, clip);
}

bool ControlItem::HostsWindow() const
{
    return m_control && m_control->HasOwnWindow();
}

void ControlItem::Place(const Rect& row, const Rect& view)
{
    if (!m_control)
        return;
    m_control->SetVisibleArea(view);
    m_control->Layout(row);
}

int ControlItem::Attach(SmartListControl* list, const Rect& rowArea)
{
    if (!m_control)
        return IListItem::Attach(list, rowArea);
    // An owner that is already set is kept, even when another list attaches the row.
    if (!Owner())
        SetOwner(list);
    m_control->Layout(rowArea);
    SetHeight(m_control->GetInt(u"item.height", HostedItemHeightSlot));
    return Height();
}

void ControlItem::OnClick(SmartListControl* list, int x, int y)
{
    if (!m_control || !list)
        return;
    // x is a window x already; y counts from the list's top.
    const int windowY = y + list->Bounds().top;
    // The list reports a finished click, so press and release are both played here, with a forced
    // paint between them to make the press visible.
    m_control->OnPointerDown(x, windowY);
    const WindowHandle window = m_control->OwnerWindow();
    const Rect pressed = m_control->Bounds();
    InvalidateRect(window, &pressed);
    UpdateWindow(window);
    // Keep this last: the release may run an action that removes the row, and nothing of it is
    // used afterwards.
    m_control->OnPointerUp(x, windowY);
}

}
