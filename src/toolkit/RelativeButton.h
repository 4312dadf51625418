#pragma once

#include "toolkit/Button.h"

#include <memory>

namespace nimbrel {

// The button of pop-up menus: placed relative to the control it sits on (the
// menu panel), so that it moves with it. Its bounds follow the anchor at
// every paint, and input uses those of the last paint.
class RelativeButton : public Button {
public:
    // The rectangle is in window coordinates; the text is read now.
    RelativeButton(LightControl* anchor, WindowHandle ownerWindow, std::u16string_view name, const Rect& rect);
    // A button named after its label that shows the label as it is (a "%"
    // in it too): the label is the value of the template "%s".
    static std::unique_ptr<RelativeButton> WithLabel(LightControl* anchor, WindowHandle ownerWindow,
        std::u16string_view label, const Rect& rect);

    // Keeps the text read at construction, filled with the value.
    void Layout(const Rect& reference) override;
    int Paint(PaintContext& context, const Rect& clip) override;

    LightControl* Anchor() const { return m_anchor; }
    // Relative to the anchor's top-left corner; the menu panel's layout rewrites it.
    const Rect& RelativeRect() const { return m_relativeRect; }
    void SetRelativeRect(const Rect& rect) { m_relativeRect = rect; }

private:
    struct NoText { };
    RelativeButton(LightControl* anchor, WindowHandle ownerWindow, std::u16string_view name, const Rect& rect, NoText);

    LightControl* m_anchor { nullptr };
    Rect m_relativeRect {};
};

}
