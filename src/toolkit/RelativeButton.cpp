#include "toolkit/RelativeButton.h"

namespace nimbrel {

namespace {

constexpr int TextSlot = 0;

}

RelativeButton::RelativeButton(LightControl* anchor, WindowHandle ownerWindow, std::u16string_view name, const Rect& rect)
    : Button(ownerWindow, name)
    , m_anchor(anchor)
{
    SetType(u"menubutton");
    const Rect anchorBounds = anchor ? anchor->Bounds() : Rect {};
    m_relativeRect = rect.Offset(-anchorBounds.left, -anchorBounds.top);
    SetTextFormat(GetString(u"text", TextSlot));
}

void RelativeButton::Layout(const Rect& reference)
{
    LightControl::Layout(reference);
    // The text stays the one read at construction.
    SetTextFormat(TextFormat());
}

int RelativeButton::Paint(PaintContext& context, const Rect& clip)
{
    const Rect anchorBounds = m_anchor ? m_anchor->Bounds() : Rect {};
    SetBounds(m_relativeRect.Offset(anchorBounds.left, anchorBounds.top));
    return Button::Paint(context, clip);
}

}
