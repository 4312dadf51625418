/*
 * Keeps an ordered list of child controls and passes layout, painting, input, timers and cache
 * resets on to them. The order of the list is the stacking order with index 0 on top, so input
 * walks it forwards and painting backwards. Children may change the list while they are being
 * called, which is why these walks go by index and look at the size again instead of holding
 * iterators. Cleared children move to a second list and stay alive there until they are deleted
 * explicitly or with the container.
 */
#include "toolkit/ContainerPanel.h"

#include "toolkit/ChildList.h"

#include <algorithm>

namespace nimbrel {

ContainerPanel::ContainerPanel(WindowHandle ownerWindow, std::u16string_view type, std::u16string_view name)
    : LightControl(ownerWindow, type, name)
{
}

// Parking the live children first lets one loop destroy both lists, child by child, while the
// container's members still exist.
ContainerPanel::~ContainerPanel()
{
    ClearChildren();
    DeleteRemovedChildren();
}

void ContainerPanel::Layout(const Rect& reference)
{
    LightControl::Layout(reference);
    // Children place themselves against the container's reference, not its bounds.
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->Layout(reference);
    // Resolved again now that the children have sizes, for an "auto" box.
    SetBounds(GetBox(u"box", BoxSlot)->Resolve(reference, this));
}

void ContainerPanel::OnTransitionStart()
{
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->OnTransitionStart();
}

void ContainerPanel::OnTransitionEnd()
{
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->OnTransitionEnd();
}

void ContainerPanel::SetVisibleArea(const Rect& area)
{
    ShareVisibleArea(area);
}

// A child is cut only by the children before it, which lie above it. With an area of 0, 0, 240,
// 320, a header at 0, 0, 240, 30 and then a strip at 0, 290, 240, 320, a third child gets 0, 30,
// 240, 290, while the header itself gets the whole area.
void ContainerPanel::ShareVisibleArea(const Rect& area)
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        Rect childArea = area;
        for (size_t j = 0; j < i && !childArea.IsEmpty(); ++j) {
            const LightControl& above = *m_children[j];
            const Rect covering = above.Bounds();
            // A hidden child covers nothing, and one narrower than the area would leave part of
            // its width visible, which a single rectangle cannot express.
            if (!above.IsVisible() || covering.left > childArea.left || covering.right < childArea.right
                || covering.Intersect(childArea).IsEmpty())
                continue;
            // The minimum keeps the top from passing the bottom: a cover reaching down to 400 over
            // an area ending at 290 leaves it empty at 290. A cover that touches neither end cuts
            // nothing.
            if (covering.top <= childArea.top)
                childArea.top = std::min(covering.bottom, childArea.bottom);
            else if (covering.bottom >= childArea.bottom)
                childArea.bottom = covering.top;
        }
        m_children[i]->SetVisibleArea(childArea);
    }
}

// Hidden children count too.
bool ContainerPanel::HasOwnWindow() const
{
    return std::any_of(m_children.begin(), m_children.end(), [](const auto& child) { return child->HasOwnWindow(); });
}

int ContainerPanel::Paint(PaintContext& context, const Rect& clip)
{
    // Bottom-most first, so index 0 ends on top.
    for (size_t i = m_children.size(); i-- > 0;) {
        // The index comes from the size at the start, so after a child's paint has shortened the
        // list it can lie past the end.
        if (i >= m_children.size())
            continue;
        LightControl* child = m_children[i].get();
        if (child->IsVisible())
            child->Paint(context, clip);
    }
    return 1;
}

template<typename Call, typename Taken>
Rect ContainerPanel::Route(Call call, Taken taken)
{
    // The size is read afresh at every step: a child's action may change the list.
    for (size_t i = 0; i < m_children.size(); ++i) {
        // The pointer is not used again after the call, since the child may have been taken out of
        // the list by its own action.
        LightControl* child = m_children[i].get();
        if (!child->IsVisible())
            continue;
        const Rect result = call(*child);
        if (taken(result))
            return result;
    }
    return EmptyRect;
}

// A press is taken by a positive bottom, the other events by a positive right edge. A result of 0,
// 0, 0, 1 therefore ends the search for a press but not for a move.
Rect ContainerPanel::OnPointerDown(int x, int y)
{
    return Route([&](LightControl& c) { return c.OnPointerDown(x, y); }, [](const Rect& r) { return r.bottom > 0; });
}

Rect ContainerPanel::OnPointerMove(int x, int y)
{
    return Route([&](LightControl& c) { return c.OnPointerMove(x, y); }, [](const Rect& r) { return r.right > 0; });
}

Rect ContainerPanel::OnPointerUp(int x, int y)
{
    return Route([&](LightControl& c) { return c.OnPointerUp(x, y); }, [](const Rect& r) { return r.right > 0; });
}

// Unlike the other pointer events this reaches all visible children, because stopping at the first
// answer could leave another one pressed. The rectangles are joined into one area.
Rect ContainerPanel::OnPointerCancel(int x, int y)
{
    Rect united {};
    for (size_t i = 0; i < m_children.size(); ++i) {
        LightControl* child = m_children[i].get();
        if (!child->IsVisible())
            continue;
        const Rect result = child->OnPointerCancel(x, y);
        if (result.right > 0)
            united = united.Union(result);
    }
    return united;
}

Rect ContainerPanel::OnKey(int virtualKey, char16_t character)
{
    return Route([&](LightControl& c) { return c.OnKey(virtualKey, character); },
        [](const Rect& r) { return r.right > 0; });
}

void ContainerPanel::ResetSettingCache()
{
    LightControl::ResetSettingCache();
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->ResetSettingCache();
}

// Hidden children are asked as well, unlike for input; the first one to return nonzero ends the
// search.
int ContainerPanel::OnTimer(uintptr_t timerId)
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i]->OnTimer(timerId) != 0)
            return 1;
    }
    return 0;
}

LightControl* ContainerPanel::AddChild(std::unique_ptr<LightControl> child)
{
    if (!child)
        return nullptr;
    child->SetContext(Name());
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

LightControl* ContainerPanel::InsertChildFront(std::unique_ptr<LightControl> child)
{
    return InsertChildAtFront(m_children, std::move(child));
}

std::unique_ptr<LightControl> ContainerPanel::RemoveChild(LightControl* child)
{
    return TakeChild(m_children, child);
}

void ContainerPanel::ClearChildren()
{
    // Moved out first: a parked child's destructor must not find itself still listed.
    std::vector<std::unique_ptr<LightControl>> children = std::move(m_children);
    m_children.clear();
    for (auto& child : children)
        m_removedChildren.push_back(std::move(child));
}

void ContainerPanel::DeleteRemovedChildren()
{
    // One at a time off the end, so a child whose destructor touches this
    // container never meets a half-destroyed list.
    while (!m_removedChildren.empty()) {
        std::unique_ptr<LightControl> child = std::move(m_removedChildren.back());
        // The entry is gone before the child is destroyed, and the loop tests the list afresh, so
        // children parked by that destructor are deleted too.
        m_removedChildren.pop_back();
        child.reset();
    }
}

// The first child counts even when hidden: hidden at 0, 0, 240, 30 with a visible one at 0, 40,
// 240, 90, the result is 0, 0, 240, 90.
Rect ContainerPanel::GetChildrenBounds() const
{
    if (m_children.empty())
        return {};
    Rect united = m_children.front()->Bounds();
    for (const auto& child : m_children) {
        if (child->IsVisible())
            united = united.Union(child->Bounds());
    }
    return united;
}

}
