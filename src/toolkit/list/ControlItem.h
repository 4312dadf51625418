#pragma once

#include "toolkit/list/IListItem.h"

#include <memory>

namespace nimbrel {

class LightControl;

// A row that hosts and owns any control (a button, an option control). The
// control is laid out by the row, not by a container; its height is the
// control's own "item.height". A row without a control paints nothing, keeps
// the list's "item.height" and ignores taps.
class ControlItem : public IListItem {
public:
    // The integer slot of the hosted control's cache that keeps its "item.height".
    static constexpr int HostedItemHeightSlot = 18;

    ControlItem(SmartListControl* owner, std::unique_ptr<LightControl> control);
    ~ControlItem() override;

    void ResetSettingCache() override;
    // Lays the control out against the row, within the owner list's view,
    // and paints it.
    int Paint(PaintContext& context, const Rect& row, const Rect& clip, bool highlighted) override;
    int Attach(SmartListControl* list, const Rect& rowArea) override;
    // Presses and releases the control where the row was tapped, showing the
    // pressed look in between.
    void OnClick(SmartListControl* list, int x, int y) override;
    bool HostsWindow() const override;
    void Place(const Rect& row, const Rect& view) override;

    LightControl* Control() const { return m_control.get(); }

private:
    std::unique_ptr<LightControl> m_control;
};

}
