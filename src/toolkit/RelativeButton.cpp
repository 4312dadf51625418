/*
 * Keeps a button at a fixed offset from an anchor control. The constructor turns window
 * coordinates into that offset and Paint turns it back using the anchor's current bounds. The
 * anchor is a borrowed pointer read at each paint, so it must outlive the button; with none, the
 * offset is the window position itself.
 */
#include "toolkit/RelativeButton.h"

namespace nimbrel {

namespace {

constexpr int RelativeButtonTextSlot = 0;

}

RelativeButton::RelativeButton(LightControl* anchor, WindowHandle ownerWindow, std::u16string_view name, const Rect& rect)
    : RelativeButton(anchor, ownerWindow, name, rect, NoText {})
{
    // The delegated constructor has already set the type to "menubutton", so the text is looked up
    // under it.
    SetTextFormat(GetString(u"text", RelativeButtonTextSlot));
}

RelativeButton::RelativeButton(LightControl* anchor, WindowHandle ownerWindow, std::u16string_view name, const Rect& rect, NoText)
    : Button(ownerWindow, name)
    , m_anchor(anchor)
{
    SetType(u"menubutton");
    const Rect anchorBounds = anchor ? anchor->Bounds() : Rect {};
    // An anchor at (10, 40) and a rectangle at (30, 100) give the offset (20, 60).
    m_relativeRect = rect.Offset(-anchorBounds.left, -anchorBounds.top);
}

std::unique_ptr<RelativeButton> RelativeButton::WithLabel(LightControl* anchor, WindowHandle ownerWindow,
    std::u16string_view label, const Rect& rect)
{
    std::unique_ptr<RelativeButton> button(new RelativeButton(anchor, ownerWindow, label, rect, NoText {}));
    // An empty label shows nothing rather than the bare template.
    button->SetTextFormat(label.empty() ? u"" : u"%s");
    button->SetValue(label);
    return button;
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
