#pragma once

#include "theme/Box.h"
#include "toolkit/LightControl.h"

#include <memory>
#include <vector>

namespace nimbrel {

// A control that holds other controls: it lays them out against the reference
// rectangle it was given itself, paints them, routes input, timers,
// transitions and cache resets to them, and gives them its name as their
// settings context. Children taken out by `ClearChildren` stay alive, parked,
// until the container is destroyed, so a child whose own action clears its
// container is still there when the action returns.
class ContainerPanel : public LightControl, public IChildrenBounds {
public:
    ContainerPanel(WindowHandle ownerWindow, std::u16string_view type, std::u16string_view name);
    ~ContainerPanel() override;

    void Layout(const Rect& reference) override;
    void OnTransitionStart() override;
    void OnTransitionEnd() override;
    int Paint(PaintContext& context, const Rect& clip) override;
    Rect OnPointerDown(int x, int y) override;
    Rect OnPointerMove(int x, int y) override;
    Rect OnPointerUp(int x, int y) override;
    Rect OnPointerCancel(int x, int y) override;
    Rect OnKey(int virtualKey, char16_t character) override;
    void ResetSettingCache() override;
    int OnTimer(uintptr_t timerId) override;
    void SetVisibleArea(const Rect& area) override;
    bool HasOwnWindow() const override;

    // Adopts the child into this container's context and appends it (bottom-most).
    LightControl* AddChild(std::unique_ptr<LightControl> child);
    // Inserts the child top-most; its context stays as it is.
    LightControl* InsertChildFront(std::unique_ptr<LightControl> child);
    // Hands the first occurrence back to the caller; null when absent.
    std::unique_ptr<LightControl> RemoveChild(LightControl* child);
    // Parks every child until the container is destroyed.
    void ClearChildren();
    void DeleteRemovedChildren();

    // The first child's bounds (visible or not) united with every visible child's.
    Rect GetChildrenBounds() const override;

    size_t ChildCount() const { return m_children.size(); }
    LightControl* ChildAt(size_t index) const { return index < m_children.size() ? m_children[index].get() : nullptr; }
    size_t RemovedChildCount() const { return m_removedChildren.size(); }

    template<typename T, typename... Args>
    T* Add(Args&&... args)
    {
        return static_cast<T*>(AddChild(std::make_unique<T>(std::forward<Args>(args)...)));
    }

protected:
    // Gives each child the area, cut at its top and bottom by the visible
    // children above it that span its width there (a screen's header, its
    // button strip): they cover whatever lies below them.
    void ShareVisibleArea(const Rect& area);

private:
    // Routes an input event to the visible children from index 0 until one
    // returns a rectangle the test accepts.
    template<typename Call, typename Taken>
    Rect Route(Call call, Taken taken);

    std::vector<std::unique_ptr<LightControl>> m_children;
    std::vector<std::unique_ptr<LightControl>> m_removedChildren;
};

}
